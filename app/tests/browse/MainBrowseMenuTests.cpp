/*
 * Drives the card menus of the main browse screen over in-memory stores and checks the entries
 * offered, the calls made, the toasts, the logs and the selection afterwards. A test changes the
 * stores or providers it needs, calls Open to start the application with them, then opens a menu
 * through the fragment or by keys and clicks a position. The recording stores note an operation
 * before passing it on or failing it as told. Counts of dialogs, toasts and intents are taken
 * before an action, since those lists keep growing, and row object addresses tell a reload from
 * untouched rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/browse/MainBrowseActivity.h"
#include "app/browse/MainBrowseFragment.h"
#include "app/catalogue/TitleLinks.h"
#include "app/host/LauncherGates.h"
#include "app/player/PlayerActivity.h"
#include "app/player/PlayerExtras.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/catalogue/CatalogueFixture.h"
#include "app/tvhome/JobNotificationService.h"
#include "app/uikit/CardItems.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/JobCardModel.h"
#include "app/uikit/MediaCardInfo.h"
#include "app/uikit/RowAdapters.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/MetadataMatchKey.h"
#include "core/search/CatalogKeys.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/library/ITitleSearchLog.h"
#include "core/library/StorageError.h"
#include "core/settings/UserProfile.h"
#include "core/testing/InMemoryJobStore.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemorySearchHistoryStore.h"
#include "core/testing/InMemoryTitleSearchLog.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/Row.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/Button.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Core::BackgroundJob;
using Core::BackgroundJobState;
using Platform::DialogInterface;
using Platform::KeyEvent;
using Platform::Resources;
using UiTexts = ::Tavro::Resources::UiTexts;
using Row = std::pair<int, std::string>;  // (drawable id, label) of a menu row

// Records the calls of its operations ("Operation arg ...") and fails the ones told to.
class CallLog {
public:
    // One lock covers the calls and the failures, so an operation may record from another thread
    // while a test polls the list.
    void Record(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Hands out a copy made under the lock, so a comparison works on a stable list while further
    // calls are recorded.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }
    // The failure stays set until it is replaced. Passing a null error switches it off again,
    // since FailureOf returns null for a stored null just as for an operation it does not know.
    void Fail(const std::string& operation, std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        m_failures[operation] = std::move(error);
    }
    std::exception_ptr FailureOf(const std::string& operation) const {
        std::lock_guard lock(m_mutex);
        auto it = m_failures.find(operation);
        return it == m_failures.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::map<std::string, std::exception_ptr> m_failures;
};

// Overrides four writes that the menus cause. Each one records its call first, so a failed attempt
// shows in the log as well, and then either returns a faulted task without touching the stored
// data or passes on to the in-memory store. Saving a history entry is not overridden, so entries
// saved as test data leave the log empty.
class RecordingLibraryStore : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    CallLog log;

    Core::Task<> SetEntryFlagAsync(std::string sourceId, std::string fileKey, bool finished,
                                   Core::CancellationToken token = {}) override {
        // The text is built before the strings are moved into the base call below. For source "s",
        // key "k" and a finished entry the record is "SetEntryFlag s k true".
        log.Record("SetEntryFlag " + sourceId + " " + fileKey + " " + (finished ? "true" : "false"));
        // The error travels in the returned task instead of being thrown here, so the caller meets
        // it where it awaits.
        if (auto error = log.FailureOf("SetEntryFlag")) return Core::Task<>::FromException(error);
        return InMemoryLibraryStore::SetEntryFlagAsync(std::move(sourceId), std::move(fileKey), finished, token);
    }
    Core::Task<> ForgetItemAsync(std::string sourceId, std::string fileKey, Core::CancellationToken token = {}) override {
        log.Record("ForgetItem " + sourceId + " " + fileKey);
        if (auto error = log.FailureOf("ForgetItem")) return Core::Task<>::FromException(error);
        return InMemoryLibraryStore::ForgetItemAsync(std::move(sourceId), std::move(fileKey), token);
    }
    Core::Task<> RemoveWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                              Core::CancellationToken token = {}) override {
        log.Record("RemoveWatchHistoryEntry " + sourceId + " " + fileKey);
        if (auto error = log.FailureOf("RemoveWatchHistoryEntry")) return Core::Task<>::FromException(error);
        return InMemoryLibraryStore::RemoveWatchHistoryEntryAsync(std::move(sourceId), std::move(fileKey), token);
    }
    Core::Task<> RemoveFromSavedListAsync(std::string sourceId, std::string fileKey,
                                          Core::CancellationToken token = {}) override {
        log.Record("RemoveFromSavedList " + sourceId + " " + fileKey);
        if (auto error = log.FailureOf("RemoveFromSavedList")) return Core::Task<>::FromException(error);
        return InMemoryLibraryStore::RemoveFromSavedListAsync(std::move(sourceId), std::move(fileKey), token);
    }
};

// Works as the library store above, for the one operation the search entry's menu uses. Adding a
// query is not recorded.
class RecordingSearchHistoryStore : public Core::InMemorySearchHistoryStore {
public:
    using InMemorySearchHistoryStore::InMemorySearchHistoryStore;
    CallLog log;

    Core::Task<> RemoveQueryAsync(std::string query, Core::CancellationToken token = {}) override {
        log.Record("RemoveQuery " + query);
        if (auto error = log.FailureOf("RemoveQuery")) return Core::Task<>::FromException(error);
        return InMemorySearchHistoryStore::RemoveQueryAsync(std::move(query), token);
    }
};

// A job service over the in-memory job store: removal drops the job from the store; resume
// answers with the scripted job (or none).
class RecordingJobService : public Core::IJobService {
public:
    explicit RecordingJobService(std::shared_ptr<Core::Testing::InMemoryJobStore> store) : m_store(std::move(store)) {}
    CallLog log;
    // Left empty, a resume still completes without an error but yields no job, and the screen then
    // has to tell the viewer that nothing was resumed.
    std::optional<BackgroundJob> resumed;

    Core::Task<BackgroundJob> StartJobAsync(std::shared_ptr<Core::IStreamSource>, std::shared_ptr<const Core::IStreamItem>,
                                            std::optional<std::string>, Core::CancellationToken) override {
        // Starting a job is not scripted: it ends in a faulted task, so it cannot pass for a
        // started job.
        return Core::Task<>::FromException<BackgroundJob>(std::make_exception_ptr(Core::InvalidOperationException("unused")));
    }
    Core::Task<> PauseJobAsync(std::string jobId, Core::CancellationToken) override {
        log.Record("Pause " + jobId);
        return Core::Task<>::CompletedTask();
    }
    Core::Task<std::optional<BackgroundJob>> ResumeJobAsync(std::shared_ptr<Core::IStreamSource>, std::string jobId,
                                                            Core::CancellationToken) override {
        log.Record("Resume " + jobId);
        return Core::Task<>::FromResult(resumed);
    }
    Core::Task<std::int32_t> PauseAllJobsAsync(Core::CancellationToken) override { return Core::Task<>::FromResult(0); }
    Core::Task<std::vector<BackgroundJob>> ResumeAllJobsAsync(std::shared_ptr<Core::IStreamSource>,
                                                              Core::CancellationToken) override {
        return Core::Task<>::FromResult(std::vector<BackgroundJob>());
    }
    Core::Task<> RemoveJobAsync(std::string jobId, Core::CancellationToken) override {
        log.Record("Remove " + jobId);
        // This is the store the application gets as its job store too, so the removed job is
        // missing from the next rows run.
        return m_store->RemoveJobAsync(jobId);
    }
    Core::JobProgressChangedEvent& ProgressChanged() override { return m_event; }

private:
    std::shared_ptr<Core::Testing::InMemoryJobStore> m_store;
    // Exists because the interface hands out a reference to it. Nothing in this class raises it.
    Core::JobProgressChangedEvent m_event;
};

// The id runs through the key and the name, so jobs can be told apart: id "a" gives the key
// "key-a" and the name "File a", which is the text expected as the menu title and in the remove
// question.
BackgroundJob Job(const std::string& id, BackgroundJobState state) {
    return BackgroundJob(id, "memory", "key-" + id, "File " + id, std::nullopt, 1000, state, 100);
}

// Turns the resource texts into owned strings, the type that Row and the optional comparisons use.
std::string Text(std::string_view text) { return std::string(text); }

// The main browse screen over in-memory stores, a scripted catalogue and a recording job service.
class MainBrowseMenuTest : public TestSupport::CatalogueFixture {
protected:
    using List = Core::Testing::FakeMetadataProvider::List;

    // Members are initialised in the order of their declaration. The two recording stores take
    // this profile context and the job service takes the job store, so those two have to stand
    // before their users.
    std::shared_ptr<Core::InMemoryProfileContext> profiles =
        std::make_shared<Core::InMemoryProfileContext>(std::string(Core::DefaultProfileId));
    std::shared_ptr<RecordingLibraryStore> library = std::make_shared<RecordingLibraryStore>(profiles);
    std::shared_ptr<RecordingSearchHistoryStore> searches = std::make_shared<RecordingSearchHistoryStore>(profiles);
    std::shared_ptr<Core::InMemoryTitleSearchLog> searchLog = std::make_shared<Core::InMemoryTitleSearchLog>();
    std::shared_ptr<Core::Testing::InMemoryJobStore> jobStore = std::make_shared<Core::Testing::InMemoryJobStore>();
    // The service keeps its own pointer to the job store. A test with jobs of its own therefore
    // replaces both members, and does so before Open registers them.
    std::shared_ptr<RecordingJobService> jobService = std::make_shared<RecordingJobService>(jobStore);
    std::shared_ptr<MainBrowseActivity> activity;
    std::shared_ptr<MainBrowseFragment> fragment;

    void SetUp() override {
        CatalogueFixture::SetUp();
        MainBrowseFragment::ResetStartChecksForTesting();
        // The screens the menus open are blank here: the tests read the intents that opened them.
        auto& registry = Platform::ActivityRegistry::Instance();
        registry.RegisterActivity<TestSupport::BlankScreen>(StreamSearchActivity::ClassName);
        registry.RegisterActivity<TestSupport::BlankScreen>(PlayerActivity::ClassName);
        int n = 0;
        // Four catalogue lists get one title each, movie:1 to movie:4, as the number is raised
        // before it is used. Several tests select the third row of the screen and so depend on
        // there being enough rows.
        for (auto list : {List::Featured0, List::RowList1, List::RowList2, List::RowList3}) {
            const std::string number = std::to_string(++n);
            metadata->SetList(list, {TestSupport::MakeTitle("movie:" + number, "Film " + number)});
        }
    }

    void TearDown() override {
        // A dialog left open holds its screen; close it while the screen's window still exists.
        CloseDialogs();
        // The references held here go first, the fragment before its activity, so that the base
        // class tears down the application with no screen kept alive by this fixture.
        fragment.reset();
        activity.reset();
        CatalogueFixture::TearDown();
    }

    std::string SourceId() const { return source->Id(); }

    // The application, then the main browse screen with its rows, every start dialog closed.
    void Open() {
        // Set before StartApplication, so that the application is built with these registrations.
        // The members are read when the function runs, so stores a test has replaced since
        // construction are the ones registered. The casts give each registration its interface
        // type.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IMetadataProvider>(std::static_pointer_cast<Core::IMetadataProvider>(metadata));
            // Copied to a local so that the factory holds the provider itself and not the fixture.
            auto trailers = trailerProvider;
            services.AddSingleton<Core::ITrailerProvider>(
                [trailers](Core::ServiceProvider&) -> std::shared_ptr<Core::ITrailerProvider> { return trailers; });
            services.AddSingleton<Core::IProfileContext>(profiles);
            services.AddSingleton<Core::ILibraryStore>(std::static_pointer_cast<Core::ILibraryStore>(library));
            services.AddSingleton<Core::ISearchHistoryStore>(std::static_pointer_cast<Core::ISearchHistoryStore>(searches));
            services.AddSingleton<Core::ITitleSearchLog>(std::static_pointer_cast<Core::ITitleSearchLog>(searchLog));
            services.AddSingleton<Core::IJobStore>(std::static_pointer_cast<Core::IJobStore>(jobStore));
            services.AddSingleton<Core::IJobService>(std::static_pointer_cast<Core::IJobService>(jobService));
        };
        app = StartApplication();
        // Takes the current gates, changes one and sets them again, so the others keep their
        // behaviour. This happens before the activity starts, so its start already meets the gate
        // that answers false at once.
        auto gates = LauncherGates::Current();
        gates.RefreshStartGate = [](LauncherGates::ActivityPtr) { return Core::Task<>::FromResult(false); };
        LauncherGates::SetCurrent(gates);
        Platform::Intent intent(Platform::Intent::ActionMain);
        intent.SetComponent(MainBrowseActivity::ClassName);
        activity = harness->StartActivity<MainBrowseActivity>(intent);
        // A fatal assertion leaves just this function and not the test that called it, which is
        // why the tests wrap Open in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(activity);
        fragment = std::dynamic_pointer_cast<MainBrowseFragment>(
            activity->GetSupportFragmentManager().FindFragmentById(MainBrowseActivity::FragmentContainerId()));
        ASSERT_TRUE(fragment);
        ASSERT_TRUE(WaitForRows());
        // Closing one dialog can bring up the next. The limit of 10 keeps a dialog that returns
        // each time from looping forever; the assertion below then fails instead.
        for (int i = 0; i < 10 && harness->ShownDialog(); ++i) {
            harness->ShownDialog()->Dismiss();
            harness->RunUntilIdle();
        }
        ASSERT_FALSE(harness->ShownDialog());
    }

    // Waits until a rows run has ended with its actions row.
    bool WaitForRows() {
        // The actions row comes last in a run, so finding it at the end marks complete rows. Old
        // rows that are already complete satisfy this at once. To wait for a reload, use
        // RowsRebuilt, which compares the row objects too.
        return RunUntil([&] {
            const auto ids = HeaderIds();
            return !ids.empty() && ids.back() == MainRowHeaderId::Actions;
        });
    }

    std::vector<std::int64_t> HeaderIds() const {
        std::vector<std::int64_t> ids;
        const auto& rows = fragment->RowsAdapter();
        for (int i = 0; i < rows->Size(); ++i) {
            auto row = std::dynamic_pointer_cast<Platform::ListRow>(rows->Get(i));
            // A row that is no list row or has no header still adds an entry, -1, so that a
            // position in the result equals the row's position on the screen.
            ids.push_back(row && row->GetHeaderItem() ? row->GetHeaderItem()->GetId() : -1);
        }
        return ids;
    }

    int RowIndexOf(std::int64_t headerId) const {
        const auto ids = HeaderIds();
        const auto it = std::find(ids.begin(), ids.end(), headerId);
        // With the headers 5, 7, 9 the id 9 gives 2. A missing id gives -1, which is no valid
        // index for RowAt, so callers assert on it first.
        return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
    }

    std::shared_ptr<Platform::ListRow> RowAt(int index) const {
        // Null for a row that is not a list row. The index has to lie within the adapter.
        return std::dynamic_pointer_cast<Platform::ListRow>(fragment->RowsAdapter()->Get(index));
    }

    // A rows run after the one that made these rows has ended.
    bool RowsRebuilt(const std::vector<const void*>& identities) const {
        const auto ids = HeaderIds();
        // Both parts are needed. During a run the objects can already differ while the actions row
        // is still missing, and before the run the actions row is there but belongs to the old
        // rows.
        return RowIdentities() != identities && !ids.empty() && ids.back() == MainRowHeaderId::Actions;
    }

    // The row objects: a rows run replaces every one of them.
    std::vector<const void*> RowIdentities() const {
        std::vector<const void*> ids;
        // The addresses serve for comparison and are not followed, since a reload may have
        // destroyed the rows of an older list.
        for (int i = 0; i < fragment->RowsAdapter()->Size(); ++i) ids.push_back(fragment->RowsAdapter()->Get(i).get());
        return ids;
    }

    // By default an entry is unfinished, has no title id and stands at 3 of 90 minutes, so the
    // menus offer both resuming and starting over. The key is "key:" plus the name, so entries of
    // the same name also share their remembered title.
    Core::WatchHistoryEntry Entry(std::string name, std::string titleId = "", bool finished = false,
                                  std::chrono::milliseconds position = std::chrono::minutes(3)) {
        return Core::WatchHistoryEntry{.SourceId = SourceId(),
                                       .FileKey = "key:" + name,
                                       .FileName = name,
                                       .TitleId = std::move(titleId),
                                       .Position = position,
                                       .Duration = std::chrono::minutes(90),
                                       .Finished = finished};
    }

    // The mark matters together with a title id in the entry: 1 and 2 add the refresh entry to the
    // menu, 0 leaves it out.
    static MainBrowseFragment::CardPtr Card(Core::WatchHistoryEntry entry, Core::CardMark mark = 0) {
        return std::make_shared<const MediaCardInfo>(std::move(entry), std::nullopt, std::nullopt, mark);
    }

    // The dialog a callback opened (none when no new dialog showed before the loop went idle).
    std::shared_ptr<Platform::AlertDialog> NewDialog(std::size_t before) {
        // Needs the size of the dialog log from before the action. The log keeps dialogs that have
        // closed, so its growth shows that a new one opened, whereas a dialog on the screen might
        // still be the old one.
        RunUntil([&] { return harness->DialogLog().size() > before; });
        if (harness->DialogLog().size() == before) return nullptr;
        return harness->ShownDialog();
    }

    static std::vector<Row> MenuRows(const std::shared_ptr<Platform::AlertDialog>& dialog) {
        std::vector<Row> rows;
        // The highlight is left out, so that a table can compare entries by icon and label alone.
        // Highlights returns it separately, in the same order.
        for (const auto& item : Rows(dialog)) rows.emplace_back(item.IconResource, item.Label);
        return rows;
    }

    static std::vector<bool> Highlights(const std::shared_ptr<Platform::AlertDialog>& dialog) {
        std::vector<bool> marks;
        for (const auto& item : Rows(dialog)) marks.push_back(item.IsSelected);
        return marks;
    }

    std::size_t StartedCount(const std::string& component) const { return Started(component).size(); }

    bool ConfirmHasCancelFocused(const std::shared_ptr<Platform::AlertDialog>& dialog) const {
        auto cancel = dialog ? dialog->GetButton(DialogInterface::ButtonNegative) : nullptr;
        // Compares the view objects, so another button with the same text would not do, and a
        // missing dialog gives false. With the focus on cancel, a confirming key pressed once too
        // often removes nothing.
        return cancel && harness->FocusedView() == cancel.get();
    }

    std::vector<Core::LogRecord> ScreenLogs(Core::LogLevel level) const {
        std::vector<Core::LogRecord> found;
        for (const auto& record : logs->Records()) {
            // Filtered by category, so that records of other classes do not disturb the exact
            // counts of log lines.
            if (record.Category == "MainBrowseFragment" && record.Level == level) found.push_back(record);
        }
        return found;
    }

    // The toasts shown after the first `count`, the queued ones included.
    std::vector<std::string> ToastsSince(std::size_t count) const {
        auto texts = ToastTexts();
        // The minimum keeps the start inside the list: a count of 3 with 2 texts gives an empty
        // result instead of an iterator past the end.
        return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(count, texts.size())), texts.end()};
    }

    // Empties the loop and lays the screen out after the key, so that the next key acts on settled
    // focus and positions.
    void Press(int key) {
        harness->PressKey(key);
        harness->RunUntilIdle();
        harness->Layout();
    }

    int JobCards(int row) const {
        int count = 0;
        const auto adapter = RowAt(row)->GetAdapter();
        // The row ends with its more entry, which has another type and is not counted, so three
        // jobs give 3 although the adapter is longer.
        for (int i = 0; i < adapter->Size(); ++i) count += IsExactly<JobCardObject>(adapter->Get(i)) ? 1 : 0;
        return count;
    }

    void CloseDialogs() {
        // At most 10 rounds, so a dialog that opens again each time cannot hang the tear-down.
        for (int i = 0; i < 10 && harness->ShownDialog(); ++i) {
            harness->ShownDialog()->Dismiss();
            harness->RunUntilIdle();
        }
    }
};

// The menu rows, by text role.
const Row Play{Resources::DrawableIcMediaPlay, Text(UiTexts::BrowseMenuPlay())};
// Some entries share an icon: this one with WatchAgain, and Play with PlayWatched and Trailer. A
// comparison therefore needs the label as well to tell them apart.
const Row FromStart{Resources::DrawableIcMenuRevert, Text(UiTexts::BrowseMenuPlayFromStart())};
const Row WatchAgain{Resources::DrawableIcMenuRevert, Text(UiTexts::BrowseMenuWatchAgain())};
const Row PlayWatched{Resources::DrawableIcMediaPlay, Text(UiTexts::BrowseMenuPlayWatched())};
const Row MarkWatched{Resources::DrawableIcMenuView, Text(UiTexts::BrowseMenuMarkWatched())};
const Row MarkUnwatched{Resources::DrawableIcMenuRotate, Text(UiTexts::BrowseMenuMarkUnwatched())};
const Row Choose{Resources::DrawableIcMenuSearch, Text(UiTexts::BrowseMenuChooseTitle())};
const Row Clear{Resources::DrawableIcMenuCloseClearCancel, Text(UiTexts::BrowseMenuClearTitle())};
const Row Refresh{Resources::DrawableIcMenuRotate, Text(UiTexts::BrowseMenuRefreshTitle())};
const Row Search{Resources::DrawableIcMenuSearch, Text(UiTexts::BrowseMenuSearchTitle())};
const Row NextEpisode{Resources::DrawableIcMediaNext, Text(UiTexts::BrowseMenuNextEpisode())};
const Row PreviousEpisode{Resources::DrawableIcMediaPrevious, Text(UiTexts::BrowseMenuPreviousEpisode())};
const Row NextSeason{Resources::DrawableIcMediaFf, Text(UiTexts::BrowseMenuNextSeason())};
const Row PreviousSeason{Resources::DrawableIcMediaRew, Text(UiTexts::BrowseMenuPreviousSeason())};
const Row Trailer{Resources::DrawableIcMediaPlay, Text(UiTexts::TitleLinksTrailer())};
const Row DeleteHistory{Resources::DrawableIcMenuDelete, Text(UiTexts::BrowseMenuDeleteHistory())};
const Row DeleteSaved{Resources::DrawableIcMenuDelete, Text(UiTexts::BrowseMenuDeleteSaved())};

// What the lookup of a remembered title does in a case: it finds nothing, finds the title given in
// the case or fails with a storage error.
enum class Lookup { None, Found, StorageError };

// Runs the whole table on one open screen, so each case first brings the lookup into its own
// state. Unfinished history entries open with play and then from the start, played saved ones with
// the reverse. Finished history entries get watch-again and mark-as-not-watched in place of the
// unfinished ones, but the saved menu pays no heed to the finished flag.
TEST_F(MainBrowseMenuTest, EachLibraryMenuListsItsEntriesInOrder) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // A series title known to have 4 seasons of 10 episodes, and a title that knows nothing.
    Core::CatalogTitleVariant series;
    // These numbers bound the episode entries. S02E05 lies inside 10 episodes and 4 seasons and
    // gets all four; S04E10 is at both ends and loses the two next entries. Without a title no
    // upper bound is known, so the same S04E10 gets all four, while S01E01 still has nothing
    // before it.
    series.Id = "tv:9";
    series.Name = "Show";
    series.SeasonCount = 4;
    series.Episode = Core::TitleEpisode{.Season = 2, .Episode = 5, .Total = 10};
    const auto seriesTitle = TestSupport::MakeTitle(series);
    const auto plainTitle = TestSupport::MakeTitle("movie:9", "Plain");
    const std::string searchKey = Core::CatalogKeys::Make("Some query");
    // Guards the table: if the key were not recognised, the search cases would not reach the menu
    // they are meant for.
    ASSERT_TRUE(MainBrowseFragment::IsSearchKey(searchKey));

    struct Case {
        const char* name;
        bool saved;  // the saved-list callback; else the history one
        bool finished;
        std::string fileKey;  // empty: an ordinary file key
        std::string fileName;
        Lookup lookup;
        std::optional<Core::CatalogTitle> found;
        std::string titleId;
        Core::CardMark mark;
        std::chrono::milliseconds position;
        std::vector<Row> rows;
    };
    using std::chrono::milliseconds;
    const milliseconds played = std::chrono::minutes(3);
    // At position zero there is nothing to resume, so the saved menu leaves the play entry out.
    const milliseconds zero{0};
    // The trailer entry needs a title, either the entry's own id or the match found, and a file
    // name that is not empty. The refresh entry needs the entry's own id and a mark other than 0;
    // a match does not stand in for the id. A search key drops the entries for choosing and
    // clearing a title and does no lookup, so the match prepared in the first search case adds no
    // trailer.
    const std::vector<Case> cases = {
        {"unfinished, no numbers, no match, no title", false, false, "", "Some Film 2019.mkv", Lookup::None, {}, "", 0, played,
         {Play, FromStart, MarkWatched, Choose, Clear, DeleteHistory}},
        {"unfinished S01E01: next episode and season only", false, false, "", "Show.S01E01.mkv", Lookup::None, {}, "", 0, played,
         {Play, FromStart, NextEpisode, NextSeason, MarkWatched, Choose, Clear, DeleteHistory}},
        {"S02E05 of a title with 10 episodes and 4 seasons: all four", false, false, "", "Show.S02E05.mkv", Lookup::Found,
         seriesTitle, "", 0, played,
         {Play, FromStart, NextEpisode, PreviousEpisode, NextSeason, PreviousSeason, Trailer, MarkWatched, Choose, Clear,
          DeleteHistory}},
        {"S04E10, the last of both", false, false, "", "Show.S04E10.mkv", Lookup::Found, seriesTitle, "", 0, played,
         {Play, FromStart, PreviousEpisode, PreviousSeason, Trailer, MarkWatched, Choose, Clear, DeleteHistory}},
        {"S03 without an episode: no search entries", false, false, "", "Show.S03.mkv", Lookup::None, {}, "", 0, played,
         {Play, FromStart, MarkWatched, Choose, Clear, DeleteHistory}},
        {"a storage failure of the lookup counts as no title", false, false, "", "Show.S04E10.mkv", Lookup::StorageError, {},
         "", 0, played,
         {Play, FromStart, NextEpisode, PreviousEpisode, NextSeason, PreviousSeason, MarkWatched, Choose, Clear,
          DeleteHistory}},
        {"finished: watch again first, mark as not watched", false, true, "", "Some Film.mkv", Lookup::None, {}, "", 0, played,
         {WatchAgain, PlayWatched, MarkUnwatched, Choose, Clear, DeleteHistory}},
        {"finished with a title id and mark 1", false, true, "", "Some Film.mkv", Lookup::None, {}, "movie:5", 1, played,
         {WatchAgain, PlayWatched, Trailer, MarkUnwatched, Choose, Clear, Refresh, DeleteHistory}},
        {"no title id, the match lends its key to the trailer", false, false, "", "Some Film.mkv", Lookup::Found, plainTitle,
         "", 0, played, {Play, FromStart, Trailer, MarkWatched, Choose, Clear, DeleteHistory}},
        {"title id with mark 2", false, false, "", "Some Film.mkv", Lookup::None, {}, "movie:5", 2, played,
         {Play, FromStart, Trailer, MarkWatched, Choose, Clear, Refresh, DeleteHistory}},
        {"title id with mark 0: no refresh entry", false, false, "", "Some Film.mkv", Lookup::Found, plainTitle, "movie:5", 0,
         played, {Play, FromStart, Trailer, MarkWatched, Choose, Clear, DeleteHistory}},
        {"an empty card title leaves out only the trailer", false, false, "", "", Lookup::Found, plainTitle, "movie:5", 1,
         played, {Play, FromStart, MarkWatched, Choose, Clear, Refresh, DeleteHistory}},
        {"saved, position zero: no play entry", true, false, "", "Some Film.mkv", Lookup::None, {}, "", 0, zero,
         {FromStart, Choose, Clear, DeleteSaved}},
        {"saved, played: from the start first", true, false, "", "Some Film.mkv", Lookup::None, {}, "", 0, played,
         {FromStart, Play, Choose, Clear, DeleteSaved}},
        {"saved, finished too: still the saved menu", true, true, "", "Show.S01E02.mkv", Lookup::Found, plainTitle, "", 1,
         played, {FromStart, Play, NextEpisode, PreviousEpisode, NextSeason, Trailer, Choose, Clear, DeleteSaved}},
        {"saved search key without a title", true, false, searchKey, "Some query", Lookup::Found, plainTitle, "", 1, zero,
         {Search, DeleteSaved}},
        {"saved search key with a title and mark 1", true, false, searchKey, "Some query", Lookup::None, {}, "movie:7", 1, zero,
         {Search, Trailer, Refresh, DeleteSaved}},
        {"saved search key with a title and mark 0", true, false, searchKey, "Some query", Lookup::None, {}, "movie:7", 0, zero,
         {Search, Trailer, DeleteSaved}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = Entry(c.fileName, c.titleId, c.finished, c.position);
        if (!c.fileKey.empty()) entry.FileKey = c.fileKey;
        // Takes back the failure that an earlier case may have set.
        metadata->SetFailure("GetRememberedTitleAsync", nullptr);
        // Many cases share a file name and with it the key, so an empty value is written as well.
        // Otherwise the match of an earlier case would still be found.
        metadata->RememberTitleAsync(entry.SourceId, entry.FileKey, c.lookup == Lookup::Found ? c.found : std::nullopt).Wait();
        if (c.lookup == Lookup::StorageError) {
            metadata->SetFailure("GetRememberedTitleAsync", std::make_exception_ptr(Core::StorageError("locked")));
        }
        // Both counts are taken after the preparation, so that the checks below see just what
        // opening the menu added.
        const auto lookups = metadata->CallCount("GetRememberedTitleAsync");
        const auto before = harness->DialogLog().size();
        if (c.saved) {
            fragment->ShowSavedCardMenu(Card(entry, c.mark));
        } else {
            fragment->ShowItemActions(Card(entry, c.mark));
        }
        auto dialog = NewDialog(before);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->Title(), std::optional<std::string>(c.fileName));
        EXPECT_EQ(MenuRows(dialog), c.rows);
        // Only the delete entry, the last one, is highlighted.
        std::vector<bool> highlighted(c.rows.size(), false);
        highlighted.back() = true;
        EXPECT_EQ(Highlights(dialog), highlighted);
        // A search key names no file to match, so its menu has to open without asking for a
        // remembered title.
        if (!c.fileKey.empty()) {
            EXPECT_EQ(metadata->CallCount("GetRememberedTitleAsync"), lookups) << "no lookup";
        }
        dialog->Dismiss();
        harness->RunUntilIdle();
    }
    metadata->SetFailure("GetRememberedTitleAsync", nullptr);
}

TEST_F(MainBrowseMenuTest, ALookupFailureOtherThanStorageShowsNoMenu) {
    ASSERT_NO_FATAL_FAILURE(Open());
    metadata->SetFailure("GetRememberedTitleAsync", std::make_exception_ptr(std::runtime_error("broken")));
    const auto before = harness->DialogLog().size();
    // Called directly to get hold of the task. A storage failure would count as no title and still
    // show the menu; this other error has to end up in the task, with no dialog opened.
    auto task = fragment->ShowUnfinishedEntryActionsAsync(activity, Card(Entry("Some Film.mkv")));
    ASSERT_TRUE(Finish(task));
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(harness->DialogLog().size(), before);
    metadata->SetFailure("GetRememberedTitleAsync", nullptr);
}

// Takes both menus through a position outside the list, cancel, back and confirm. The order
// matters: the log is cleared once per menu and has to stay empty until the confirm at the end.
TEST_F(MainBrowseMenuTest, ChoosingOutsideTheListDoesNothingAndDeleteAsksWithCancelFocused) {
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char* name;
        bool saved;
        std::string call;
        std::string message;
    };
    const std::string name = "Some Film.mkv";
    const auto entry = Entry(name);
    const std::string key = SourceId() + " " + entry.FileKey;
    const std::vector<Case> cases = {
        {"history", false, "RemoveWatchHistoryEntry " + key, TextFormat::Format(UiTexts::BrowseMenuDeleteHistoryMessage(), name)},
        {"saved list", true, "RemoveFromSavedList " + key, TextFormat::Format(UiTexts::BrowseMenuDeleteSavedMessage(), name)},
    };
    const auto open = [&](const Case& c) {
        const auto before = harness->DialogLog().size();
        if (c.saved) {
            fragment->ShowSavedCardMenu(Card(entry));
        } else {
            fragment->ShowItemActions(Card(entry));
        }
        return NewDialog(before);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library->log.Clear();
        const auto intents = harness->StartedIntents().size();
        for (bool past : {false, true}) {
            auto menu = open(c);
            ASSERT_TRUE(menu);
            // The two positions just outside the list: with the six entries of this history menu
            // they are -1 and 6.
            const int position = past ? static_cast<int>(Rows(menu).size()) : -1;
            SCOPED_TRACE(position);
            const auto dialogs = harness->DialogLog().size();
            menu->ClickItem(position);
            harness->RunUntilIdle();
            EXPECT_EQ(harness->DialogLog().size(), dialogs);
            CloseDialogs();
        }
        EXPECT_EQ(harness->StartedIntents().size(), intents);

        // Cancel, then Back: the confirmation closes and nothing is removed.
        for (bool back : {false, true}) {
            auto menu = open(c);
            ASSERT_TRUE(menu);
            // Counted while the menu is already in the log, so that NewDialog waits for the
            // confirmation and does not take the menu for it. Delete is the last entry, so its
            // position is the number of rows less one.
            const auto dialogs = harness->DialogLog().size();
            ASSERT_TRUE(menu->ClickItem(static_cast<int>(Rows(menu).size()) - 1));
            auto confirm = NewDialog(dialogs);
            ASSERT_TRUE(confirm);
            EXPECT_EQ(confirm->Title(), std::optional<std::string>(Text(UiTexts::BrowseMenuDeleteTitle())));
            EXPECT_EQ(confirm->Message(), std::optional<std::string>(c.message));
            EXPECT_EQ(confirm->ButtonText(DialogInterface::ButtonPositive),
                      std::optional<std::string>(Text(UiTexts::BrowseMenuDeleteConfirm())));
            EXPECT_TRUE(ConfirmHasCancelFocused(confirm));
            if (back) {
                harness->PressBack();
            } else {
                ASSERT_TRUE(confirm->ClickButton(DialogInterface::ButtonNegative));
            }
            harness->RunUntilIdle();
            EXPECT_FALSE(confirm->IsShowing());
            EXPECT_TRUE(library->log.Calls().empty());
        }

        // Confirm removes.
        auto menu = open(c);
        const auto dialogs = harness->DialogLog().size();
        ASSERT_TRUE(menu->ClickItem(static_cast<int>(Rows(menu).size()) - 1));
        auto confirm = NewDialog(dialogs);
        ASSERT_TRUE(confirm);
        ASSERT_TRUE(confirm->ClickButton(DialogInterface::ButtonPositive));
        // The entry exists on the card and was not saved in the store, so the recorded call is
        // what shows the removal. It may come some time after the click, hence the wait.
        ASSERT_TRUE(RunUntil([&] { return !library->log.Calls().empty(); }));
        EXPECT_EQ(library->log.Calls(), std::vector<std::string>{c.call});
        ASSERT_TRUE(WaitForRows());
        CloseDialogs();
    }
}

TEST_F(MainBrowseMenuTest, PlayEntriesStartThePlayerWithoutTheTitleId) {
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        bool finished;
        int position;
        bool skipResume;
    };
    // Position 0 resumes an unfinished entry but plays a finished one from the start; position 1
    // is the other way round. The last value says whether the player is told to skip the stored
    // position.
    const Case cases[] = {{false, 0, false}, {false, 1, true}, {true, 0, true}, {true, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "finished " << c.finished << " row " << c.position);
        const auto before = harness->DialogLog().size();
        fragment->ShowItemActions(Card(Entry("Some Film.mkv", "movie:5", c.finished)));
        auto menu = NewDialog(before);
        ASSERT_TRUE(menu);
        const auto players = Started(PlayerActivity::ClassName).size();
        ASSERT_TRUE(menu->ClickItem(c.position));
        harness->RunUntilIdle();
        const auto started = Started(PlayerActivity::ClassName);
        // The list still holds the players of earlier cases, so one more than before is expected,
        // and the last one belongs to this click.
        ASSERT_EQ(started.size(), players + 1);
        const auto& intent = started.back();
        EXPECT_EQ(intent.GetStringExtra(PlayerExtras::StreamKey), std::optional<std::string>("key:Some Film.mkv"));
        EXPECT_EQ(intent.GetBooleanExtra(PlayerExtras::SkipResume, false), c.skipResume);
        // The card carries "movie:5", so a missing extra shows that the id is left out and not
        // merely absent from the entry.
        EXPECT_FALSE(intent.GetStringExtra(PlayerExtras::TitleId));
        // Back to the browse screen for the next case.
        while (harness->TopActivity() != activity && harness->TopActivity()) {
            // The loop ends at the browse screen or when no activity is left, so this is not
            // called on a null pointer.
            harness->TopActivity()->Finish();
            harness->RunUntilIdle();
        }
        CloseDialogs();
    }
}

TEST_F(MainBrowseMenuTest, EpisodeEntriesSearchWithTheEntrysOwnTitleId) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto matched = TestSupport::MakeTitle("movie:matched", "Matched Show");
    struct Case {
        const char* name;
        std::string titleId;
        std::optional<std::string> titleExtra;
    };
    const Case cases[] = {
        {"own title id", "tv:own", std::string("tv:own")},
        {"none of its own: the matched one is not passed", "", std::nullopt},
    };
    // The four search entries follow the two play entries.
    const std::vector<Row> searchRows = {NextEpisode, PreviousEpisode, NextSeason, PreviousSeason};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = Entry("Show.S02E05.mkv", c.titleId);
        // The match is remembered in both cases. In the second it is the one title known for the
        // file, and the search must still start without a title id.
        metadata->RememberTitleAsync(entry.SourceId, entry.FileKey, matched).Wait();
        std::vector<std::string> queries;
        for (std::size_t i = 0; i < searchRows.size(); ++i) {
            SCOPED_TRACE(searchRows[i].second);
            const auto before = harness->DialogLog().size();
            fragment->ShowItemActions(Card(entry));
            auto menu = NewDialog(before);
            ASSERT_TRUE(menu);
            // Position 2 + i is right only while the two play entries stand first, so the entry is
            // checked before it is clicked. S02E05 has an episode and a season on either side, so
            // all four entries are there.
            ASSERT_EQ(MenuRows(menu)[2 + i], searchRows[i]);
            const auto searchesBefore = Started(StreamSearchActivity::ClassName).size();
            ASSERT_TRUE(menu->ClickItem(static_cast<int>(2 + i)));
            harness->RunUntilIdle();
            const auto started = Started(StreamSearchActivity::ClassName);
            ASSERT_GT(started.size(), searchesBefore);
            // Reads the first search started since the count was taken, so a further start after
            // it would not change the result.
            const auto& intent = started[searchesBefore];
            EXPECT_EQ(intent.GetStringExtra(StreamSearchActivity::ExtraTitleText), c.titleExtra);
            const auto query = intent.GetStringExtra(StreamSearchActivity::ExtraQuery);
            ASSERT_TRUE(query);
            queries.push_back(*query);
            while (harness->TopActivity() != activity && harness->TopActivity()) {
                harness->TopActivity()->Finish();
                harness->RunUntilIdle();
            }
            CloseDialogs();
        }
        // Each entry searches for something else.
        std::sort(queries.begin(), queries.end());
        EXPECT_EQ(std::unique(queries.begin(), queries.end()), queries.end());
    }
}

TEST_F(MainBrowseMenuTest, TheSavedSearchEntryOpensTheSearchWithItsNameAndTitleId) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto entry = Entry("Some query", "movie:7", false, std::chrono::milliseconds(0));
    // A key made from the text turns this into a saved search, whose menu begins with the search
    // entry, so position 0 opens it.
    entry.FileKey = Core::CatalogKeys::Make("Some query");
    const auto before = harness->DialogLog().size();
    fragment->ShowSavedCardMenu(Card(entry));
    auto menu = NewDialog(before);
    ASSERT_TRUE(menu);
    const auto searchesBefore = Started(StreamSearchActivity::ClassName).size();
    ASSERT_TRUE(menu->ClickItem(0));
    harness->RunUntilIdle();
    const auto started = Started(StreamSearchActivity::ClassName);
    ASSERT_GT(started.size(), searchesBefore);
    EXPECT_EQ(started[searchesBefore].GetStringExtra(StreamSearchActivity::ExtraQuery), std::optional<std::string>("Some query"));
    EXPECT_EQ(started[searchesBefore].GetStringExtra(StreamSearchActivity::ExtraTitleText), std::optional<std::string>("movie:7"));
}

TEST_F(MainBrowseMenuTest, TheRefreshEntryForgetsTheSearchThenRefreshesAtTheCapturedPlace) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // Gives the log a search to forget, so that the count of 0 at the end shows the effect of the
    // refresh entry.
    searchLog->RecordAsync("movie:5", std::chrono::system_clock::now(), 0).Wait();
    const int rows = fragment->RowsAdapter()->Size();
    ASSERT_GE(rows, 3);
    // A place consists of the header id, the row index and the item within the row. Index 2 is
    // valid because of the assertion above.
    const RowLocation captured{HeaderIds()[2], 2, 0};
    fragment->RestoreSelection(captured);
    harness->RunUntilIdle();
    ASSERT_EQ(fragment->CaptureSelection(), captured);

    const auto before = harness->DialogLog().size();
    // The entry's own title id and a mark other than 0 are both needed for the refresh entry to be
    // offered.
    fragment->ShowItemActions(Card(Entry("Some Film.mkv", "movie:5"), 1));
    auto menu = NewDialog(before);
    ASSERT_TRUE(menu);
    const auto menuRows = MenuRows(menu);
    // Searched for instead of hard-coded, since the position depends on which other entries are
    // shown. A missing entry gives the size of the list, which the next assertion rejects.
    const auto at = std::find(menuRows.begin(), menuRows.end(), Refresh) - menuRows.begin();
    ASSERT_LT(at, static_cast<long>(menuRows.size()));
    // The viewer moved after the menu was built: the refresh goes back to where it was built.
    fragment->RestoreSelection({HeaderIds()[0], 0, 0});
    harness->RunUntilIdle();
    // Taken after the move and right before the click, so the wait below ends with the rows run
    // that the refresh entry causes.
    const auto identities = RowIdentities();
    const auto toasts = ToastTexts().size();
    ASSERT_TRUE(menu->ClickItem(static_cast<int>(at)));
    ASSERT_TRUE(RunUntil([&] { return RowsRebuilt(identities); }));
    // The rows can be complete before the selection and the toast are, so the loop is emptied
    // before they are checked.
    harness->RunUntilIdle();
    EXPECT_EQ(searchLog->CountAsync().Result(), 0);
    EXPECT_EQ(fragment->CaptureSelection(), captured);
    EXPECT_EQ(ToastsSince(toasts), std::vector<std::string>{Text(UiTexts::TitleActionDone())});
}

TEST_F(MainBrowseMenuTest, TheTrailerEntryPlaysTheTrailerOfTheEntryOrOfItsMatch) {
    struct Case {
        const char* name;
        std::string titleId;
        bool withVideo;  // the title the trailer is looked up for has one
    };
    const Case cases[] = {
        {"own title id without a video: the trailer search opens", "movie:5", false},
        {"no title id: the matched title's playable video starts the player", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own application, because the providers are registered when it starts.
        // The references to the screen are dropped before the application, in the same order as in
        // TearDown.
        fragment.reset();
        activity.reset();
        app.reset();
        Restart();
        // A new provider begins with no calls counted, which the check at the end of the case
        // relies on. The lists from SetUp are not set on it, and Open asks for no more than the
        // actions row.
        metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
        auto trailers = std::make_shared<Core::Testing::FakeTrailerProvider>();
        trailerProvider = trailers;
        // Only the matched title has a playable trailer.
        metadata->SetTrailers("movie:matched", {Core::TrailerVideo{"YouTube", "Xy1_Ab-9zQw", std::string("Official"), std::nullopt}});
        // The link belongs to the video by its key, the same text as in the trailer above.
        trailers->SetLink("Xy1_Ab-9zQw", {"http://127.0.0.1/trailer.mp4"});
        ASSERT_NO_FATAL_FAILURE(Open());
        const auto entry = Entry("Some Film.mkv", c.titleId);
        // The same match is remembered in both cases. Where the entry has its own id, the trailer
        // is looked up for that id, and the match with its playable video must not step in.
        metadata->RememberTitleAsync(entry.SourceId, entry.FileKey, TestSupport::MakeTitle("movie:matched", "Matched")).Wait();
        const auto before = harness->DialogLog().size();
        fragment->ShowItemActions(Card(entry));
        auto menu = NewDialog(before);
        ASSERT_TRUE(menu);
        const auto menuRows = MenuRows(menu);
        const auto at = std::find(menuRows.begin(), menuRows.end(), Trailer) - menuRows.begin();
        ASSERT_LT(at, static_cast<long>(menuRows.size()));
        ASSERT_TRUE(menu->ClickItem(static_cast<int>(at)));
        // One way excludes the other, so the list of the way not taken has to stay empty. The
        // address of the trailer search is made from the file name, not from the name of the
        // matched title.
        if (c.withVideo) {
            ASSERT_TRUE(RunUntil([&] { return !Started(PlayerActivity::ClassName).empty(); }));
            EXPECT_EQ(Started(PlayerActivity::ClassName)[0].GetStringExtra(PlayerExtras::EntryLink),
                      std::optional<std::string>("http://127.0.0.1/trailer.mp4"));
            EXPECT_TRUE(harness->ExternalOpens().empty());
        } else {
            ASSERT_TRUE(RunUntil([&] { return !harness->ExternalOpens().empty(); }));
            EXPECT_EQ(harness->ExternalOpens()[0], TitleLinks::TrailerSearchAddress("Some Film.mkv"));
            EXPECT_TRUE(Started(PlayerActivity::ClassName).empty());
        }
        // The way without a video must not ask for the links a second time before it falls back to
        // the search.
        EXPECT_EQ(metadata->CallCount("GetTitleLinksAsync"), 1);
    }
}

TEST_F(MainBrowseMenuTest, TheSearchEntryMenuDeletesTheTextOnlyAfterConfirm) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // Stored through a method that is not recorded, so the log is empty when the rounds begin.
    searches->AddQueryAsync("dune").Wait();
    const auto entry = std::make_shared<const LabeledEntry>(LabeledEntry{"dune"});
    // The order matters: the log is not cleared between the rounds, so cancel and back have to
    // come before the confirm, which then leaves exactly one call.
    for (const char* how : {"cancel", "back", "confirm"}) {
        SCOPED_TRACE(how);
        const auto before = harness->DialogLog().size();
        fragment->ShowLabeledEntryMenu(entry);
        auto menu = NewDialog(before);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->Title(), std::optional<std::string>("dune"));
        EXPECT_EQ(MenuRows(menu), (std::vector<Row>{{Resources::DrawableIcMenuDelete, Text(UiTexts::BrowseMenuDeleteSearch())}}));
        // The single entry is also the last one and deletes, so it carries the highlight.
        EXPECT_EQ(Highlights(menu), std::vector<bool>{true});
        const auto dialogs = harness->DialogLog().size();
        ASSERT_TRUE(menu->ClickItem(0));
        auto confirm = NewDialog(dialogs);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->Title(), std::optional<std::string>(Text(UiTexts::BrowseMenuDeleteSearchTitle())));
        EXPECT_EQ(confirm->Message(), std::optional<std::string>(TextFormat::Format(UiTexts::BrowseMenuDeleteSearchMessage(), "dune")));
        EXPECT_TRUE(ConfirmHasCancelFocused(confirm));
        if (std::string(how) == "cancel") {
            confirm->ClickButton(DialogInterface::ButtonNegative);
        } else if (std::string(how) == "back") {
            harness->PressBack();
        } else {
            confirm->ClickButton(DialogInterface::ButtonPositive);
        }
        harness->RunUntilIdle();
        if (std::string(how) == "confirm") {
            ASSERT_TRUE(RunUntil([&] { return !searches->log.Calls().empty(); }));
            EXPECT_EQ(searches->log.Calls(), std::vector<std::string>{"RemoveQuery dune"});
            ASSERT_TRUE(WaitForRows());
        } else {
            EXPECT_TRUE(searches->log.Calls().empty());
        }
        CloseDialogs();
    }
}

TEST_F(MainBrowseMenuTest, TheJobMenuFollowsTheJobState) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const Row pause{Resources::DrawableIcMediaPause, Text(UiTexts::BrowseJobPause())};
    const Row resume{Resources::DrawableIcMediaPlay, Text(UiTexts::BrowseJobResume())};
    const Row remove{Resources::DrawableIcMenuDelete, Text(UiTexts::BrowseJobRemove())};
    // Indexed by the numeric value of the state, 0 to 6, so it has to follow the order of the
    // enumeration. A state added there needs an entry here and a higher bound in the loop, or it
    // is not run.
    const std::vector<std::vector<Row>> expected = {
        {pause, remove}, {pause, remove}, {remove}, {remove}, {remove}, {remove}, {resume, remove}};
    for (int state = 0; state <= 6; ++state) {
        SCOPED_TRACE(state);
        const auto job = Job("j" + std::to_string(state), static_cast<BackgroundJobState>(state));
        const auto before = harness->DialogLog().size();
        fragment->ShowJobMenu(std::make_shared<const JobCardModel>(std::make_shared<const BackgroundJob>(job), false));
        auto menu = NewDialog(before);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->Title(), std::optional<std::string>(job.Name));
        EXPECT_EQ(MenuRows(menu), expected[static_cast<std::size_t>(state)]);
        EXPECT_EQ(Highlights(menu).back(), true);
        // The highlight belongs to the last entry. The first one has it just where it is the last
        // too, which is so for the states 2 to 5 with their single remove entry.
        EXPECT_EQ(Highlights(menu).front(), expected[static_cast<std::size_t>(state)].size() == 1);
        menu->Dismiss();
        harness->RunUntilIdle();
    }
}

TEST_F(MainBrowseMenuTest, ARowsMoreEntryOpensThatRowsSettingsAndAGoneFileIsDownloadedAgain) {
    // Both are replaced before Open, since the registrations take the members as they are then.
    // The service has to be built again because the old one still points to the old store.
    jobStore = std::make_shared<Core::Testing::InMemoryJobStore>(
        std::vector<BackgroundJob>{Job("m", BackgroundJobState::FileMissing)});
    jobService = std::make_shared<RecordingJobService>(jobStore);
    ASSERT_NO_FATAL_FAILURE(Open());
    const int jobsRow = RowIndexOf(MainRowHeaderId::Jobs);
    ASSERT_GE(jobsRow, 0);

    // The last item of a content row is its more entry: it opens the choice of that row's settings.
    const auto adapter = RowAt(jobsRow)->GetAdapter();
    const auto more = std::dynamic_pointer_cast<ActionItemObject>(adapter->Get(adapter->Size() - 1));
    ASSERT_TRUE(more);
    std::string rowKey;
    // Gives the key of the row this entry stands in. The same key has to arrive in the settings
    // intent, otherwise the choice of another row would open.
    ASSERT_TRUE(RowAdapters::ParseMoreItemKey(more.get(), rowKey));
    const auto intents = harness->StartedIntents().size();
    fragment->OnItemClicked(more);
    harness->RunUntilIdle();
    ASSERT_EQ(harness->StartedIntents().size(), intents + 1);
    const auto& opened = harness->StartedIntents().back().Request;
    EXPECT_EQ(opened.GetComponent(), SettingsHostActivity::ClassName);
    EXPECT_EQ(opened.GetStringExtra(SettingsHostActivity::ExtraChoiceKey), std::optional<std::string>(rowKey));

    // A job whose file is gone starts its download again, asking for the file's password first.
    const auto job = std::dynamic_pointer_cast<JobCardObject>(adapter->Get(0));
    ASSERT_TRUE(job);
    const auto before = harness->DialogLog().size();
    fragment->OnItemClicked(job);
    harness->RunUntilIdle();
    auto prompt = NewDialog(before);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->Title(), std::optional<std::string>(Text(UiTexts::PasswordTitle())));
    prompt->Dismiss();
    harness->RunUntilIdle();
}

TEST_F(MainBrowseMenuTest, PauseAndResumeTellTheViewerAndLeaveTheRows) {
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char* name;
        BackgroundJobState state;
        std::optional<BackgroundJob> resumed;
        std::string call;
        std::string toast;
        std::optional<std::string> notified;
    };
    // The job that a resume yields has another id than the one clicked, so the check can tell
    // whose id reaches the notification service: "a2" is expected, not "a".
    const Case cases[] = {
        {"pause", BackgroundJobState::Running, std::nullopt, "Pause a", Text(UiTexts::BrowseJobPaused()), std::nullopt},
        {"resume with a continuing job", BackgroundJobState::Stopped, Job("a2", BackgroundJobState::Queued), "Resume a",
         Text(UiTexts::BrowseJobResumed()), std::string("a2")},
        {"resume without a job", BackgroundJobState::Stopped, std::nullopt, "Resume a", Text(UiTexts::BrowseJobNotResumed()),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jobService->log.Clear();
        jobService->resumed = c.resumed;
        const auto job = Job("a", c.state);
        const auto toasts = ToastTexts().size();
        // Counted before the click, because a pause and a resume without a job must not start the
        // notification service, while earlier cases may have done so.
        const auto services = Started(JobNotificationService::ClassName).size();
        const auto before = harness->DialogLog().size();
        fragment->ShowJobMenu(std::make_shared<const JobCardModel>(std::make_shared<const BackgroundJob>(job), false));
        auto menu = NewDialog(before);
        ASSERT_TRUE(menu);
        const auto identities = RowIdentities();
        // Position 0 is pause for the running job and resume for the stopped one.
        ASSERT_TRUE(menu->ClickItem(0));
        ASSERT_TRUE(RunUntil([&] { return !jobService->log.Calls().empty(); }));
        EXPECT_EQ(jobService->log.Calls(), std::vector<std::string>{c.call});
        EXPECT_EQ(ToastsSince(toasts), std::vector<std::string>{c.toast});
        const auto notified = Started(JobNotificationService::ClassName);
        if (c.notified) {
            ASSERT_EQ(notified.size(), services + 1);
            EXPECT_EQ(notified.back().GetStringExtra(JobNotificationService::ExtraJobId), c.notified);
        } else {
            EXPECT_EQ(notified.size(), services);
        }
        EXPECT_EQ(RowIdentities(), identities) << "no reload";
    }
}

TEST_F(MainBrowseMenuTest, RemovingAJobAsksThenReloadsTheRowsWithTheSameCardSelected) {
    jobStore = std::make_shared<Core::Testing::InMemoryJobStore>(std::vector<BackgroundJob>{
        Job("a", BackgroundJobState::Running), Job("b", BackgroundJobState::Stopped), Job("c", BackgroundJobState::Finished)});
    jobService = std::make_shared<RecordingJobService>(jobStore);
    ASSERT_NO_FATAL_FAILURE(Open());
    const int jobsRow = RowIndexOf(MainRowHeaderId::Jobs);
    ASSERT_GE(jobsRow, 0);
    ASSERT_EQ(JobCards(jobsRow), 3);
    // Points at the second of three cards, so index 1 still exists when one job has been removed.
    const RowLocation selected{MainRowHeaderId::Jobs, jobsRow, 1};
    fragment->RestoreSelection(selected);
    harness->RunUntilIdle();
    ASSERT_EQ(fragment->CaptureSelection(), selected);
    const auto card = std::dynamic_pointer_cast<JobCardObject>(RowAt(jobsRow)->GetAdapter()->Get(1));
    ASSERT_TRUE(card);
    // A copy, because the reload replaces the rows and their cards while the name and the id are
    // still needed. It is read from the card, so the test does not depend on which job stands
    // second.
    const auto job = *card->Model().Job();

    // Refuses first and confirms afterwards, so the job is still there for the second round and
    // the log is still empty when that round begins.
    for (bool confirmIt : {false, true}) {
        SCOPED_TRACE(confirmIt);
        const auto before = harness->DialogLog().size();
        fragment->ShowJobMenu(card->ModelPtr());
        auto menu = NewDialog(before);
        ASSERT_TRUE(menu);
        const auto dialogs = harness->DialogLog().size();
        ASSERT_TRUE(menu->ClickItem(static_cast<int>(Rows(menu).size()) - 1));
        auto confirm = NewDialog(dialogs);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->Message(), std::optional<std::string>(TextFormat::Format(UiTexts::BrowseJobRemoveMessage(), job.Name)));
        EXPECT_TRUE(ConfirmHasCancelFocused(confirm));
        EXPECT_TRUE(jobService->log.Calls().empty()) << "nothing is removed before the answer";
        if (!confirmIt) {
            ASSERT_TRUE(confirm->ClickButton(DialogInterface::ButtonNegative));
            harness->RunUntilIdle();
            EXPECT_TRUE(jobService->log.Calls().empty());
            continue;
        }
        const auto identities = RowIdentities();
        const auto toasts = ToastTexts().size();
        ASSERT_TRUE(confirm->ClickButton(DialogInterface::ButtonPositive));
        ASSERT_TRUE(RunUntil([&] { return RowsRebuilt(identities); }));
        harness->RunUntilIdle();
        EXPECT_EQ(jobService->log.Calls(), std::vector<std::string>{"Remove " + job.Id});
        EXPECT_EQ(ToastsSince(toasts), std::vector<std::string>{Text(UiTexts::BrowseJobRemoved())});
        ASSERT_EQ(RowIndexOf(MainRowHeaderId::Jobs), jobsRow);
        EXPECT_EQ(JobCards(jobsRow), 2);
        // The place is kept, not the job: the selected card is now the one that took index 1 among
        // the remaining two.
        EXPECT_EQ(fragment->CaptureSelection(), selected);
    }
}

// Runs five operations with three outcomes each, 15 runs on one screen. The operations are called
// without their menus, so that the task they return can be examined.
TEST_F(MainBrowseMenuTest, EntryOperationsWriteLogToastAndRefreshOrStopOnAStorageFailure) {
    enum class Outcome { Ok, Storage, Other };
    enum class Op { SetWatched, ClearTitle, RemoveHistory, RemoveSaved, RemoveLabeled };
    struct Case {
        Op op;
        const char* name;
        std::string failing;  // the store operation the failure is set on
        std::vector<std::string> calls;
        bool forgetsMatch;  // the metadata provider's match is forgotten after the store call
        std::string logged;  // a value the information line names
        std::optional<std::string> toast;
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string name = "Some Film.mkv";
    const auto entry = Entry(name);
    const std::string key = SourceId() + " " + entry.FileKey;
    // Clearing the title logs the title id, and this entry has none, hence "(none)"; the other
    // lines name the file or the query. It is also the one operation that makes the provider
    // forget its match.
    const std::vector<Case> cases = {
        {Op::SetWatched, "set watched", "SetEntryFlag", {"SetEntryFlag " + key + " true"}, false, name, std::nullopt},
        {Op::ClearTitle, "clear title", "ForgetItem", {"ForgetItem " + key}, true, "(none)",
         TextFormat::Format(UiTexts::BrowseTitleCleared(), name)},
        {Op::RemoveHistory, "remove history", "RemoveWatchHistoryEntry", {"RemoveWatchHistoryEntry " + key}, false, name,
         std::nullopt},
        {Op::RemoveSaved, "remove saved", "RemoveFromSavedList", {"RemoveFromSavedList " + key}, false, name,
         Text(UiTexts::BrowseSavedRemoved())},
        {Op::RemoveLabeled, "remove search", "RemoveQuery", {"RemoveQuery dune"}, false, "dune", std::nullopt},
    };
    const auto card = Card(entry);
    const RowLocation captured{HeaderIds()[2], 2, 0};
    for (const auto& c : cases) {
        for (auto outcome : {Outcome::Ok, Outcome::Storage, Outcome::Other}) {
            SCOPED_TRACE(testing::Message() << c.name << " outcome " << static_cast<int>(outcome));
            // The query is removed through the search history, the rest goes through the library,
            // and each of the two stores has its own log and its own failures.
            auto& calls = c.op == Op::RemoveLabeled ? searches->log : library->log;
            calls.Clear();
            // Stays null for the good outcome, which Fail stores as no failure.
            std::exception_ptr failure;
            if (outcome == Outcome::Storage) failure = std::make_exception_ptr(Core::StorageError("disk I/O error"));
            if (outcome == Outcome::Other) failure = std::make_exception_ptr(std::runtime_error("broken"));
            calls.Fail(c.failing, failure);
            logs->Clear();
            // Every run starts from the same place, so that a reload can be seen to come back to
            // it.
            fragment->RestoreSelection(captured);
            harness->RunUntilIdle();
            ASSERT_EQ(fragment->CaptureSelection(), captured);
            const auto identities = RowIdentities();
            const auto toasts = ToastTexts().size();
            const auto forgets = metadata->CallCount("ForgetRememberedTitleAsync");

            Core::Task<> task;
            switch (c.op) {
                case Op::SetWatched: task = fragment->SetWatchedAsync(card, true); break;
                case Op::ClearTitle: task = fragment->ClearTitleMatchAsync(card); break;
                case Op::RemoveHistory: task = fragment->RemoveHistoryEntryAsync(card); break;
                case Op::RemoveSaved: task = fragment->RemoveSavedEntryAsync(card); break;
                case Op::RemoveLabeled: task = fragment->RemoveLabeledEntryAsync(LabeledEntry{"dune"}); break;
            }
            ASSERT_TRUE(Finish(task));
            harness->RunUntilIdle();
            calls.Fail(c.failing, nullptr);

            // The same calls are expected in all three outcomes, because the store records a call
            // before it fails it.
            EXPECT_EQ(calls.Calls(), c.calls);
            // The match may go only after the store has accepted the change. With a failed store
            // call it has to stay, so that the two do not disagree.
            EXPECT_EQ(metadata->CallCount("ForgetRememberedTitleAsync") - forgets, c.forgetsMatch && outcome == Outcome::Ok ? 1 : 0);
            const auto infos = ScreenLogs(Core::LogLevel::Information);
            const auto warnings = ScreenLogs(Core::LogLevel::Warning);
            const auto shown = ToastsSince(toasts);
            // A storage error is dealt with on the screen: the task succeeds, a toast tells the
            // viewer, one warning carries the error's text and the rows stay. Any other error
            // passes on through the task, without a log line or a toast.
            switch (outcome) {
                case Outcome::Ok:
                    EXPECT_TRUE(task.IsCompletedSuccessfully());
                    ASSERT_EQ(infos.size(), 1u);
                    EXPECT_NE(infos[0].Message.find(c.logged), std::string::npos) << infos[0].Message;
                    EXPECT_TRUE(warnings.empty());
                    EXPECT_EQ(shown, c.toast ? std::vector<std::string>{*c.toast} : std::vector<std::string>{});
                    EXPECT_NE(RowIdentities(), identities) << "the rows reload";
                    EXPECT_EQ(fragment->CaptureSelection(), captured);
                    break;
                case Outcome::Storage:
                    EXPECT_TRUE(task.IsCompletedSuccessfully());
                    EXPECT_TRUE(infos.empty());
                    ASSERT_EQ(warnings.size(), 1u);
                    EXPECT_NE(warnings[0].Message.find(c.op == Op::RemoveLabeled ? "dune" : name), std::string::npos);
                    EXPECT_EQ(warnings[0].ExceptionMessage, std::optional<std::string>("disk I/O error"));
                    EXPECT_EQ(shown, std::vector<std::string>{Text(UiTexts::BrowseEntrySaveFailed())});
                    EXPECT_EQ(RowIdentities(), identities) << "the rows stay";
                    break;
                case Outcome::Other:
                    EXPECT_TRUE(task.IsFaulted());
                    EXPECT_TRUE(infos.empty());
                    EXPECT_TRUE(warnings.empty());
                    EXPECT_TRUE(shown.empty());
                    EXPECT_EQ(RowIdentities(), identities);
                    break;
            }
            ASSERT_TRUE(WaitForRows());
        }
    }
}

TEST_F(MainBrowseMenuTest, ClearingTheTitleForgetsTheMatchWithTheMatchKey) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto entry = Entry("Some Film.mkv", "movie:5");
    metadata->RememberTitleAsync(entry.SourceId, entry.FileKey, TestSupport::MakeTitle("movie:5", "Film")).Wait();
    auto task = fragment->ClearTitleMatchAsync(Card(entry));
    ASSERT_TRUE(Finish(task));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    // Accepts a key that is gone as well as one with an empty value. The check with contains comes
    // first because at() throws for a missing key.
    EXPECT_FALSE(metadata->RememberedTitles().contains({entry.SourceId, entry.FileKey}) &&
                 metadata->RememberedTitles().at({entry.SourceId, entry.FileKey}).has_value());
    // The entry has a title id here, so the log has to name it.
    EXPECT_TRUE(LogsContain("movie:5"));
}

// By keys on the screen: MENU on a history card, Down, Down, Enter on mark as watched.
TEST_F(MainBrowseMenuTest, MenuOnAHistoryCardMarksItWatchedAndKeepsTheSelection) {
    // Saved before Open, so the first rows already show both entries, and two of them, so that the
    // second card can be marked. These saves are not recorded, which leaves exactly one call in
    // the log at the end.
    library->SaveWatchHistoryEntryAsync(Entry("Other Film.mkv")).Wait();
    library->SaveWatchHistoryEntryAsync(Entry("Some Film.mkv")).Wait();
    searches->AddQueryAsync("dune").Wait();
    ASSERT_NO_FATAL_FAILURE(Open());
    // The history row may show as the history or as the recent streams.
    int row = RowIndexOf(MainRowHeaderId::RecentStreams);
    std::int64_t header = MainRowHeaderId::RecentStreams;
    // The recent streams row is used if its first item is a browse card. For another kind of item
    // the cast gives null, and the history row is taken.
    if (row < 0 || std::dynamic_pointer_cast<BrowseCardObject>(RowAt(row)->GetAdapter()->Get(0)) == nullptr) {
        row = RowIndexOf(MainRowHeaderId::History);
        header = MainRowHeaderId::History;
    }
    ASSERT_GE(row, 0);
    // From the headers down to the row, into it and on to its second card.
    for (int i = 0; i < row; ++i) harness->PressKey(KeyEvent::KeycodeDpadDown);
    // The first Right enters the row at its first card, the second moves on to the card with index
    // 1.
    harness->PressKey(KeyEvent::KeycodeDpadRight);
    harness->PressKey(KeyEvent::KeycodeDpadRight);
    harness->RunUntilIdle();
    const RowLocation location{header, row, 1};
    ASSERT_EQ(fragment->CaptureSelection(), location);
    const auto card = std::dynamic_pointer_cast<BrowseCardObject>(RowAt(row)->GetAdapter()->Get(1));
    ASSERT_TRUE(card);
    // Read from the card, because the test does not assume in which order the two entries are
    // shown.
    const std::string name = card->Model().Entry().FileName;
    ASSERT_FALSE(card->Model().Entry().Finished);

    const auto before = harness->DialogLog().size();
    harness->PressKey(KeyEvent::KeycodeMenu);
    auto menu = NewDialog(before);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->Title(), std::optional<std::string>(name));
    // The two Downs further on rely on this position: they lead from entry 0 to entry 2.
    ASSERT_EQ(MenuRows(menu)[2], MarkWatched);
    const auto identities = RowIdentities();
    // The dialog takes a confirming key only after its first moments, so the viewer waits a second.
    harness->Advance(std::chrono::milliseconds(1000));
    harness->PressKey(KeyEvent::KeycodeDpadDown);
    harness->PressKey(KeyEvent::KeycodeDpadDown);
    harness->PressKey(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(RunUntil([&] { return RowsRebuilt(identities); }));
    harness->RunUntilIdle();
    EXPECT_EQ(library->log.Calls(), std::vector<std::string>{"SetEntryFlag " + SourceId() + " key:" + name + " true"});
    EXPECT_EQ(fragment->CaptureSelection(), location);
    // The focus is back on that card, not on the search affordance.
    EXPECT_TRUE(fragment->GetRowsSupportFragment()->GetVerticalGridView()->HasFocus());
    // The recorder passes the call on to the in-memory store, so the change has to be found in the
    // stored entry too, not just in the log.
    const auto stored = library->GetWatchHistoryEntryAsync(SourceId(), "key:" + name).Result();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Finished);

    // Enter held on the search card opens its delete menu.
    const int searchRow = RowIndexOf(MainRowHeaderId::SearchHistory);
    ASSERT_GE(searchRow, 0);
    // Left to the headers, to the search row, into its first card.
    for (int i = 0; i < 5 && !fragment->IsShowingHeaders(); ++i) Press(KeyEvent::KeycodeDpadLeft);
    ASSERT_TRUE(fragment->IsShowingHeaders());
    // At most one of the two loops runs. From header 1 to row 3 this one presses Down twice. The
    // distance is fixed when the loop begins and is not read again after each key.
    for (int i = fragment->GetSelectedPosition(); i < searchRow; ++i) Press(KeyEvent::KeycodeDpadDown);
    for (int i = fragment->GetSelectedPosition(); i > searchRow; --i) Press(KeyEvent::KeycodeDpadUp);
    Press(KeyEvent::KeycodeDpadRight);
    // Checked before the key is held, since the menu that opens depends on the selected card.
    ASSERT_EQ(fragment->CaptureSelection(), (RowLocation{MainRowHeaderId::SearchHistory, searchRow, 0}));
    const auto dialogs = harness->DialogLog().size();
    harness->HoldKey(KeyEvent::KeycodeDpadCenter, 2);
    auto deleteMenu = NewDialog(dialogs);
    ASSERT_TRUE(deleteMenu);
    EXPECT_EQ(deleteMenu->Title(), std::optional<std::string>("dune"));
    EXPECT_EQ(MenuRows(deleteMenu), (std::vector<Row>{{Resources::DrawableIcMenuDelete, Text(UiTexts::BrowseMenuDeleteSearch())}}));
}

}  // namespace
}  // namespace Tavro::App

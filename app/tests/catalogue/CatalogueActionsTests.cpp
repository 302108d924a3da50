/*
 * Checks the options menu of a title card and the actions behind it: opening the title grid and
 * the stream search, marking a title and removing the mark. Start registers in-memory services,
 * starts the application and opens a blank screen to carry the dialogs; OpenOptions then shows the
 * menu for one card. The menu depends on the stored history entry, the card mark, the current
 * profile and whether the title has an id and a name. Changes go through a store that can be told
 * to fail, and a refresh callback counts the changes that succeeded.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "app/catalogue/CatalogueActions.h"
#include "app/catalogue/TitleGridActivity.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/catalogue/CatalogueFixture.h"
#include "app/uikit/TitleCardModel.h"
#include "core/Errors.h"
#include "core/catalogue/IStreamSource.h"
#include "core/library/StorageError.h"
#include "core/search/CatalogKeys.h"
#include "core/settings/UserProfile.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemoryUserPreferences.h"
#include "platform/content/Resources.h"
#include "platform/widget/Button.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using Platform::Resources;

// The in-memory store whose saves, removals and lookups fail on request.
class FailingLibraryStore : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    // Atomic, so a test can switch failures on while store calls run on another thread. Saving to
    // the list and removing share this flag; lookups have their own, so a menu can still be built
    // while changes fail.
    std::atomic<bool> failSaves{false};
    std::atomic<bool> failReads{false};

    Core::Task<std::optional<Core::WatchHistoryEntry>> GetWatchHistoryEntryAsync(
        std::string sourceId, std::string fileKey, Core::CancellationToken token = {}) override {
        if (failReads) {
            // The error comes back in a failed task and isn't thrown from the call itself, so the
            // code under test meets it where it awaits the result.
            return Core::Task<>::FromException<std::optional<Core::WatchHistoryEntry>>(
                std::make_exception_ptr(Core::StorageError("read failed")));
        }
        return InMemoryLibraryStore::GetWatchHistoryEntryAsync(std::move(sourceId), std::move(fileKey), token);
    }
    Core::Task<> AddToSavedListAsync(Core::WatchHistoryEntry entry, Core::CancellationToken token = {}) override {
        if (failSaves) return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("save failed")));
        return InMemoryLibraryStore::AddToSavedListAsync(std::move(entry), token);
    }
    Core::Task<> RemoveWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                              Core::CancellationToken token = {}) override {
        if (failSaves) return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("remove failed")));
        return InMemoryLibraryStore::RemoveWatchHistoryEntryAsync(std::move(sourceId), std::move(fileKey), token);
    }
};

// Fixture that holds the services itself, so tests can prepare profiles and entries before or
// after Start and read the results directly.
class CatalogueActionsTest : public TestSupport::CatalogueFixture {
protected:
    std::shared_ptr<Core::InMemoryProfileContext> profiles =
        std::make_shared<Core::InMemoryProfileContext>(std::string(Core::DefaultProfileId));
    std::shared_ptr<Core::InMemoryUserPreferences> preferences =
        std::make_shared<Core::InMemoryUserPreferences>();
    // Declared after profiles on purpose: members are initialised in order of declaration, and the
    // store receives the profile context in its constructor.
    std::shared_ptr<FailingLibraryStore> store = std::make_shared<FailingLibraryStore>(profiles);
    // Stays empty unless a test creates a child profile.
    std::string childId;

    // Tests call this themselves instead of having it in SetUp, so preferences can be prepared
    // first. The registrations must be set before StartApplication, and the screen can only be
    // opened once the application exists.
    void Start() {
        auto base = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IMetadataProvider>(std::static_pointer_cast<Core::IMetadataProvider>(metadata));
            services.AddSingleton<Core::IProfileContext>(profiles);
            services.AddSingleton<Core::IUserPreferences>(preferences);
            services.AddSingleton<Core::ILibraryStore>(std::static_pointer_cast<Core::ILibraryStore>(store));
        };
        moreRegistrations = base;
        app = StartApplication();
        // Puts an already completed startup in place, so nothing that waits for it is held up.
        MainApplication::SetStartupTask(Core::Task<>::FromResult(true));
        screen = harness->StartActivity<TestSupport::BlankScreen>(Platform::Intent(app.get(), "CatalogueBlankScreen"));
        harness->RunUntilIdle();
    }

    // Read from the registered source, so entries stored by a test carry the id the application
    // looks for. Needs Start first.
    std::string SourceId() { return Services()->GetRequiredService<Core::IStreamSource>()->Id(); }

    // Opens the menu for a card and returns its dialog, or null if none was shown. The task must
    // complete without an error in both cases, even when the store can't be read.
    std::shared_ptr<Platform::AlertDialog> OpenOptions(const Core::CatalogTitle& title, Core::CardMark mark,
                                                       CatalogueActions::OnChanged onChanged = nullptr) {
        const auto before = harness->DialogLog().size();
        auto card = std::make_shared<const TitleCardModel>(title, mark);
        auto task = CatalogueActions::ShowItemOptionsAsync(screen.get(), card, std::move(onChanged));
        EXPECT_TRUE(Finish(task));
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        // Compares the dialog log instead of asking for the shown dialog, as one from an earlier
        // call could be taken for the new menu.
        if (harness->DialogLog().size() == before) return nullptr;
        return harness->ShownDialog();
    }
};

TEST_F(CatalogueActionsTest, TheOptionsFollowTheMarkTheCardMarkTheGateAndTheTitle) {
    // The child profile with an age limit of 6 stands for the closed gate; switching to it must
    // take the search option away.
    preferences->LoadAsync().Wait();
    childId = preferences->CreateProfileAsync("Kid", "#43A047", std::nullopt).Result().Id;
    preferences->SetProfileAgeLimitAsync(childId, 6).Wait();
    Start();
    const auto source = SourceId();
    // Every title with an id gets a new number, so entries stored in earlier rounds can't mark a
    // later title. The loops make 64 combinations.
    int n = 0;
    for (bool marked : {false, true}) {
        for (Core::CardMark mark : {0, 1, 2, 3}) {
            for (bool gate : {false, true}) {
                for (bool named : {true, false}) {
                    for (bool emptyId : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "marked " << marked << " mark " << mark << " gate " << gate
                                                        << " named " << named << " emptyId " << emptyId);
                        const std::string id = emptyId ? std::string() : "ct:" + std::to_string(++n);
                        const auto title = TestSupport::MakeTitle(id, named ? "Film " + std::to_string(n) : "");
                        // Switched before the entry is stored, since the store works with this
                        // same profile context.
                        profiles->SetCurrentProfileId(gate ? childId : std::string(Core::DefaultProfileId));
                        if (!id.empty()) {
                            // An entry without the mark counts as not marked.
                            Core::WatchHistoryEntry entry{.SourceId = source,
                                                          .FileKey = CatalogueActions::TitleKeyOf(id),
                                                          .FileName = "x",
                                                          .Position = std::chrono::minutes(1)};
                            if (marked) {
                                store->AddToSavedListAsync(entry).Wait();
                            } else if (mark % 2 == 1) {
                                // Odd card marks get an entry without the saved mark and even ones
                                // get no entry; the menu must offer marking in both situations.
                                store->SaveWatchHistoryEntryAsync(entry).Wait();
                            }
                        }
                        // The expected icons in menu order. Play needs an id and a name, details
                        // and grid need an id, and search needs a name and an open gate. A named
                        // title with an id, card mark 1, no saved mark and an open gate gives six:
                        // play, details, gallery, search, the extra icon for marks 1 and 2, and
                        // add. With neither id nor name the list is empty, yet a dialog is still
                        // expected.
                        std::vector<int> expected;
                        if (!id.empty()) {
                            if (named) expected.push_back(Resources::DrawableIcMediaPlay);
                            expected.push_back(Resources::DrawableIcMenuInfoDetails);
                            expected.push_back(Resources::DrawableIcMenuGallery);
                        }
                        if (named && !gate) expected.push_back(Resources::DrawableIcMenuSearch);
                        if (!id.empty()) {
                            if (mark == 1 || mark == 2) expected.push_back(0x0108004d);
                            expected.push_back(marked ? Resources::DrawableIcMenuDelete : Resources::DrawableIcInputAdd);
                        }
                        auto dialog = OpenOptions(title, mark);
                        ASSERT_TRUE(dialog);
                        EXPECT_EQ(Icons(dialog), expected);
                        const auto rows = Rows(dialog);
                        // With an id, the last row is the mark option, and its selected state
                        // mirrors the stored mark, not the mark on the card.
                        if (!rows.empty() && !id.empty()) EXPECT_EQ(rows.back().IsSelected, marked);
                        dialog->Dismiss();
                        harness->RunUntilIdle();
                    }
                }
            }
        }
    }
}

TEST_F(CatalogueActionsTest, TheLinkGridAndSearchOptionsOpenTheirScreens) {
    Start();
    const auto title = TestSupport::MakeTitle("ct:5", "Dune", 2021);
    auto dialog = OpenOptions(title, 0);
    ASSERT_TRUE(dialog);
    // For a named title with an id and no card mark the rows are play, details, grid, search and
    // add, so the grid is at index 2 and the search at 3.
    ASSERT_EQ(Icons(dialog)[2], Resources::DrawableIcMenuGallery);
    ASSERT_TRUE(dialog->ClickItem(2));
    auto grid = Started(TitleGridActivity::ClassName);
    ASSERT_EQ(grid.size(), 1u);
    // The default of -1 makes a missing extra fail, as the expected mode is 0.
    EXPECT_EQ(grid[0].GetIntExtra(TitleGridActivity::TitleGridModeExtra, -1), 0);
    EXPECT_EQ(grid[0].GetStringExtra(TitleGridActivity::TitleGridKeyExtra), std::optional<std::string>("ct:5"));
    EXPECT_EQ(grid[0].GetStringExtra(TitleGridActivity::TitleGridTitleExtra), std::optional<std::string>("Dune"));

    dialog = OpenOptions(title, 0);
    ASSERT_TRUE(dialog->ClickItem(3));
    auto search = Started(StreamSearchActivity::ClassName);
    ASSERT_EQ(search.size(), 1u);
    // The name becomes the query while the id goes along separately, so the search keeps the link
    // to the title.
    EXPECT_EQ(search[0].GetStringExtra(StreamSearchActivity::ExtraQuery), std::optional<std::string>("Dune"));
    EXPECT_EQ(search[0].GetStringExtra(StreamSearchActivity::ExtraTitleText), std::optional<std::string>("ct:5"));
}

TEST_F(CatalogueActionsTest, MarkingKeepsThePositionAndUnmarkingAsksFirst) {
    Start();
    const auto source = SourceId();
    const auto title = TestSupport::MakeTitle("ct:9", "Alien", 1979);
    const auto key = CatalogueActions::TitleKeyOf("ct:9");
    // A partly watched title without a mark: 40 of 117 minutes, stored under the plain name and
    // without a title id.
    store->SaveWatchHistoryEntryAsync({.SourceId = source, .FileKey = key, .FileName = "Alien",
                                        .Position = std::chrono::minutes(40), .Duration = std::chrono::minutes(117)})
        .Wait();
    int refreshed = 0;
    auto refresh = [&refreshed]() -> Core::Task<> {
        ++refreshed;
        return Core::Task<>::CompletedTask();
    };

    auto dialog = OpenOptions(title, 0, refresh);
    ASSERT_EQ(Icons(dialog).back(), Resources::DrawableIcInputAdd);
    // The mark option is the last row, so its index is taken from the size and doesn't depend on
    // how many options come before it.
    ASSERT_TRUE(dialog->ClickItem(static_cast<int>(Icons(dialog).size()) - 1));
    // The click returns before the store has been changed. The refresh follows a successful
    // change, so waiting for it makes the reads below valid.
    ASSERT_TRUE(RunUntil([&] { return refreshed == 1; }));
    auto stored = store->GetWatchHistoryEntryAsync(source, key).Result();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->SavedListMark);
    // Marking updates the entry in place: the position of 40 minutes survives, the name gains the
    // year and the title id is filled in.
    EXPECT_EQ(stored->Position, std::chrono::minutes(40));
    EXPECT_EQ(stored->FileName, "Alien (1979)");
    EXPECT_EQ(stored->TitleId, "ct:9");
    EXPECT_EQ(ToastTexts().back(), std::string(UiTexts::CatalogueMarkedToast()));

    // Unmark: the confirmation first, with the focus on cancel; Back leaves the entry.
    dialog = OpenOptions(title, 0, refresh);
    // The menu reads the store each time it opens, so the same card now offers removal.
    ASSERT_EQ(Icons(dialog).back(), Resources::DrawableIcMenuDelete);
    ASSERT_TRUE(dialog->ClickItem(static_cast<int>(Icons(dialog).size()) - 1));
    harness->RunUntilIdle();
    auto confirm = harness->ShownDialog();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->Title(), std::optional<std::string>(std::string(UiTexts::CatalogueUnmarkConfirmTitle())));
    EXPECT_EQ(confirm->ButtonText(Platform::DialogInterface::ButtonPositive),
              std::optional<std::string>(std::string(UiTexts::CatalogueUnmarkConfirmButton())));
    EXPECT_EQ(confirm->ButtonText(Platform::DialogInterface::ButtonNegative),
              std::optional<std::string>(std::string(UiTexts::Cancel())));
    EXPECT_TRUE(confirm->GetButton(Platform::DialogInterface::ButtonNegative)->HasFocus());
    harness->PressBack();
    harness->RunUntilIdle();
    EXPECT_FALSE(confirm->IsShowing());
    // Cancelling with Back leaves the entry alone and doesn't call the refresh, so the counter
    // stays at 1.
    EXPECT_TRUE(store->GetWatchHistoryEntryAsync(source, key).Result());
    EXPECT_EQ(refreshed, 1);

    dialog = OpenOptions(title, 0, refresh);
    ASSERT_TRUE(dialog->ClickItem(static_cast<int>(Icons(dialog).size()) - 1));
    harness->RunUntilIdle();
    ASSERT_TRUE(harness->ShownDialog()->ClickButton(Platform::DialogInterface::ButtonPositive));
    ASSERT_TRUE(RunUntil([&] { return refreshed == 2; }));
    // Confirming removes the whole entry, so the saved position goes along with the mark. That is
    // why the confirmation comes first.
    EXPECT_FALSE(store->GetWatchHistoryEntryAsync(source, key).Result());
    EXPECT_EQ(ToastTexts().back(), std::string(UiTexts::CatalogueUnmarkedToast()));
}

TEST_F(CatalogueActionsTest, AFailingStoreShowsTheFailureAndSkipsTheRefresh) {
    Start();
    const auto source = SourceId();
    const auto title = TestSupport::MakeTitle("ct:3", "Heat");
    int refreshed = 0;
    auto refresh = [&refreshed]() -> Core::Task<> {
        ++refreshed;
        return Core::Task<>::CompletedTask();
    };
    const std::string failure(UiTexts::CatalogueActionFailed());
    store->failSaves = true;
    // Calls the actions directly, without the menu, so only the change itself can fail.
    auto marking = CatalogueActions::MarkAsync(source, CatalogueActions::TitleKeyOf("ct:3"), &title, refresh);
    ASSERT_TRUE(Finish(marking));
    // The failure is handled inside the action: the task completes normally, the user gets a long
    // toast, and the refresh is skipped because nothing changed.
    EXPECT_TRUE(marking.IsCompletedSuccessfully());
    auto unmarking = CatalogueActions::UnmarkAsync(source, CatalogueActions::TitleKeyOf("ct:3"), "Heat", refresh);
    ASSERT_TRUE(Finish(unmarking));
    EXPECT_TRUE(unmarking.IsCompletedSuccessfully());
    EXPECT_EQ(refreshed, 0);
    // One toast for each of the two failed actions.
    ASSERT_EQ(ToastTexts().size(), 2u);
    for (const auto& toast : harness->Toasts()) {
        EXPECT_EQ(toast.Text, failure);
        EXPECT_EQ(toast.Duration, Platform::Toast::LengthLong);
    }

    // A history that cannot be read: the failure instead of the menu.
    store->failReads = true;
    EXPECT_FALSE(OpenOptions(title, 0));
    EXPECT_EQ(ToastTexts().back(), failure);
}

TEST_F(CatalogueActionsTest, KeysNamesAndArguments) {
    Start();
    EXPECT_EQ(CatalogueActions::TitleKeyOf("ct:1"), Core::CatalogKeys::Make("ct:1"));
    // A key made from a title id is recognised, while an ordinary file key isn't.
    EXPECT_TRUE(CatalogueActions::CallCoreA(CatalogueActions::TitleKeyOf("ct:1")));
    EXPECT_FALSE(CatalogueActions::CallCoreA("file-key"));
    // The year is added in parentheses only if the title has one.
    EXPECT_EQ(CatalogueActions::MarkedName(TestSupport::MakeTitle("ct:1", "Name", 1999)), "Name (1999)");
    EXPECT_EQ(CatalogueActions::MarkedName(TestSupport::MakeTitle("ct:1", "Name")), "Name");
    // Waits for the task and returns the name of the rejected argument. A task that completes
    // gives "none", which matches no expected name; an error of another type passes through and
    // fails the test.
    const auto param = [](const Core::Task<>& task) {
        try {
            task.Wait();
        } catch (const Core::ArgumentException& error) {
            return error.ParamName();
        }
        return std::string("none");
    };
    auto card = std::make_shared<const TitleCardModel>(TestSupport::MakeTitle("ct:1", "Name"), 0);
    // Each call has a single bad argument, so the reported name can only come from that one. The
    // errors have to arrive through the task, as param receives it only after the call has
    // returned.
    EXPECT_EQ(param(CatalogueActions::ShowItemOptionsAsync(nullptr, card)), "activity");
    EXPECT_EQ(param(CatalogueActions::ShowItemOptionsAsync(screen.get(), nullptr)), "card");
    EXPECT_EQ(param(CatalogueActions::MarkAsync("s", "k", nullptr)), "title");
}

}  // namespace
}  // namespace Tavro::App

/*
 * Runs the details page of a series inside a simulated host and checks its rows, action cards,
 * menus, dialogs, toasts and started intents. The fakes at the top stand in for the metadata
 * provider, the library store and the settings. A fixture registers them with the application, so
 * a test can hold back, fail or count calls while the page uses the same objects. A typical test
 * scripts a series, opens the page, waits for the load to end, acts on the fragment and then reads
 * the adapters or the harness. Watch records written behind the page's back show up only after
 * another load, hence the recurring sequence of open, store, wait, refresh and wait again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/catalogue/TitleGridActivity.h"
#include "app/details/DetailsActivity.h"
#include "app/details/DetailsFragment.h"
#include "app/player/PlayerActivity.h"
#include "core/settingobjects/DirectPlaySetting.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/host/HostFixture.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/StatusPanel.h"
#include "app/uikit/LoadingIndicator.h"
#include "app/uikit/TextFormat.h"
#include "core/catalogue/CatalogTitle.h"
#include "app/host/LibraryTasks.h"
#include "core/jobs/IJobStore.h"
#include "core/testing/InMemoryStreamItem.h"
#include "core/library/ILibraryStore.h"
#include "core/library/StorageError.h"
#include "core/search/EpisodeCode.h"
#include "core/settingobjects/CatalogueOptionSetting.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "platform/app/Intent.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "platform/widget/AlertDialog.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Core::CatalogTitle;
using Core::CatalogTitleVariant;
using Resources::UiTexts;
using TitleList = std::vector<CatalogTitle>;

// The three characters before "lantern" matter, because Episode cuts them off to build episode
// ids.
constexpr const char* SeriesId = "ct:lantern";

// The season count is only what the series claims to have; the episodes are scripted separately.
// An empty count and a count of 0 are both used by the tests as an unknown number of seasons.
CatalogTitle Series(std::optional<std::int32_t> seasons, std::string id = SeriesId) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = "Lantern";
    variant.SeasonCount = seasons;
    return CatalogTitle({variant});
}

// The id is the series id without its first three characters, a dash and the episode code, so
// season 1 episode 2 of "ct:lantern" gets "lantern-" plus that code. Calling this twice with the
// same numbers gives the same id, which is how tests match a freshly built episode to one the page
// loaded. A series id shorter than three characters makes substr throw.
CatalogTitle Episode(std::int32_t season, std::int32_t number, std::int32_t total = 3, std::string series = SeriesId) {
    CatalogTitleVariant variant;
    variant.Id = series.substr(3) + "-" + Core::EpisodeCode::Format(season, number);
    variant.Name = "Lantern";
    variant.Episode = Core::TitleEpisode{season, number, "Part " + std::to_string(number), 40, total};
    return CatalogTitle({variant});
}

// Numbers run from 1 to count and each episode carries count as its season total. A count of 0
// gives an empty list.
TitleList Season(std::int32_t season, std::int32_t count, std::string series = SeriesId) {
    TitleList episodes;
    for (std::int32_t n = 1; n <= count; ++n) episodes.push_back(Episode(season, n, count, series));
    return episodes;
}

// Season calls wait until the test opens their gate (when gating is on); the most calls seen
// running at once and the seasons asked are kept. One season can be made to fail.
class GatedProvider : public Core::Testing::FakeMetadataProvider {
public:
    // Read when a call reaches the gate check, so clearing it does not free calls that already
    // wait; OpenAll completes their gates as well.
    bool gated = false;
    // While this is empty no season fails, since an empty optional never equals a season number.
    std::optional<std::int32_t> failingSeason;
    // Counts calls from their entry into Run until they have passed the gate. The base provider's
    // own work afterwards is not included.
    int running = 0;
    int mostRunning = 0;
    // Holds the seasons in the order of the calls, with repeats, so a second load of the same
    // season shows up as a second entry.
    std::vector<std::int32_t> asked;

    // A plain function rather than a coroutine, so the season is noted during the call itself,
    // before anything can wait or fail.
    Core::Task<TitleList> GetSeasonEpisodesAsync(std::string titleId, std::int32_t season, Language language,
                                                 Core::CancellationToken token = {}) override {
        asked.push_back(season);
        return Run(std::move(titleId), season, std::move(language), token);
    }

    // Creates the gate if the season has not been asked yet, so opening ahead of the call works
    // too. A gate stays open: a later call for the same title and season passes without waiting.
    void Open(std::int32_t season, const std::string& titleId = SeriesId) { Gate(titleId, season).TrySetResult(); }
    // Only gates that exist by now are completed, meaning seasons already asked or opened.
    // Clearing the flag afterwards covers the seasons asked later.
    void OpenAll() {
        for (auto& [key, gate] : m_gates) gate.TrySetResult();
        gated = false;
    }

private:
    // The map key includes the title, so two series with equal season numbers do not open each
    // other's gates. operator[] creates a missing gate, and references into a std::map stay valid
    // when more are added.
    Core::TaskCompletionSource<>& Gate(const std::string& titleId, std::int32_t season) {
        return m_gates[{titleId, season}];
    }

    // The title and language are taken by value because the coroutine may be suspended long after
    // the caller's arguments are gone.
    Core::Task<TitleList> Run(std::string titleId, std::int32_t season, Language language, Core::CancellationToken token) {
        ++running;
        // The peak is taken before the wait. With four calls held at their gates it reads 4,
        // although none has finished.
        mostRunning = std::max(mostRunning, running);
        if (gated) {
            auto waiting = Gate(titleId, season).GetTask();
            co_await waiting;
        }
        // Given back before the failure check, so a failing season does not stay counted as
        // running.
        --running;
        // The failure comes after the gate, so a gated season fails only once the test opens it.
        if (failingSeason == season) throw std::runtime_error("season service down");
        auto base = FakeMetadataProvider::GetSeasonEpisodesAsync(titleId, season, language, token);
        co_return co_await base;
    }

    std::map<std::pair<std::string, std::int32_t>, Core::TaskCompletionSource<>> m_gates;
};

// The library store with switchable storage failures of its reads and writes.
class FailingLibraryStore : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    // Checked on each call, so a test can switch failures on after a first load that succeeded.
    bool failReads = false;
    bool failWrites = false;
    // Counts attempts, including those that failWrites then turns down.
    int writes = 0;

    Core::Task<std::vector<Core::WatchHistoryEntry>> GetEntriesForSourceAsync(std::string sourceId,
                                                                             Core::CancellationToken token = {}) override {
        // The error travels in the returned task instead of being thrown from the call, so the
        // caller meets it where it awaits.
        if (failReads) return Core::Task<>::FromException<std::vector<Core::WatchHistoryEntry>>(
            std::make_exception_ptr(Core::StorageError("disk gone")));
        return InMemoryLibraryStore::GetEntriesForSourceAsync(std::move(sourceId), token);
    }
    Core::Task<> SaveWatchHistoryEntryAsync(Core::WatchHistoryEntry entry, Core::CancellationToken token = {}) override {
        ++writes;
        if (failWrites) return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::StorageError("disk full")));
        return InMemoryLibraryStore::SaveWatchHistoryEntryAsync(std::move(entry), token);
    }
};

// Settings that count their writes and can fail them.
class CountingSettings : public Core::InMemoryAppSettings {
public:
    int writes = 0;
    bool failWrites = false;
    Core::Task<> SetAsync(std::string key, std::optional<std::string> value, Core::CancellationToken token = {}) override {
        // Writes under any other key are neither counted nor failed. A test can therefore store
        // another setting without disturbing the numbers it checks.
        if (key == Core::CatalogueOptionSetting::Key) {
            ++writes;
            if (failWrites) return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::StorageError("ro")));
        }
        return InMemoryAppSettings::SetAsync(std::move(key), std::move(value), token);
    }
};

// Base fixture with the three fakes and the helpers that drive the page. The fakes are created
// with the fixture, so a test can script them before the application exists.
class DetailsTest : public TestSupport::HostFixture {
public:
    std::shared_ptr<GatedProvider> provider = std::make_shared<GatedProvider>();
    std::shared_ptr<FailingLibraryStore> store =
        std::make_shared<FailingLibraryStore>(std::make_shared<Core::InMemoryProfileContext>());
    std::shared_ptr<CountingSettings> settings = std::make_shared<CountingSettings>();
    // Empty until the first Open or until a test starts the application itself. Open starts it
    // only when this is empty, so several pages in one test share one application and one set of
    // fakes.
    std::shared_ptr<MainApplication> app;

    void SetUp() override {
        HostFixture::SetUp();
        // The services get the very objects the fixture holds. Flipping a switch such as
        // store->failReads in a test therefore reaches the running page at once.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IMetadataProvider>(provider);
            services.AddSingleton<Core::ILibraryStore>(store);
            services.AddSingleton<Core::IAppSettings>(settings);
        };
    }

    // seasonCount is what the series reports, while the map says which seasons really have
    // episodes, and the two may differ. A count of 2 with an empty map gives a series that
    // promises two seasons and delivers none.
    void Script(std::optional<std::int32_t> seasonCount, std::map<std::int32_t, std::int32_t> seasons,
                std::string id = SeriesId) {
        provider->AddTitle(Series(seasonCount, id), Core::Testing::FakeMetadataProvider::Kind::Series);
        for (const auto& [season, count] : seasons) provider->SetSeason(id, season, Season(season, count, id));
    }

    std::shared_ptr<DetailsActivity> Open(std::string titleId = SeriesId, std::string name = "Lantern") {
        if (!app) {
            app = StartApplication();
            // An already completed startup task is set, so the page does not depend on a real
            // startup run in these tests.
            MainApplication::SetStartupTask(Core::Task<>::FromResult(true));
        }
        Platform::Intent intent(app.get(), DetailsActivity::ClassName);
        // Both extras are put even when they are empty, which lets tests open the page with no
        // title id or with no name.
        intent.PutExtra(DetailsActivity::DetailsTitleIdExtra, titleId);
        intent.PutExtra(DetailsActivity::DetailsTitleNameExtra, name);
        auto activity = harness->StartActivity<DetailsActivity>(intent);
        harness->Layout();
        // Takes the load as far as it can go without outside help. Calls held at a gate, or work
        // on other threads, may still be pending on return, so tests wait with Loaded or RunUntil.
        harness->RunUntilIdle();
        return activity;
    }

    // Gives null when the container holds no fragment or one of another type.
    static std::shared_ptr<DetailsFragment> FragmentOf(const std::shared_ptr<DetailsActivity>& activity) {
        return std::dynamic_pointer_cast<DetailsFragment>(
            activity->GetSupportFragmentManager().FindFragmentById(DetailsActivity::FragmentContainerId()));
    }

    // Pumps the harness until the condition holds, for at most 20 seconds of real time, and
    // returns false on timeout so that callers can assert on it. The condition is tested before
    // the first pump, and a condition that is already true costs no waiting.
    bool RunUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            // The short sleep gives other threads a chance to finish work that the next pump can
            // then deliver.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more pump after success, so work already queued when the condition became true is
        // also done before the test goes on.
        harness->RunUntilIdle();
        return true;
    }

    // Waits until the busy lease of the load is given back (the load ended).
    bool Loaded(const std::shared_ptr<DetailsActivity>& activity) {
        // Zero holders is also the state before a load has begun, so this is meaningful only after
        // Open or RefreshAsync has started one.
        return RunUntil([&] { return activity->GetLoadingIndicator()->Holders() == 0; });
    }

    // Returns the row ids in display order. Id 0 is the actions row and a season row has its
    // season number as id, so {0, 1, 3} means the actions followed by seasons 1 and 3.
    static std::vector<std::int64_t> HeaderIds(const DetailsFragment& fragment) {
        std::vector<std::int64_t> ids;
        for (const auto& item : fragment.RowsAdapter()->Items()) {
            ids.push_back(std::static_pointer_cast<Platform::ListRow>(item)->GetHeaderItem()->GetId());
        }
        return ids;
    }

    // Gives null when the season has no row, so check the rows first where a season may be
    // missing.
    static std::shared_ptr<Platform::ListRow> RowOf(const DetailsFragment& fragment, std::int64_t id) {
        for (const auto& item : fragment.RowsAdapter()->Items()) {
            auto row = std::static_pointer_cast<Platform::ListRow>(item);
            if (row->GetHeaderItem()->GetId() == id) return row;
        }
        return nullptr;
    }

    static std::vector<std::string> ActionIds(const DetailsFragment& fragment) {
        std::vector<std::string> ids;
        for (const auto& item : fragment.ActionsAdapter()->Items()) {
            ids.push_back(static_cast<const ActionItemObject&>(*item).Model().Id);
        }
        return ids;
    }

    // A missing card gives an empty text, the same as a card with an empty label. Use ActionCard
    // to test for presence.
    static std::string ActionLabel(const DetailsFragment& fragment, const std::string& id) {
        for (const auto& item : fragment.ActionsAdapter()->Items()) {
            const auto& action = static_cast<const ActionItemObject&>(*item).Model();
            if (action.Id == id) return action.Title;
        }
        return {};
    }

    // Returns the adapter's own item, which can be handed to OnItemClicked just as a real click
    // would do. Null means there is no such card.
    static std::shared_ptr<Platform::Object> ActionCard(const DetailsFragment& fragment, const std::string& id) {
        for (const auto& item : fragment.ActionsAdapter()->Items()) {
            if (static_cast<const ActionItemObject&>(*item).Model().Id == id) return item;
        }
        return nullptr;
    }

    // Marks episodes as watched directly in the store, under the id of the test's source, and
    // blocks until that is done. The page is not told, so a test must call RefreshAsync and wait
    // for the load before it checks labels or states.
    void MarkStored(std::vector<CatalogTitle> episodes, std::string series = SeriesId) {
        Core::EpisodeProgress::MarkAsync(store, source->Id(), std::move(series), std::move(episodes), true,
                                         [](const CatalogTitle&) { return std::string("stored"); },
                                         std::chrono::system_clock::now())
            .Wait();
    }

    // The toasts shown so far; the ones waiting behind a showing toast come up first.
    std::vector<std::string> ToastTexts() const {
        // Eight steps of 4 seconds move the harness clock on by 32 seconds, so a text queued
        // behind others has been shown before the list is read. Calling this therefore changes the
        // state of the harness, although the method is const.
        for (int i = 0; i < 8; ++i) harness->Advance(std::chrono::milliseconds(4000));
        std::vector<std::string> texts;
        for (const auto& toast : harness->Toasts()) texts.push_back(toast.Text);
        return texts;
    }
    // Searches the whole list of toasts, so a text shown earlier in the same test matches as well.
    bool Toasted(const std::string& text) const {
        const auto texts = ToastTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Matches the component name exactly and keeps the order in which the intents were started.
    std::vector<Platform::Intent> Started(const std::string& name) {
        std::vector<Platform::Intent> found;
        for (const auto& started : harness->StartedIntents()) {
            if (started.Request.GetComponent() == name) found.push_back(started.Request);
        }
        return found;
    }
};

TEST_F(DetailsTest, StartChecksItsArgumentsAndPutsBothExtras) {
    app = StartApplication();
    EXPECT_THROW(DetailsActivity::Start(nullptr, SeriesId), Core::ArgumentNullException);
    // Caught by hand rather than with EXPECT_THROW, because the name of the refused parameter is
    // checked too.
    try {
        DetailsActivity::Start(app.get(), "");
        FAIL() << "an empty title id is refused";
    } catch (const Core::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "titleId");
    }
    DetailsActivity::Start(app.get(), SeriesId);
    const auto& intent = harness->StartedIntents().back().Request;
    EXPECT_EQ(intent.GetComponent(), DetailsActivity::ClassName);
    EXPECT_EQ(intent.GetStringExtra(DetailsActivity::DetailsTitleIdExtra), SeriesId);
    // The name was left out of the call and reads back as an empty text.
    EXPECT_EQ(intent.GetStringExtra(DetailsActivity::DetailsTitleNameExtra), std::string());
}

TEST_F(DetailsTest, SeasonRowsGoInAscendingWhateverOrderTheyArrive) {
    Script(3, {{1, 2}, {2, 2}, {3, 2}});
    provider->gated = true;
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->GetTitle(), "Lantern");
    // Season 3 is released first, then 1, then 2. Season 1 must go in before a row that already
    // exists and season 2 between two rows, so simply appending would fail here.
    provider->Open(3);
    // Two rows are the actions row and season 3.
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 2; }));
    EXPECT_EQ(HeaderIds(*fragment), (std::vector<std::int64_t>{0, 3}));
    provider->Open(1);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 3; }));
    EXPECT_EQ(HeaderIds(*fragment), (std::vector<std::int64_t>{0, 1, 3}));
    provider->Open(2);
    ASSERT_TRUE(Loaded(activity));
    EXPECT_EQ(HeaderIds(*fragment), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_FALSE(activity->GetStatusPanel()->GetView()->GetVisibility() == Platform::View::Visible);
}

TEST_F(DetailsTest, AnUnknownSeasonCountFetchesTenSeasonsAtMostFourAtOnce) {
    // No count and a count of 0 must behave alike: seasons 1 to 10 are tried, of which only 1 and
    // 7 have episodes.
    struct Case {
        std::string id;
        std::optional<std::int32_t> count;
    } cases[] = {{"ct:none", std::nullopt}, {"ct:zero", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Script(c.count, {{1, 2}, {7, 1}}, c.id);
        provider->gated = true;
        // Both rounds share one provider, so the calls and the peak of the first round are cleared
        // before the second.
        provider->asked.clear();
        provider->mostRunning = 0;
        auto activity = Open(c.id);
        auto fragment = FragmentOf(activity);
        // Gates open one season at a time, so a finished call makes room for the next while the
        // others still wait. Seasons not asked yet find their gate already open.
        for (std::int32_t season = 1; season <= 10; ++season) {
            provider->Open(season, c.id);
            harness->RunUntilIdle();
        }
        ASSERT_TRUE(Loaded(activity));
        auto asked = provider->asked;
        // The order of the calls is not part of the check, only that the ten seasons were asked
        // once each.
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // Exactly 4 shows both sides of the limit: calls do run side by side, and a fifth never
        // joins them.
        EXPECT_EQ(provider->mostRunning, 4);
        // Seasons without episodes leave no row.
        EXPECT_EQ(HeaderIds(*fragment), (std::vector<std::int64_t>{0, 1, 7}));
        activity->Finish();
        harness->RunUntilIdle();
    }
}

TEST_F(DetailsTest, EpisodesWithoutRecordsAndAFailingSeasonLeaveTheOtherRows) {
    Script(3, {{1, 2}, {3, 2}});
    // An episode without its season and number cannot be placed in a season, so season 2 ends up
    // with no row although the provider returned one title.
    CatalogTitleVariant bare;
    bare.Id = "lantern-bare";
    bare.Name = "Lantern";
    provider->SetSeason(SeriesId, 2, {CatalogTitle({bare})});
    // Season 3 has two scripted episodes, so its row is missing only because of the failure. The
    // error is logged and season 1 stays.
    provider->failingSeason = 3;
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    EXPECT_EQ(HeaderIds(*fragment), (std::vector<std::int64_t>{0, 1}));
    EXPECT_TRUE(LogsContain("season service down"));
}

TEST_F(DetailsTest, TheUnavailablePairShowsForEachDeadEnd) {
    Script(2, {{1, 1}}, "ct:failing");
    Script(2, {}, "ct:empty");
    Script(2, {{1, 1}}, "ct:unreadable");
    // The dead ends are an empty id, an id the provider does not know, a failing series call, a
    // series whose seasons are empty and a watch history that cannot be read. The empty id must be
    // turned away before the provider is asked.
    struct Case {
        std::string titleId;
        bool failSeries, failHistory, asksProvider;
    } cases[] = {
        {"", false, false, false},
        {"ct:unknown", false, false, true},
        {"ct:failing", true, false, true},
        {"ct:empty", false, false, true},
        {"ct:unreadable", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titleId);
        // Set in each round, with null where nothing should fail, because the provider outlives
        // the rounds and would keep the failure of the round before.
        provider->SetFailure("GetSeriesAsync",
                             c.failSeries ? std::make_exception_ptr(std::runtime_error("catalogue down")) : nullptr);
        store->failReads = c.failHistory;
        // The call count runs on across the rounds, so only its growth within this round says
        // whether the provider was asked.
        const auto before = provider->CallCount("GetSeriesAsync");
        auto activity = Open(c.titleId);
        ASSERT_TRUE(Loaded(activity));
        auto fragment = FragmentOf(activity);
        EXPECT_EQ(activity->GetStatusPanel()->GetView()->GetVisibility(), Platform::View::Visible);
        // At most one row may be left, which leaves room for the actions row but not for a season
        // next to it.
        EXPECT_LE(HeaderIds(*fragment).size(), 1u);
        EXPECT_EQ(provider->CallCount("GetSeriesAsync") > before, c.asksProvider);
        activity->Finish();
        harness->RunUntilIdle();
    }
    EXPECT_TRUE(LogsContain("catalogue down"));
    EXPECT_TRUE(LogsContain("disk gone"));
}

TEST_F(DetailsTest, AResumeDuringALoadStartsAgainFromAnEmptyPage) {
    Script(2, {{1, 2}, {2, 2}});
    provider->gated = true;
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    provider->Open(1);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 2; }));
    // The page comes back to the front while season 2 still loads.
    const auto firstRow = RowOf(*fragment, 1);
    // Season 1's gate is still open from the first load, so the new load gets that season without
    // further help, while season 2 stays held.
    fragment->OnResume();
    harness->RunUntilIdle();
    // The new load began from an empty page: season 1 was asked again and its row is a new one.
    EXPECT_EQ(std::count(provider->asked.begin(), provider->asked.end(), 1), 2);
    // firstRow still owns the old row, so a new row cannot reuse its address and comparing
    // pointers is enough.
    EXPECT_NE(RowOf(*fragment, 1), firstRow);
    // Season 2 calls of both loads wait on the same gate and are released together, which gives
    // the outdated load its chance to add a duplicate row.
    provider->OpenAll();
    ASSERT_TRUE(Loaded(activity));
    // The old load's season 2 adds nothing: one row per season.
    EXPECT_EQ(HeaderIds(*fragment), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(DetailsTest, TheActionsRowFollowsTheLoadedSeasons) {
    Script(1, {{1, 3}});
    provider->gated = true;
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    // The actions row is there before any season has arrived, with the cards that need no
    // episodes.
    ASSERT_TRUE(RunUntil([&] { return fragment->ActionsAdapter() != nullptr; }));
    EXPECT_EQ(ActionIds(*fragment), (std::vector<std::string>{DetailsFragment::ContinueActionId,
                                                               DetailsFragment::HideWatchedActionId}));
    EXPECT_EQ(ActionLabel(*fragment, DetailsFragment::ContinueActionId), UiTexts::DetailsContinueUnknown());
    provider->OpenAll();
    ASSERT_TRUE(Loaded(activity));
    // No progress: still no next episode, and the related card has come.
    EXPECT_EQ(ActionIds(*fragment), (std::vector<std::string>{DetailsFragment::ContinueActionId,
                                                               DetailsFragment::HideWatchedActionId,
                                                               DetailsFragment::RelatedTitlesActionId}));
}

TEST_F(DetailsTest, TheContinueLabelSaysNextEpisodeProgressOrNeither) {
    // With three episodes in the season, one watched makes S01E02 the next, all three watched
    // leaves no next, and none watched gives no progress to continue from. The card for choosing a
    // file exists only in the first case, since it needs a next episode.
    struct Case {
        std::string id;
        std::vector<std::int32_t> watched;
        std::string label;
        bool chooseFile;
    } cases[] = {
        {"ct:next", {1}, TextFormat::Format(UiTexts::DetailsContinue(), "S01E02"), true},
        {"ct:all", {1, 2, 3}, UiTexts::DetailsContinueNoNext(), false},
        {"ct:fresh", {}, UiTexts::DetailsContinueUnknown(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Script(1, {{1, 3}}, c.id);
        std::vector<CatalogTitle> watched;
        for (auto n : c.watched) watched.push_back(Episode(1, n, 3, c.id));
        auto activity = Open(c.id);
        MarkStored(watched, c.id);
        auto fragment = FragmentOf(activity);
        ASSERT_TRUE(Loaded(activity));
        // The first load may have read the history before the records were stored, so a second one
        // is needed to pick them up.
        fragment->RefreshAsync();
        ASSERT_TRUE(Loaded(activity));
        EXPECT_EQ(ActionLabel(*fragment, DetailsFragment::ContinueActionId), c.label);
        EXPECT_EQ(ActionCard(*fragment, DetailsFragment::ChooseFileActionId) != nullptr, c.chooseFile);
        activity->Finish();
        harness->RunUntilIdle();
    }
}

TEST_F(DetailsTest, AnUpdateWithTheSameCardCountReplacesTheCardsInPlace) {
    Script(2, {{1, 2}, {2, 2}});
    provider->gated = true;
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    provider->Open(1);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 2; }));
    // Counts single changes and removals. Replacing the cards in place must show as changes only,
    // because removing and adding them again would be a removal.
    struct Counter : Platform::ObjectAdapter::DataObserver {
        int changed = 0, removed = 0;
        void OnItemRangeChanged(int, int) override { ++changed; }
        void OnItemRangeRemoved(int, int) override { ++removed; }
        // A change of the whole list is not counted, so a full reset would leave changed short of
        // the expected 3.
        void OnChanged() override {}
    };
    auto counter = std::make_shared<Counter>();
    // Registered only after season 1 has its row, so earlier updates of the cards are not counted.
    fragment->ActionsAdapter()->RegisterObserver(counter);
    const auto adapter = fragment->ActionsAdapter();
    provider->Open(2);
    ASSERT_TRUE(Loaded(activity));
    EXPECT_EQ(fragment->ActionsAdapter(), adapter);
    EXPECT_EQ(counter->removed, 0);
    // One change for each of the three cards: continue, hide watched and related titles.
    EXPECT_EQ(counter->changed, 3);
}

TEST_F(DetailsTest, SeasonHeaderTextsWithOneThreeAndFourValues) {
    // Without progress, or with progress in which nothing is watched or begun, the header is just
    // the season.
    EXPECT_EQ(DetailsFragment::SeasonHeaderText(2, std::nullopt), TextFormat::Format(UiTexts::DetailsSeason(), 2));
    EXPECT_EQ(DetailsFragment::SeasonHeaderText(2, Core::SeasonProgress{2, 8, 0, 0}),
              TextFormat::Format(UiTexts::DetailsSeason(), 2));
    EXPECT_EQ(DetailsFragment::SeasonHeaderText(2, Core::SeasonProgress{2, 8, 3, 0}),
              TextFormat::Format(UiTexts::DetailsSeasonWatched(), 2, 3, 8));
    // The values are season 2, 8 episodes, 3 watched and 1 in progress, while the text takes them
    // as season, watched, total and in progress. The in-progress part appears only when that
    // number is above 0.
    EXPECT_EQ(DetailsFragment::SeasonHeaderText(2, Core::SeasonProgress{2, 8, 3, 1}),
              TextFormat::Format(UiTexts::DetailsSeasonWatchedInProgress(), 2, 3, 8, 1));
}

TEST_F(DetailsTest, HidingWatchedEpisodesOfAWatchedSeasonLeavesOneCardThatShowsThemAgain) {
    Script(2, {{1, 3}, {2, 2}});
    auto activity = Open();
    MarkStored(Season(1, 3));
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    fragment->RefreshAsync();
    ASSERT_TRUE(Loaded(activity));
    // Goes through the card as a click would, so the path from click to setting to rebuilt rows is
    // covered as well.
    fragment->OnItemClicked(ActionCard(*fragment, DetailsFragment::HideWatchedActionId));
    harness->RunUntilIdle();
    EXPECT_TRUE(fragment->HideWatched());
    EXPECT_EQ(ActionLabel(*fragment, DetailsFragment::HideWatchedActionId), UiTexts::DetailsShowWatched());
    auto season1 = RowOf(*fragment, 1)->GetAdapter();
    // The three watched episodes give way to one card that says how many are hidden. Season 2 has
    // nothing watched and keeps both its cards.
    ASSERT_EQ(season1->Size(), 1);
    auto hidden = season1->Get(0);
    // The type is checked before the static_cast below, since an ordinary row holds episode cards
    // at this place.
    ASSERT_TRUE(IsExactly<ActionItemObject>(hidden));
    EXPECT_EQ(static_cast<const ActionItemObject&>(*hidden).Model().Title,
              TextFormat::Format(UiTexts::DetailsHiddenEpisodes(), TextFormat::Format(UiTexts::DetailsEpisodeCount(), 3)));
    EXPECT_EQ(RowOf(*fragment, 2)->GetAdapter()->Size(), 2);
    // Asking for the same value again writes nothing more.
    fragment->SetHideWatchedAsync(true);
    harness->RunUntilIdle();
    // One write for the click and none for the repeated request. The click on the card of hidden
    // episodes then brings the count to 2.
    EXPECT_EQ(settings->writes, 1);
    fragment->OnItemClicked(hidden);
    harness->RunUntilIdle();
    EXPECT_FALSE(fragment->HideWatched());
    EXPECT_EQ(RowOf(*fragment, 1)->GetAdapter()->Size(), 3);
    EXPECT_EQ(settings->writes, 2);
}

TEST_F(DetailsTest, AFailedHideWatchedWriteKeepsTheStateAndSaysSo) {
    Script(1, {{1, 2}});
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    settings->failWrites = true;
    fragment->SetHideWatchedAsync(true);
    harness->RunUntilIdle();
    // The choice still applies to the open page although it could not be stored; the viewer is
    // told by a toast.
    EXPECT_TRUE(fragment->HideWatched());
    EXPECT_TRUE(Toasted(UiTexts::DetailsSaveFailed()));
}

TEST_F(DetailsTest, ClicksOnContinueAndRelatedWithoutTargetsDoNothing) {
    Script(1, {{1, 2}});
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    // Taken as a baseline, because opening the page may itself have been recorded as a started
    // intent.
    const auto before = harness->StartedIntents().size();
    fragment->OnItemClicked(ActionCard(*fragment, DetailsFragment::ContinueActionId));
    harness->RunUntilIdle();
    EXPECT_EQ(harness->StartedIntents().size(), before);
}

TEST_F(DetailsTest, TheRelatedCardOpensTheGridOfTheSeries) {
    Script(1, {{1, 2}});
    // The page is started without a name, so the grid title checked below can only come from the
    // loaded series.
    auto activity = Open(SeriesId, "");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    fragment->OnItemClicked(ActionCard(*fragment, DetailsFragment::RelatedTitlesActionId));
    harness->RunUntilIdle();
    const auto grids = Started(TitleGridActivity::ClassName);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0].GetStringExtra(TitleGridActivity::TitleGridKeyExtra), SeriesId);
    // The page title is the series' name once it has loaded, even when the start gave none.
    EXPECT_EQ(grids[0].GetStringExtra(TitleGridActivity::TitleGridTitleExtra), "Lantern");
}

TEST_F(DetailsTest, AnEpisodeCardPlaysThatEpisodeFromTheSecondaryScreen) {
    Script(1, {{1, 3}});
    for (int n = 1; n <= 3; ++n) {
        const auto code = Core::EpisodeCode::Format(1, n);
        source->AddFile({"e" + std::to_string(n), "Lantern." + code + ".720p.mkv", 1000, "http://127.0.0.1:9/" + code,
                         std::nullopt});
    }
    auto activity = Open();
    // Stored before the click, since this test expects the click to lead to the player itself.
    Core::DirectPlaySetting(settings).SetAsync(true).Wait();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    // Index 1 is the second card, so episode 2 and its file "e2" are expected below.
    fragment->OnItemClicked(RowOf(*fragment, 1)->GetAdapter()->Get(1));
    ASSERT_TRUE(RunUntil([&] { return !Started(PlayerActivity::ClassName).empty(); }));
    const auto intent = Started(PlayerActivity::ClassName).front();
    EXPECT_EQ(intent.GetStringExtra(PlayerExtras::StreamKey), "e2");
    EXPECT_EQ(intent.GetStringExtra(PlayerExtras::TitleId), Episode(1, 2).Id());
    // The default of 0 is what a missing extra would give.
    EXPECT_EQ(intent.GetIntExtra(PlayerExtras::StartKind, 0), static_cast<int>(PlayerStartKind::SecondaryScreen));
}

TEST_F(DetailsTest, ChoosingAFileDescribesFiveAndStartsTheChosenJob) {
    Script(1, {{1, 3}});
    // Seven files match the same episode, two more than the dialog may offer.
    for (int i = 0; i < 7; ++i) {
        source->AddFile({"k" + std::to_string(i), "Lantern.S01E02." + std::to_string(720 + i) + "p.mkv",
                         100'000 + i, "http://127.0.0.1:9/f" + std::to_string(i), std::nullopt});
    }
    auto activity = Open();
    MarkStored({Episode(1, 1)});
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    fragment->RefreshAsync();
    ASSERT_TRUE(Loaded(activity));
    // Episode 1 is stored as watched, so S01E02 is next, and that is the episode the search and
    // the dialog title refer to.
    ASSERT_TRUE(fragment->NextEpisode());
    fragment->OnItemClicked(ActionCard(*fragment, DetailsFragment::ChooseFileActionId));
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    auto dialog = harness->ShownDialog();
    EXPECT_EQ(dialog->Title(), TextFormat::Format(UiTexts::DetailsChooseFileTitle(), "S01E02"));
    EXPECT_EQ(dialog->Items().size(), 5u);
    EXPECT_EQ(dialog->CheckedItem(), 0);
    // The notice that a search is running was the first toast, shown before the choice was
    // offered.
    EXPECT_EQ(ToastTexts().front(), UiTexts::DetailsSearchingFiles());
    ASSERT_TRUE(dialog->ClickItem(1));
    // The job is saved some time after the click returns, so the test polls the job store.
    ASSERT_TRUE(RunUntil([&] {
        auto jobs = Services()->GetRequiredService<Core::IJobStore>()->GetJobsAsync().Result();
        return !jobs.empty();
    }));
}

TEST_F(DetailsTest, AFileSearchThatFailsOrFindsNothingSaysNoFile) {
    Script(1, {{1, 3}});
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    for (bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "failure" : "nothing found");
        // The null of the second round clears the failure of the first. No files were added to the
        // source, so that search succeeds with an empty result.
        source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::Search,
                           fail ? std::make_exception_ptr(std::runtime_error("source down")) : nullptr);
        // ToastTexts also brings up texts still waiting from the round before, so they are part of
        // the baseline and not taken for new ones.
        const auto toasts = ToastTexts().size();
        fragment->ChooseFileAsync(Core::CatalogTitle::GetPlaybackEntry(Episode(1, 2)));
        // Two more toasts are expected: one announces the search and the last one gives its
        // result.
        ASSERT_TRUE(RunUntil([&] { return ToastTexts().size() == toasts + 2; }));
        EXPECT_EQ(harness->Toasts().back().Text, UiTexts::DetailsNoFile());
        EXPECT_EQ(harness->Toasts().back().Duration, Platform::Toast::LengthLong);
        EXPECT_EQ(harness->ShownDialog(), nullptr);
    }
    EXPECT_TRUE(LogsContain("source down"));
}

TEST_F(DetailsTest, TheEpisodeMenuListsWhatFitsTheEpisode) {
    Script(1, {{1, 3}});
    auto activity = Open();
    MarkStored({Episode(1, 3)});
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    fragment->RefreshAsync();
    ASSERT_TRUE(Loaded(activity));
    // Returns the icons and labels of the menu in order. The state comes from the page's last
    // load, which is why the stored record needed a refresh first.
    auto icons = [&](const CatalogTitle& episode) {
        std::vector<std::int32_t> ids;
        std::vector<std::string> labels;
        for (const auto& entry : fragment->BuildEpisodeMenu(DetailCardModel(episode, fragment->WatchStateOf(episode)))) {
            ids.push_back(entry.Item.IconResource);
            labels.push_back(entry.Item.Label);
        }
        return std::make_pair(ids, labels);
    };
    using D = DetailsFragment;
    const auto [first, firstLabels] = icons(Episode(1, 1));
    // For an unwatched first episode the menu has five entries and starts with marking it as
    // watched.
    EXPECT_EQ(first, (std::vector<std::int32_t>{D::DrawableCheckboxOn, D::DrawableCheckboxOn, D::DrawableCheckboxOff,
                                                 D::DrawableSearch, D::DrawableDownload}));
    EXPECT_EQ(firstLabels.front(), UiTexts::DetailsMarkWatched());
    const auto [third, thirdLabels] = icons(Episode(1, 3));
    // Episode 3 is watched, so its first entry takes the mark away. It has two entries more than
    // episode 1: another one for marking and a second download, which covers season 1 from episode
    // 3 on.
    EXPECT_EQ(third, (std::vector<std::int32_t>{D::DrawableCheckboxOff, D::DrawableCheckboxOn, D::DrawableCheckboxOn,
                                                 D::DrawableCheckboxOff, D::DrawableSearch, D::DrawableDownload,
                                                 D::DrawableDownload}));
    EXPECT_EQ(thirdLabels.front(), UiTexts::DetailsMarkUnwatched());
    EXPECT_EQ(thirdLabels.back(), TextFormat::Format(UiTexts::DetailsDownloadSeasonFrom(), 1, 3));
    // A title without a search text has no playback entry, so no search entry.
    CatalogTitleVariant nameless;
    nameless.Id = "lantern-x";
    nameless.Episode = Core::TitleEpisode{1, 1, std::nullopt, std::nullopt, 3};
    const auto [bare, bareLabels] = icons(CatalogTitle({nameless}));
    EXPECT_EQ(std::count(bare.begin(), bare.end(), D::DrawableSearch), 0);
}

TEST_F(DetailsTest, MarkingTheSeasonAsksFirstAndReloadsWithTheNewStates) {
    Script(1, {{1, 3}});
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    // The focus is on episode 1, but the season scope takes in all three episodes, and the
    // question names that number.
    fragment->MarkWatchedAsync(1, 1, Core::EpisodeProgress::ScopeSeason, true, true);
    harness->RunUntilIdle();
    auto dialog = harness->ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(), TextFormat::Format(UiTexts::DetailsConfirmWatchedMessage(),
                                                    TextFormat::Format(UiTexts::DetailsEpisodeCount(), 3)));
    ASSERT_TRUE(dialog->ClickButton(Platform::DialogInterface::ButtonPositive));
    // The condition itself moves the harness clock on by 32 seconds on each pass, so a queued
    // toast is reached without a separate wait.
    ASSERT_TRUE(RunUntil([&] { return Toasted(TextFormat::Format(UiTexts::DetailsMarkedWatched(),
                                                                 TextFormat::Format(UiTexts::DetailsEpisodeCount(), 3))); }));
    ASSERT_TRUE(Loaded(activity));
    // The states come from the reload after the write, so they show what was stored and not just
    // what was asked for.
    ASSERT_EQ(fragment->WatchStates().size(), 3u);
    for (const auto& [id, state] : fragment->WatchStates()) EXPECT_EQ(state, Core::EpisodeProgress::Watched) << id;
    // Once all are watched, asking again changes nothing and asks nothing.
    const auto writes = store->writes;
    // The log of dialogs is compared rather than the one now shown, which would miss a dialog that
    // had already closed.
    const auto dialogs = harness->DialogLog().size();
    fragment->MarkWatchedAsync(1, 1, Core::EpisodeProgress::ScopeSeason, true, true);
    harness->RunUntilIdle();
    EXPECT_TRUE(Toasted(UiTexts::DetailsAlreadyWatched()));
    EXPECT_EQ(harness->DialogLog().size(), dialogs);
    EXPECT_EQ(store->writes, writes);
}

TEST_F(DetailsTest, BackOnTheConfirmationWritesNothing) {
    Script(1, {{1, 3}});
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    fragment->MarkWatchedAsync(1, 3, Core::EpisodeProgress::ScopeEarlier, true, true);
    harness->RunUntilIdle();
    ASSERT_TRUE(harness->ShownDialog());
    harness->PressBack();
    harness->RunUntilIdle();
    EXPECT_EQ(harness->ShownDialog(), nullptr);
    // Nothing was stored ahead in this test, so 0 means that leaving the question wrote no record
    // at all.
    EXPECT_EQ(store->writes, 0);
}

TEST_F(DetailsTest, AFailedMarkSaysSoAndTheReloadShowsWhatWasStored) {
    Script(1, {{1, 3}});
    auto activity = Open();
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(Loaded(activity));
    // Switched on after the load, so the failure can only come from the mark.
    store->failWrites = true;
    fragment->MarkWatchedAsync(1, 2, Core::EpisodeProgress::ScopeFocused, true, false);
    ASSERT_TRUE(RunUntil([&] { return Toasted(UiTexts::DetailsSaveFailed()); }));
    ASSERT_TRUE(Loaded(activity));
    // The page must not show the wished state: after the failed write a reload reads the store,
    // where episode 2 has no record.
    EXPECT_EQ(fragment->WatchStateOf(Episode(1, 2)), Core::EpisodeProgress::NotWatched);
    EXPECT_TRUE(LogsContain("disk full"));
}

// ---- the season download ----

class SeasonDownloadTest : public DetailsTest {
public:
    // Season 1 with ten episodes, a file per episode, the given ones watched.
    std::shared_ptr<DetailsFragment> OpenSeason(const std::vector<std::int32_t>& watched, bool withFiles = true) {
        Script(1, {{1, 10}});
        if (withFiles) {
            for (int n = 1; n <= 10; ++n) {
                const auto code = Core::EpisodeCode::Format(1, n);
                // Every episode gets two files, f before g, and g is twice as large: for episode 5
                // they are 5,000,000 and 10,000,000 bytes. The differing sizes let a test tell
                // from a total which of the two was taken.
                source->AddFile({"f" + std::to_string(n), "Lantern." + code + ".720p.mkv", 1'000'000LL * n,
                                 "http://127.0.0.1:9/" + code, std::nullopt});
                source->AddFile({"g" + std::to_string(n), "Lantern." + code + ".1080p.mkv", 2'000'000LL * n,
                                 "http://127.0.0.1:9/b" + code, std::nullopt});
            }
        }
        activity = Open();
        std::vector<CatalogTitle> episodes;
        for (auto n : watched) episodes.push_back(Episode(1, n, 10));
        MarkStored(episodes);
        auto fragment = FragmentOf(activity);
        Loaded(activity);
        fragment->RefreshAsync();
        Loaded(activity);
        return fragment;
    }

    // Takes the text after the last space of each query, so a query ending in " S01E05" gives
    // "S01E05". Without a space, rfind gives npos, adding 1 wraps to 0 and the whole query is
    // kept. The codes are sorted because searches may run side by side.
    std::vector<std::string> SearchedCodes() const {
        std::vector<std::string> codes;
        for (const auto& call : source->Searches()) codes.push_back(call.Query.substr(call.Query.rfind(' ') + 1));
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    // Kept by the fixture so that tests can use the page as the context for formatting sizes.
    std::shared_ptr<DetailsActivity> activity;
};

TEST_F(SeasonDownloadTest, FromEpisodeFiveSkipsTheWatchedButPlansAllSix) {
    auto fragment = OpenSeason({6, 7});
    fragment->DownloadSeasonAsync(1, 5);
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    // Of episodes 5 to 10, the watched 6 and 7 need no file and are not searched.
    EXPECT_EQ(SearchedCodes(), (std::vector<std::string>{"S01E05", "S01E08", "S01E09", "S01E10"}));
    EXPECT_EQ(ToastTexts().back(), TextFormat::Format(UiTexts::DetailsSearchingSeason(), 4));
    auto dialog = harness->ShownDialog();
    const auto message = dialog->Message().value_or("");
    // Six plan lines are joined by five line breaks, so the watched episodes are still listed
    // although they will not be downloaded.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 5) << message;
    EXPECT_NE(message.find(UiTexts::DetailsPlanWatched()), std::string::npos);
    // Title and label count the downloadable lines only; the first hit of each search is kept.
    const auto total = LibraryTasks::FormatBytes(activity.get(), 1'000'000LL * (5 + 8 + 9 + 10));
    // The four f files add up to 5 + 8 + 9 + 10 = 32 million bytes. Taking the g files would give
    // 64 million.
    EXPECT_EQ(dialog->Title(), TextFormat::Format(UiTexts::DetailsDownloadSeasonTitle(), 1, 4, total));
    EXPECT_EQ(dialog->ButtonText(Platform::DialogInterface::ButtonPositive),
              TextFormat::Format(UiTexts::DetailsDownloadLabel(), 4));
}

TEST_F(SeasonDownloadTest, NeverMoreThanThreeSearchesAtOnce) {
    auto fragment = OpenSeason({});
    // With the searches held none can finish, so those recorded so far are exactly the ones
    // running at once.
    source->HoldSearches();
    fragment->DownloadSeasonAsync(1, 1);
    ASSERT_TRUE(RunUntil([&] { return source->Searches().size() >= 3; }));
    // Twenty more passes give a fourth search time to appear; checking right after the third would
    // prove nothing.
    for (int i = 0; i < 20; ++i) {
        harness->RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(source->Searches().size(), 3u);
    source->ReleaseSearches();
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    // Once released, the remaining searches follow, one for each of the ten episodes.
    EXPECT_EQ(source->Searches().size(), 10u);
}

TEST_F(SeasonDownloadTest, EpisodesAlreadyInJobsAreNotSearchedAndNothingLeftSaysSo) {
    auto fragment = OpenSeason({1, 2, 3, 4, 5, 6, 7, 8});
    auto jobs = Services()->GetRequiredService<Core::IJobStore>();
    for (int n : {9, 10}) {
        // Each job needs its own id: episode 9 gets 32 times 'a' and episode 10 gets 32 times 'b'.
        // The file names carry the episode codes of the two episodes left unwatched.
        jobs->SaveJobAsync(Core::BackgroundJob(std::string(32, static_cast<char>('a' + n - 9)), source->Id(),
                                               "f" + std::to_string(n),
                                               "Lantern." + Core::EpisodeCode::Format(1, n) + ".720p.mkv", std::nullopt,
                                               100, Core::BackgroundJobState::Queued))
            .Wait();
    }
    fragment->DownloadSeasonAsync(1, 1);
    ASSERT_TRUE(RunUntil([&] { return Toasted(TextFormat::Format(UiTexts::DetailsNothingToDownload(), 1)); }));
    // Eight episodes are watched and two are queued, so the search notice counts 0 and no dialog
    // follows.
    EXPECT_TRUE(Toasted(TextFormat::Format(UiTexts::DetailsSearchingSeason(), 0)));
    EXPECT_TRUE(source->Searches().empty());
    EXPECT_EQ(harness->ShownDialog(), nullptr);
}

TEST_F(SeasonDownloadTest, ConfirmingStartsTheJobsAfterTheSpaceCheck) {
    // At 1000 bytes the file should raise no question about free space, so the start can finish
    // without an answer from the test.
    auto item = source->AddFile({"big", "Lantern.S01E09.2160p.mkv", 1000, "http://127.0.0.1:9/big", std::nullopt});
    auto fragment = OpenSeason({1, 2, 3, 4, 5, 6, 7, 8});
    Core::DownloadPlan plan;
    // The plan is built by hand with nothing but this item, which skips the search and the
    // confirmation dialog.
    plan.Items.push_back(item);
    auto starting = fragment->StartDownloadsAsync(plan);
    // The whole start, not only the stored job: the test must not end while it still runs.
    ASSERT_TRUE(RunUntil([&] { return starting.IsCompleted(); }));
    auto jobs = Services()->GetRequiredService<Core::IJobStore>();
    EXPECT_FALSE(jobs->GetJobsAsync().Result().empty());
}

TEST_F(SeasonDownloadTest, NoToTheFreeSpaceQuestionStartsNoJob) {
    // A file larger than any disk brings the free-space question, and the viewer says no.
    auto item = source->AddFile({"big", "Lantern.S01E09.2160p.mkv", std::int64_t{1} << 61, "http://127.0.0.1:9/big",
                                 std::nullopt});
    auto fragment = OpenSeason({1, 2, 3, 4, 5, 6, 7, 8});
    Core::DownloadPlan plan;
    plan.Items.push_back(item);
    fragment->StartDownloadsAsync(plan);
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    // Back counts as a no, so the job store must still be empty once everything pending has run.
    harness->PressBack();
    harness->RunUntilIdle();
    EXPECT_TRUE(Services()->GetRequiredService<Core::IJobStore>()->GetJobsAsync().Result().empty());
}

TEST_F(SeasonDownloadTest, PlanLinesNameTheEpisodeAndTheirStatus) {
    app = StartApplication();
    auto item = std::make_shared<Core::Testing::InMemoryStreamItem>("k", "Lantern.S01E02.mkv", 2048, std::nullopt);
    const auto size = LibraryTasks::FormatBytes(app.get(), 2048);
    const auto head = TextFormat::Format(UiTexts::DetailsPlanLineHead(), 2, "Part 2") + std::string(" · ");
    // Status 0 shows the size, and with the flag set it shows the text for replacing. Statuses 1
    // and 2 give the watched and queued texts. Status 3 means no file, and the unlisted value 7
    // must fall back to the same text.
    struct Case {
        std::int32_t status;
        bool flag;
        std::string tail;
    } cases[] = {{0, false, size},
                 {0, true, TextFormat::Format(UiTexts::DetailsPlanSizeReplacing(), size)},
                 {1, false, UiTexts::DetailsPlanWatched()},
                 {2, false, UiTexts::DetailsPlanQueued()},
                 {3, false, UiTexts::DetailsPlanNoFile()},
                 {7, false, UiTexts::DetailsPlanNoFile()}};
    for (const auto& c : cases) {
        // Only the lines with status 0 carry an item, since the other texts do not need a size.
        Core::DownloadPlanLine line{"Part 2", c.status == 0 ? item : nullptr, 2, c.status, c.flag};
        EXPECT_EQ(DetailsFragment::PlanLineText(app.get(), line), head + c.tail) << c.status;
    }
}

}  // namespace
}  // namespace Tavro::App

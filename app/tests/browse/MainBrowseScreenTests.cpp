/*
 * Runs the main browse screen on the host harness and checks its rows, clicks, start checks, back
 * handling and launch flags. OpenBrowse starts the application, puts a counting fake in place of
 * the start gate, stores a crash report and only then starts the activity, so the start checks
 * meet both. Rows load asynchronously, so tests wait until the actions row is last before they
 * read the rows adapter. The second fixture registers a scripted metadata provider ahead of the
 * application start, which lets tests fail single lists or answer for one region. Started intents,
 * toasts and dialogs are read back from the harness.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/browse/MainBrowseActivity.h"
#include "app/browse/MainBrowseFragment.h"
#include "app/details/DetailsActivity.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "app/host/GlobalErrorHandler.h"
#include "core/diagnostics/CrashReport.h"
#include "core/settingobjects/BrowseContentSetting.h"
#include "core/testing/FakeMetadataProvider.h"
#include "app/host/LauncherGates.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/host/HostFixture.h"
#include "app/uikit/CardObjects.h"
#include "core/settingobjects/MainRowKeys.h"
#include "platform/app/Intent.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using namespace std::chrono_literals;
using Platform::Intent;

// Base fixture for the tests on the demo catalogue. The fake gate captures this fixture, so
// gateTakesOver is read when the gate runs and has to be set before OpenBrowse.
class MainBrowseTest : public TestSupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The start checks are reset through a static call, not through a fragment. Without it a
        // test could inherit the checks already made by an earlier one, and the expected single
        // gate call would depend on the test order.
        MainBrowseFragment::ResetStartChecksForTesting();
    }

    // Order matters here: the application must exist before the crash store can be built from it,
    // and both the gate and the stored report must be in place before the activity starts. The
    // final idle run lets the start checks finish, but it doesn't promise that the rows are
    // complete; tests that read rows call WaitForRows as well.
    std::shared_ptr<MainBrowseActivity> OpenBrowse() {
        StartApplication();
        // Starts from the current set of gates and replaces one entry, so the other gates keep
        // their behaviour.
        auto gates = LauncherGates::Current();
        gates.RefreshStartGate = [this](LauncherGates::ActivityPtr) {
            ++gateCalls;
            return Core::Task<>::FromResult(gateTakesOver);
        };
        LauncherGates::SetCurrent(gates);
        // A crash of an earlier run waits to be offered.
        CrashStore()->Write(Core::CrashReport::Create(std::runtime_error("earlier crash"), "0.1.0",
                                                      std::chrono::system_clock::now()));
        Intent intent(Intent::ActionMain);
        intent.SetComponent(MainBrowseActivity::ClassName);
        auto activity = harness->StartActivity<MainBrowseActivity>(intent);
        harness->RunUntilIdle();
        return activity;
    }

    // Gives null when the container holds no fragment or one of another type, as the cast is a
    // dynamic one.
    std::shared_ptr<MainBrowseFragment> Fragment(MainBrowseActivity& activity) {
        return std::dynamic_pointer_cast<MainBrowseFragment>(
            activity.GetSupportFragmentManager().FindFragmentById(MainBrowseActivity::FragmentContainerId()));
    }

    // Runs the loop until the rows run has appended its actions row (the stores answer on the pool).
    bool WaitForRows(const MainBrowseFragment& fragment) {
        // The limit is real time on the steady clock, not harness time, since the work waited for
        // runs on other threads. The one millisecond sleep between rounds gives those threads a
        // chance to answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            harness->RunUntilIdle();
            const auto ids = HeaderIds(fragment);
            // The actions row is appended last, so seeing it at the end means the run is through.
            // An empty adapter means the run hasn't added anything yet.
            if (!ids.empty() && ids.back() == MainRowHeaderId::Actions) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Gives one id per adapter row, in adapter order. A row that isn't a list row or has no header
    // yields -1 instead of being skipped, so an index into the result is also a position in the
    // adapter; the region and selection tests depend on that.
    static std::vector<std::int64_t> HeaderIds(const MainBrowseFragment& fragment) {
        std::vector<std::int64_t> ids;
        const auto& rows = fragment.RowsAdapter();
        for (int i = 0; i < rows->Size(); ++i) {
            auto row = std::dynamic_pointer_cast<Platform::ListRow>(rows->Get(i));
            ids.push_back(row && row->GetHeaderItem() ? row->GetHeaderItem()->GetId() : -1);
        }
        return ids;
    }

    // Counts the calls of the fake start gate; one opening of the screen is expected to make
    // exactly one.
    int gateCalls = 0;
    std::shared_ptr<Core::CrashReportStore> CrashStore() {
        return GlobalErrorHandler::CreateCrashStore(harness->GetPlatform().GetApplication());
    }
    // The offer was made: the stored report is gone (it is offered once).
    bool CrashOffered() { return !CrashStore()->ReadPending(); }
    // The answer of the fake start gate: true means that the gate takes over the start, in which
    // case no crash offer may follow.
    bool gateTakesOver = false;
};

TEST_F(MainBrowseTest, DemoCatalogueRowsShowWithTheActionsRowLast) {
    auto activity = OpenBrowse();
    ASSERT_TRUE(activity);
    auto fragment = Fragment(*activity);
    ASSERT_TRUE(fragment);
    ASSERT_TRUE(WaitForRows(*fragment));
    const auto ids = HeaderIds(*fragment);
    // With at least two rows, the first and the last id checked below belong to different rows.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids.front(), MainRowHeaderId::CatalogueA);
    EXPECT_EQ(ids.back(), MainRowHeaderId::Actions);
    // Without a region chosen the region row is left out (it would repeat another row).
    EXPECT_EQ(std::count(ids.begin(), ids.end(), MainRowHeaderId::CatalogueLanguage), 0);
    // The gate let the start go on, so the crash offer follows: the report has left the store and
    // a dialog is showing.
    EXPECT_EQ(gateCalls, 1);
    EXPECT_TRUE(CrashOffered());
    EXPECT_TRUE(harness->ShownDialog());
}

TEST_F(MainBrowseTest, AFilmCardOpensTheStreamSearchAndASeriesCardItsDetailsPage) {
    auto activity = OpenBrowse();
    auto fragment = Fragment(*activity);
    ASSERT_TRUE(WaitForRows(*fragment));
    // The first film card and the first series card of the rows.
    std::shared_ptr<Platform::Object> film, series;
    // Walks all rows and keeps the first card of each kind, so the test doesn't depend on which
    // row holds a film or a series.
    for (int r = 0; r < fragment->RowsAdapter()->Size(); ++r) {
        auto row = std::dynamic_pointer_cast<Platform::ListRow>(fragment->RowsAdapter()->Get(r));
        if (!row) continue;
        for (int i = 0; i < row->GetAdapter()->Size(); ++i) {
            auto card = row->GetAdapter()->Get(i);
            // Rows may also hold other kinds of cards. The exact type check is what makes the
            // static casts to TitleCardObject here and in the loop below valid.
            if (!IsExactly<TitleCardObject>(card)) continue;
            const bool isSeries =
                static_cast<const TitleCardObject&>(*card).Model().Title().Id().starts_with(Core::CatalogueIdPrefix);
            // A title id that starts with the catalogue prefix counts as a series, any other as a
            // film. The reference picks the variable to fill, and a filled one is left alone, so
            // the first match wins.
            auto& slot = isSeries ? series : film;
            if (!slot) slot = card;
        }
    }
    ASSERT_TRUE(film);
    ASSERT_TRUE(series);
    struct Case {
        std::shared_ptr<Platform::Object> card;
        std::string component, extraKey;
    } cases[] = {// The series first: the stream search goes on to the start gate, which ends this screen.
                 {series, DetailsActivity::ClassName, DetailsActivity::DetailsTitleIdExtra},
                 // The title's id, not its name: the player stores it with the viewing history.
                 {film, StreamSearchActivity::ClassName, StreamSearchActivity::ExtraTitleText}};
    for (const auto& c : cases) {
        const auto& title = static_cast<const TitleCardObject&>(*c.card).Model().Title();
        SCOPED_TRACE(title.Id());
        // The number of intents so far is the index of the next one. If the list holds 3 intents
        // before the click, started[3] is the screen the click opened, whatever is started after
        // it.
        const auto before = harness->StartedIntents().size();
        fragment->OnItemClicked(c.card);
        harness->RunUntilIdle();
        // The first screen the click opened (the search itself may go on to the start gate here,
        // as this test's application has no session).
        const auto& started = harness->StartedIntents();
        ASSERT_GT(started.size(), before);
        const auto& opened = started[before].Request;
        EXPECT_EQ(opened.GetComponent(), c.component);
        EXPECT_EQ(opened.GetStringExtra(c.extraKey), title.Id());
    }
}

// A search opened from the affordance carries neither a query nor a title, unlike one opened from
// a film card, which passes the title id.
TEST_F(MainBrowseTest, TheSearchAffordanceOpensAnEmptyStreamSearch) {
    auto activity = OpenBrowse();
    Fragment(*activity)->OnSearchClick();
    harness->RunUntilIdle();
    const auto& last = harness->StartedIntents().back().Request;
    EXPECT_EQ(last.GetComponent(), StreamSearchActivity::ClassName);
    EXPECT_FALSE(last.GetStringExtra(StreamSearchActivity::ExtraQuery));
    EXPECT_FALSE(last.GetStringExtra(StreamSearchActivity::ExtraTitleText));
}

TEST_F(MainBrowseTest, AStartGateThatTakesOverMeansNoCrashOffer) {
    // Has to precede OpenBrowse, because the gate is asked while the screen starts.
    gateTakesOver = true;
    auto activity = OpenBrowse();
    EXPECT_EQ(gateCalls, 1);
    // The report is still in the store, so it remains available for a later start.
    EXPECT_FALSE(CrashOffered());
}

// The second press closes the screen only if it comes less than 2000 ms after the press that
// showed the toast. At 1999 ms it closes after one toast; at exactly 2000 ms it counts as a new
// first press and shows a second toast. With gaps of 2500 and 500 ms, the second press is too late
// and shows the toast again, and the third falls within the new window and closes.
TEST_F(MainBrowseTest, BackIsATwoPressExit) {
    struct Case {
        std::vector<std::chrono::milliseconds> gaps;  // before each press after the first
        std::size_t toasts;
        bool closed;
    };
    const std::vector<Case> cases = {
        {{1999ms}, 1, true},
        {{2000ms}, 2, false},
        {{2500ms, 500ms}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gaps.front().count());
        // Each case gets a new start, as the one before may have closed its screen and left its
        // own toasts behind.
        Restart();
        auto activity = OpenBrowse();
        // Toasts shown while the screen was opening lie below this index and aren't counted.
        const auto toastsBefore = harness->Toasts().size();
        activity->OnBackPressed();
        for (auto gap : c.gaps) {
            // The gap passes on the harness clock, so the limit can be tested to the millisecond
            // without real waiting.
            harness->Advance(gap);
            activity->OnBackPressed();
        }
        harness->RunUntilIdle();
        std::size_t backToasts = 0;
        for (std::size_t i = toastsBefore; i < harness->Toasts().size(); ++i) {
            // Compares the text, so other toasts shown in the meantime don't change the count.
            if (harness->Toasts()[i].Text == Resources::UiTexts::BrowseBackAgain()) ++backToasts;
        }
        EXPECT_EQ(backToasts, c.toasts);
        // The idle run may already have taken a finishing activity on to destroyed, so either
        // state counts as closed.
        EXPECT_EQ(activity->IsFinishing() || activity->IsDestroyed(), c.closed);
    }
}

TEST_F(MainBrowseTest, StartSetsTheFlagsAndTheTextExtra) {
    auto activity = OpenBrowse();
    struct Case {
        bool clearTask;
        std::optional<std::string> text;
        int flags;
        std::optional<std::string> extra;
    };
    const int newTask = Intent::FlagActivityNewTask | Intent::FlagActivityClearTask;
    const int toTop = Intent::FlagActivityClearTop | Intent::FlagActivitySingleTop;
    // Clearing the task and returning to an existing screen use separate pairs of flags. An empty
    // text is handled like a missing one: both leave the extra out, and only "x" is passed on.
    const std::vector<Case> cases = {
        {true, std::nullopt, newTask, std::nullopt}, {true, "", newTask, std::nullopt}, {true, "x", newTask, "x"},
        {false, std::nullopt, toTop, std::nullopt},  {false, "", toTop, std::nullopt},  {false, "x", toTop, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.clearTask) + " " + c.text.value_or("none"));
        const auto before = harness->StartedIntents().size();
        MainBrowseActivity::Start(activity.get(), c.clearTask, c.text);
        ASSERT_GT(harness->StartedIntents().size(), before);
        const auto& request = harness->StartedIntents()[before].Request;
        // The mask covers both pairs, so a flag from the wrong pair fails the check, while flags
        // outside the two pairs are ignored.
        EXPECT_EQ(request.GetFlags() & (newTask | toTop), c.flags);
        EXPECT_EQ(request.GetStringExtra(MainBrowseActivity::ExtraText), c.extra);
        harness->RunUntilIdle();
        // Start may have replaced the activity, above all when the task is cleared. The next case
        // must start from the one now on top, not from a screen that may be gone.
        activity = harness->TopActivity<MainBrowseActivity>();
        ASSERT_TRUE(activity);
    }
    // A missing context is refused with an exception before any intent can be started.
    EXPECT_THROW(MainBrowseActivity::Start(nullptr, true), Core::ArgumentNullException);
}

// The rows over a scripted provider: every catalogue list serves one title of its own.
class MainBrowseRowsTest : public MainBrowseTest {
protected:
    using List = Core::Testing::FakeMetadataProvider::List;
    // The fixture keeps the same object that is registered with the application, so lists and
    // failures set during a test reach the running screen at its next load.
    std::shared_ptr<Core::Testing::FakeMetadataProvider> metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();

    void SetUp() override {
        MainBrowseTest::SetUp();
        int n = 0;
        for (auto list : {List::Featured0, List::Featured1, List::SecondFeatured, List::RowList1, List::RowList2,
                          List::RowList3, List::RowList4, List::RowList5, List::RowList6}) {
            // Each list gets one title with its own number, from movie:1 for Featured0 to movie:9
            // for RowList6, so no two rows share a title.
            metadata->SetList(list, {Title("movie:" + std::to_string(++n))});
        }
        // The same list answers differently for the region: without one it gives movie:3, with
        // "cz" it gives movie:regional. That shows which request filled a row.
        metadata->SetList(List::SecondFeatured, {Title("movie:regional")}, "cz");
        // Only stored here; OpenBrowse starts the application later, and the registration has to
        // be known by then.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IMetadataProvider>(metadata);
        };
    }

    // Builds a title from a single variant; the name is derived from the id, so both are unique
    // per list.
    static Core::CatalogTitle Title(const std::string& id) {
        Core::CatalogTitleVariant variant;
        variant.Id = id;
        variant.Name = "Title " + id;
        return Core::CatalogTitle({variant});
    }

    // Rebuilds the rows and waits for the new run's actions row.
    bool Reload(MainBrowseFragment& fragment) {
        // The run isn't waited on directly. WaitForRows drives the loop that the run needs and
        // watches the adapter instead.
        auto run = fragment.LoadRowsAsync();
        return WaitForRows(fragment);
    }

    static std::size_t Count(const std::vector<std::int64_t>& ids, std::int64_t id) {
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }
};

TEST_F(MainBrowseRowsTest, AFailingListLeavesOutOnlyItsRows) {
    using Id = MainRowHeaderId;
    // The nine rows expected when nothing fails. The region row isn't listed because no region is
    // chosen, and the actions row is checked on its own below.
    const std::vector<std::int64_t> all = {Id::CatalogueA, Id::CatalogueB, Id::CatalogueC, Id::CatalogueE, Id::CatalogueF,
                                           Id::CatalogueG, Id::CatalogueH, Id::CatalogueI, Id::CatalogueJ};
    struct Case {
        std::string operation;
        std::vector<std::int64_t> missing;
        std::vector<std::string_view> keys;
    };
    // The case without an operation is the baseline. GetFeaturedListAsync serves two rows, so its
    // failure takes out both CatalogueA and CatalogueB; each of the other operations feeds one
    // row. When GetRowList2Async fails, CatalogueF must be found 0 times and the eight other rows
    // once each.
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"GetRowList2Async", {Id::CatalogueF}, {Core::MainRowKeys::CatalogueF}},
        {"GetFeaturedListAsync", {Id::CatalogueA, Id::CatalogueB}, {Core::MainRowKeys::CatalogueA, Core::MainRowKeys::CatalogueB}},
        {"GetRowList6Async", {Id::CatalogueJ}, {Core::MainRowKeys::CatalogueJ}},
    };
    auto activity = OpenBrowse();
    auto fragment = Fragment(*activity);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // Without this, a message from an earlier case could satisfy the log check of this one.
        logs->Clear();
        if (!c.operation.empty()) metadata->SetFailure(c.operation, std::make_exception_ptr(std::runtime_error("offline")));
        ASSERT_TRUE(Reload(*fragment));
        const auto ids = HeaderIds(*fragment);
        for (auto id : all) {
            const bool missing = std::find(c.missing.begin(), c.missing.end(), id) != c.missing.end();
            // Counts instead of only searching, so a row shown twice fails as well.
            EXPECT_EQ(Count(ids, id), missing ? 0u : 1u) << "row " << id;
        }
        EXPECT_EQ(ids.back(), Id::Actions) << "the settings stay reachable";
        for (auto key : c.keys) EXPECT_TRUE(LogsContain("The row " + std::string(key) + " was left out")) << key;
        // Clears the failure again; otherwise the next case would run with two failing operations.
        if (!c.operation.empty()) metadata->SetFailure(c.operation, nullptr);
    }
}

TEST_F(MainBrowseRowsTest, TheRegionRowNeedsARegion) {
    auto activity = OpenBrowse();
    auto fragment = Fragment(*activity);
    ASSERT_TRUE(WaitForRows(*fragment));
    EXPECT_EQ(Count(HeaderIds(*fragment), MainRowHeaderId::CatalogueLanguage), 0u);

    auto settings = Services()->GetRequiredService<Core::IAppSettings>();
    // Writes the region through the application's own settings service and waits until it is
    // stored, so the reload that follows reads it.
    Core::BrowseContentSetting(settings).SetAsync("cz").Wait();
    ASSERT_TRUE(Reload(*fragment));
    const auto ids = HeaderIds(*fragment);
    ASSERT_EQ(Count(ids, MainRowHeaderId::CatalogueLanguage), 1u);
    // HeaderIds has one entry per adapter row, so this offset can be used as the row's position.
    // The assertion above guarantees that the id is found.
    const auto at = std::find(ids.begin(), ids.end(), MainRowHeaderId::CatalogueLanguage) - ids.begin();
    auto row = std::dynamic_pointer_cast<Platform::ListRow>(fragment->RowsAdapter()->Get(static_cast<int>(at)));
    ASSERT_TRUE(row);
    // The regional title proves that the list was requested for "cz"; a request without the region
    // would have given movie:3.
    const auto& card = static_cast<const TitleCardObject&>(*row->GetAdapter()->Get(0));
    EXPECT_EQ(card.Model().Title().Id(), "movie:regional");
    EXPECT_NE(row->GetHeaderItem()->GetName().find(*MainBrowseFragment::LanguageLabel("cz")), std::string::npos);
}

TEST_F(MainBrowseRowsTest, OverlappingRunsShowEveryRowOnce) {
    auto activity = OpenBrowse();
    auto fragment = Fragment(*activity);
    ASSERT_TRUE(WaitForRows(*fragment));
    // The rows of one undisturbed run. The comparison at the end covers order and count, so a
    // doubled, missing or displaced row is noticed.
    const auto once = HeaderIds(*fragment);
    // The three runs start without the loop running in between, so they overlap. All tasks are
    // held until the test ends.
    auto first = fragment->LoadRowsAsync();
    auto second = fragment->LoadRowsAsync();
    auto third = fragment->LoadRowsAsync();
    ASSERT_TRUE(WaitForRows(*fragment));
    // Let any superseded run finish its remaining steps: it must add nothing.
    for (int i = 0; i < 50; ++i) {
        // Fifty rounds with a pause of 2 ms give background work at least 100 ms to come back to
        // the loop.
        harness->RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(HeaderIds(*fragment), once);
}

TEST_F(MainBrowseRowsTest, SelectionComesBackToItsRowOrTheNearestOne) {
    auto activity = OpenBrowse();
    auto fragment = Fragment(*activity);
    ASSERT_TRUE(WaitForRows(*fragment));
    const auto ids = HeaderIds(*fragment);
    // For an id that isn't present this gives the number of rows, which is no valid position; it
    // is only used for a row that the scripted provider fills.
    const auto indexOf = [&](std::int64_t id) {
        return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };
    // The highest valid card index of a row, read from the adapter so the expectation follows the
    // row's real size.
    const auto lastCard = [&](int row) {
        return std::dynamic_pointer_cast<Platform::ListRow>(fragment->RowsAdapter()->Get(row))->GetAdapter()->Size() - 1;
    };
    struct Case {
        const char* name;
        RowLocation location;
        int row;
        int card;
    };
    const int rowF = indexOf(MainRowHeaderId::CatalogueF);
    const int lastRow = static_cast<int>(ids.size()) - 1;
    // A location holds a header id, a row index and a card index. The header wins if its row
    // exists: row index 0 is ignored in the first case and card 40 is cut to the last card. If the
    // header is gone, the row index is used, 2 as it is and 500 cut to the last row, and the card
    // falls back to 0, since card 3 belonged to another row.
    const std::vector<Case> cases = {
        {"same header, card index cut to the row", {MainRowHeaderId::CatalogueF, 0, 40}, rowF, lastCard(rowF)},
        {"header gone, row index kept, first card", {MainRowHeaderId::History, 2, 3}, 2, 0},
        {"header gone, row index clamped", {MainRowHeaderId::History, 500, 3}, lastRow, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fragment->RestoreSelection(c.location);
        harness->RunUntilIdle();
        EXPECT_EQ(fragment->GetSelectedPosition(), c.row);
        const auto captured = fragment->CaptureSelection();
        ASSERT_TRUE(captured);
        EXPECT_EQ(captured->RowIndex, c.row);
        // The captured header is that of the row actually selected, not the one asked for, so a
        // later restore starts from a row that exists.
        EXPECT_EQ(captured->HeaderId, ids[static_cast<std::size_t>(c.row)]);
        EXPECT_EQ(captured->ItemIndex, c.card);
    }
}

// The lookup respects case: "cs" gets its name while "CS" comes back unchanged, as does an unknown
// code. An empty code stays an empty string and a missing one stays missing, so callers can tell
// the two apart. The method is static, so no host is needed.
TEST(MainBrowseLanguageLabel, KnownCodesAreNamedOthersPassUnchanged) {
    EXPECT_EQ(MainBrowseFragment::LanguageLabel("cs"), Resources::UiTexts::BrowseLanguageCs());
    EXPECT_EQ(MainBrowseFragment::LanguageLabel("CS"), std::optional<std::string>("CS"));
    EXPECT_EQ(MainBrowseFragment::LanguageLabel("xx"), std::optional<std::string>("xx"));
    EXPECT_EQ(MainBrowseFragment::LanguageLabel(""), std::optional<std::string>(""));
    EXPECT_EQ(MainBrowseFragment::LanguageLabel(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace Tavro::App

/*
 * Runs the stream search screen from its start intent to playback, including the empty, failed and
 * filtered cases. A test fills the in-memory source, starts the application with a finished
 * start-up task, opens the activity and reaches its fragment through the fragment container.
 * Searches complete asynchronously, so checks on results wait in a loop that pumps the main
 * thread. What leaves the screen is read back from the harness as started intents and toasts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/catalogue/RowsPageActivity.h"
#include "app/player/PlayerActivity.h"
#include "app/streamsearch/NavigationStrip.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/streamsearch/StreamSearchFragment.h"
#include "app/tests/host/HostFixture.h"
#include "core/testing/InMemoryStreamItem.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "platform/view/ViewGroup.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;

class StreamSearchScreenTest : public TestSupport::HostFixture {
protected:
    std::shared_ptr<MainApplication> app;

    // Files go in before the application starts, and a count of 0 adds none. Sizes grow by 50 MB
    // per file, so file 39 has 2,950,000,000 bytes, more than a 32-bit int can hold, hence the LL
    // suffixes. The start-up task is set to success last; a test that wants a failure overrides it
    // after this call.
    void StartWithFiles(int count) {
        for (int i = 0; i < count; ++i) {
            source->AddFile({"key-" + std::to_string(i), "Dune " + std::to_string(i) + ".2021.1080p.mkv",
                             1'000'000'000LL + i * 50'000'000LL, "http://127.0.0.1/f" + std::to_string(i), std::nullopt});
        }
        app = StartApplication();
        MainApplication::SetStartupTask(Core::Task<>::FromResult(true));
    }

    // An absent query or title leaves its extra out altogether, which differs from passing an
    // empty text. The layout and the idle run let the fragment attach before the caller looks for
    // it.
    std::shared_ptr<StreamSearchActivity> Open(std::optional<std::string> query, std::optional<std::string> title = {}) {
        Platform::Intent intent(app.get(), StreamSearchActivity::ClassName);
        if (query) intent.PutExtra(StreamSearchActivity::ExtraQuery, *query);
        if (title) intent.PutExtra(StreamSearchActivity::ExtraTitleText, *title);
        auto activity = harness->StartActivity<StreamSearchActivity>(intent);
        harness->Layout();
        harness->RunUntilIdle();
        return activity;
    }

    // Gives null when the container is empty or holds a fragment of another type, so callers
    // assert on it first.
    std::shared_ptr<StreamSearchFragment> FragmentOf(const std::shared_ptr<StreamSearchActivity>& activity) {
        return std::dynamic_pointer_cast<StreamSearchFragment>(
            activity->GetSupportFragmentManager().FindFragmentById(StreamSearchActivity::FragmentContainerId()));
    }

    // Runs the main loop until the condition holds (the stores work on other threads meanwhile).
    bool RunUntil(const std::function<bool()>& condition) {
        // The limit is 20 seconds of real time. The condition is tested before the first pump, so
        // one that already holds costs no waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more round lets work posted by the last change finish, so that the views match the
        // state the condition saw.
        harness->RunUntilIdle();
        harness->Layout();
        return true;
    }

    // Returns copies in the order of starting, so the result stays usable when further activities
    // are started.
    std::vector<Platform::Intent> Started(const std::string& name) {
        std::vector<Platform::Intent> found;
        for (const auto& started : harness->StartedIntents()) {
            if (started.Request.GetComponent() == name) found.push_back(started.Request);
        }
        return found;
    }
};

// The last column is the number of extras expected. An alternative title equal to the query is
// left out, but the comparison is exact, so "Dune" beside "dune" is written and makes three. Empty
// and absent texts write nothing.
TEST_F(StreamSearchScreenTest, StartWritesOnlyTheTextsThatSay) {
    StartWithFiles(0);
    struct Case {
        std::optional<std::string> query, title, alternative;
        std::size_t extras;
    } cases[] = {{"dune", "t1", "dune", 2}, {"dune", "t1", "Dune", 3}, {"", "", "", 0}, {std::nullopt, std::nullopt, "x", 1}};
    for (const auto& c : cases) {
        StreamSearchActivity::Start(app.get(), c.query, c.title, c.alternative);
        const auto& last = harness->StartedIntents().back().Request;
        const auto* extras = last.GetExtras();
        // An intent without any extras may have no bundle at all, which counts as 0.
        EXPECT_EQ(extras ? extras->Size() : 0u, c.extras);
    }
    EXPECT_THROW(StreamSearchActivity::Start(nullptr, std::string("x")), Core::ArgumentNullException);
}

TEST_F(StreamSearchScreenTest, AnEmptyStartGivesAFragmentWithoutArguments) {
    StartWithFiles(1);
    auto activity = Open(std::nullopt);
    ASSERT_TRUE(activity);
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->GetArguments(), nullptr);
    EXPECT_FALSE(fragment->CurrentQuery());
}

// Of 40 files the first page brings 30, yet the header and the total show 40, because they come
// from the source's answer and not from the loaded cards.
TEST_F(StreamSearchScreenTest, TheFirstPageFillsTheRowWithTheSourceTotalAndAClickPlays) {
    StartWithFiles(40);
    auto activity = Open("dune", "Dune (2021)");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(fragment);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 1; }));
    auto row = std::dynamic_pointer_cast<Platform::ListRow>(fragment->RowsAdapter()->Get(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetHeaderItem()->GetId(), StreamSearchFragment::ResultsRowId);
    EXPECT_EQ(row->GetHeaderItem()->GetName(), StreamSearchFragment::ResultsHeaderText("dune", 40));
    EXPECT_EQ(fragment->TotalCount(), 40);
    EXPECT_EQ(fragment->ResultsAdapter()->Size(), 30);
    // The next page asks from where the first stopped, with what it knows.
    const auto next = fragment->NextPageRequest();
    EXPECT_EQ(next.Offset, fragment->NextOffset());
    EXPECT_EQ(next.KnownTotal, 40);
    EXPECT_EQ(next.KnownCount, 30);

    auto item = fragment->ResultsAdapter()->Get(0);
    // The cast is unchecked and relies on the results adapter holding card objects. The reference
    // points into the item's model, so item has to stay alive until playback has been started.
    const auto& card = *static_cast<const StreamItemCardObject&>(*item).Model();
    fragment->PlayItem(*activity, card, false);
    auto played = Started(PlayerActivity::ClassName);
    ASSERT_EQ(played.size(), 1u);
    // The fallback of 0 differs from the expected 2, so a missing extra fails here.
    EXPECT_EQ(played[0].GetIntExtra(PlayerExtras::StartKind, 0), 2);
    EXPECT_EQ(played[0].GetStringExtra(PlayerExtras::TitleId), std::optional<std::string>("Dune (2021)"));
    EXPECT_FALSE(played[0].GetBooleanExtra(PlayerExtras::SkipResume, false));
}

// The strip must appear without any results, so its visibility is the signal to wait for; the row
// list then has to be empty.
TEST_F(StreamSearchScreenTest, NothingFoundShowsTheStatusAndTheStrip) {
    StartWithFiles(0);
    auto activity = Open("nothing here");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(fragment);
    ASSERT_TRUE(activity->Strip());
    ASSERT_TRUE(RunUntil([&] { return activity->Strip()->Root()->GetVisibility() == Platform::View::Visible; }));
    EXPECT_EQ(fragment->RowsAdapter()->Size(), 0);
}

TEST_F(StreamSearchScreenTest, AFailedStartUpSendsTheLauncherInAClearedTask) {
    StartWithFiles(1);
    // Replaces the success set by StartWithFiles, and has to come before Open, since the screen
    // looks at the start-up result when it opens.
    MainApplication::SetStartupTask(Core::Task<>::FromResult(false));
    Open("dune");
    RunUntil([&] { return !Started(LauncherActivity::ClassName).empty(); });
    auto launchers = Started(LauncherActivity::ClassName);
    ASSERT_FALSE(launchers.empty());
    // These are the platform's new-task flag, 0x10000000, and clear-task flag, 0x8000, combined.
    EXPECT_EQ(launchers.back().GetFlags(), 0x10008000);
}

TEST_F(StreamSearchScreenTest, AnHttpFailureShowsItsPrefix) {
    StartWithFiles(1);
    // Makes the search itself fail; the toast has to join the HTTP prefix and the exception's own
    // message.
    source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::Search,
                       std::make_exception_ptr(Core::HttpRequestException("offline")));
    Open("dune");
    ASSERT_TRUE(RunUntil([&] { return !harness->Toasts().empty(); }));
    EXPECT_EQ(harness->Toasts().back().Text, UiTexts::SearchHttpFailurePrefix() + "offline");
}

// The files are loaded as 720p, 2160p, 1080p. The minimum drops the first, and the ascending sort
// then puts 1080p ahead of 2160p, so both settings must take effect for the checks to pass.
TEST_F(StreamSearchScreenTest, FilterAndSortFromTheFragmentRebuildTheRow) {
    source->AddFile({"k720", "Dune.2021.720p.mkv", 700'000'000, "http://127.0.0.1/a", std::nullopt});
    source->AddFile({"k2160", "Dune.2021.2160p.HEVC.mkv", 9'000'000'000, "http://127.0.0.1/b", std::nullopt});
    source->AddFile({"k1080", "Dune.2021.1080p.x264.mkv", 3'000'000'000, "http://127.0.0.1/c", std::nullopt});
    StartWithFiles(0);
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(fragment);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == 3; }));
    fragment->MutableFilters().MinimumResolutionFilter = "1080p";
    fragment->MutableFilters().SortOrder = StreamSortOrder::LowestResolutionFirst;
    fragment->ApplyFilters("ok");
    ASSERT_EQ(fragment->ResultsAdapter()->Size(), 2);
    // The adapter is fetched again after ApplyFilters instead of being kept from before, as the
    // row is rebuilt.
    auto first = fragment->ResultsAdapter()->Get(0);
    EXPECT_EQ(static_cast<const StreamItemCardObject&>(*first).Model()->Name(), "Dune.2021.1080p.x264.mkv");
    EXPECT_EQ(fragment->StripActive(), (std::array<bool, 5>{false, true, false, false, true}));
}

}  // namespace
}  // namespace Tavro::App

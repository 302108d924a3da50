/*
 * Tests the marks that media cards take from the search log, and the action that removes an entry
 * from it. MarkLookupTest fills a recording log with three entries, and the lookup factories query
 * that log once and return a function from title or key to mark. In these tests a search without
 * results gives 1 when recent and 2 when older, while a search with results or an unknown key
 * gives 0. TitleActionTest builds on the same log and checks the order of removal, toast and
 * refresh, and how failures and cancellation end the task.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/tests/uikit/CardTestSupport.h"
#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/MediaCardFactory.h"
#include "app/uikit/TitleActions.h"
#include "core/Errors.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;

// A title with a single variant, whose id is the key the lookup sends to the log. An empty id
// stands for a title that cannot be asked about.
Core::CatalogTitle Title(std::string id) {
    Core::CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = "Some title";
    return Core::CatalogTitle({variant});
}

class MarkLookupTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        // Entries are dated from the harness clock, so their age grows when a test calls Advance.
        const auto now = harness.Clock().WallNow();
        log->Entries["recent"] = Core::SearchLogEntry{"recent", now - 1h, 0};
        log->Entries["older"] = Core::SearchLogEntry{"older", now - 24h * 10, 0};
        // As new as "recent" but with 12 as its last value instead of 0, which is what brings its
        // mark to 0.
        log->Entries["found"] = Core::SearchLogEntry{"found", now - 1h, 12};
    }
    std::shared_ptr<RecordingTitleSearchLog> log = std::make_shared<RecordingTitleSearchLog>();
};

// The title lookup leaves out empty ids but keeps duplicates: five titles become four keys, with
// "recent" among them twice.
TEST_F(MarkLookupTest, TitleLookupSendsEveryKeyAsOftenAsItOccurs) {
    InstalledServices services(log);
    const std::vector<Core::CatalogTitle> titles{Title("recent"), Title("older"), Title(""), Title("recent"), Title("missing")};
    auto lookup = Await(MediaCardFactory::CreateTitleBadgeLookupAsync(titles));
    ASSERT_EQ(log->Queries.size(), 1u);
    EXPECT_EQ(log->Queries[0], (std::vector<std::string>{"recent", "older", "recent", "missing"}));
    EXPECT_EQ(lookup(Title("recent")), 1);
    EXPECT_EQ(lookup(Title("older")), 2);
    EXPECT_EQ(lookup(Title("missing")), 0);
    EXPECT_EQ(lookup(Title("")), 0);
    EXPECT_EQ(log->Queries.size(), 1u);  // marks are computed without asking again
}

// Unlike the title lookup, this one also drops duplicates. Seven keys shrink to four, in the order
// of their first appearance.
TEST_F(MarkLookupTest, KeyLookupSendsEachKeyOnceInFirstOrder) {
    InstalledServices services(log);
    const std::vector<std::string> keys{"older", "", "recent", "older", "found", "recent", "missing"};
    auto lookup = Await(MediaCardFactory::CreateKeyBadgeLookupAsync(keys));
    ASSERT_EQ(log->Queries.size(), 1u);
    EXPECT_EQ(log->Queries[0], (std::vector<std::string>{"older", "recent", "found", "missing"}));
    EXPECT_EQ(lookup("recent"), 1);
    EXPECT_EQ(lookup("older"), 2);
    EXPECT_EQ(lookup("found"), 0);
    EXPECT_EQ(lookup("missing"), 0);
    EXPECT_EQ(lookup(""), 0);
}

// Once empty keys are dropped nothing is left to ask, so the log is not queried. The lookup is
// still callable and gives 0 even for "recent", which the log does hold.
TEST_F(MarkLookupTest, NothingToAskGivesZeroWithoutAQuery) {
    InstalledServices services(log);
    auto titles = Await(MediaCardFactory::CreateTitleBadgeLookupAsync({}));
    auto noIds = Await(MediaCardFactory::CreateTitleBadgeLookupAsync({Title(""), Title("")}));
    auto keys = Await(MediaCardFactory::CreateKeyBadgeLookupAsync({"", ""}));
    EXPECT_TRUE(log->Queries.empty());
    EXPECT_EQ(titles(Title("recent")), 0);
    EXPECT_EQ(noIds(Title("recent")), 0);
    EXPECT_EQ(keys("recent"), 0);
}

TEST_F(MarkLookupTest, WithoutASearchLogEveryMarkIsZero) {
    InstalledServices services(nullptr);
    auto titles = Await(MediaCardFactory::CreateTitleBadgeLookupAsync({Title("recent")}));
    auto keys = Await(MediaCardFactory::CreateKeyBadgeLookupAsync({"recent"}));
    EXPECT_EQ(titles(Title("recent")), 0);
    EXPECT_EQ(keys("recent"), 0);
    // Goes one step further than services without a log: now there are no services at all, and the
    // answer is still 0.
    MainApplication::SetServices(nullptr);
    EXPECT_EQ(Await(MediaCardFactory::CreateKeyBadgeLookupAsync({"recent"}))("recent"), 0);
    EXPECT_TRUE(log->Queries.empty());
}

TEST_F(MarkLookupTest, TheLookupKeepsTheMomentItWasMadeAndWorksOnAnyThread) {
    InstalledServices services(log);
    auto lookup = Await(MediaCardFactory::CreateKeyBadgeLookupAsync({"recent", "older"}));
    // The entry "recent" is now 8 days and 1 hour old. The existing lookup must still say 1, while
    // one made after this step says 2.
    harness.Advance(24h * 8);  // "recent" would now be older, "older" past 18 days
    // No lookup returns -1 here, so a value the thread failed to write would show.
    Core::CardMark recent = -1, older = -1;
    std::thread other([&] {
        recent = lookup("recent");
        older = lookup("older");
    });
    // Joining before the reads makes the thread's writes visible here without a data race.
    other.join();
    EXPECT_EQ(recent, 1);
    EXPECT_EQ(older, 2);
    auto fresh = Await(MediaCardFactory::CreateKeyBadgeLookupAsync({"recent"}));
    EXPECT_EQ(fresh("recent"), 2);
}

// The failure is stored in the task instead of being thrown by the call. The loop is run by hand
// so that the task's state can be checked before Result rethrows.
TEST_F(MarkLookupTest, AFailedQueryEndsTheTask) {
    InstalledServices services(log);
    log->QueryFailure = "the store is closed";
    auto task = MediaCardFactory::CreateKeyBadgeLookupAsync({"recent"});
    harness.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Result(), std::runtime_error);
}

// ---- the title action ----

class TitleActionTest : public MarkLookupTest {
protected:
    std::vector<std::string> ToastTexts() const {
        std::vector<std::string> texts;
        for (const auto& toast : harness.Toasts()) texts.push_back(toast.Text);
        return texts;
    }
    // A refresh that records when it ran and how many toasts were shown by then.
    TitleActions::Refresh Recorded(Core::Task<> outcome = Core::Task<>::CompletedTask()) {
        // The outcome is copied into the closure, while the counters are reached through this, so
        // the refresh must run during the fixture's lifetime.
        return [this, outcome] {
            ++refreshes;
            toastsAtRefresh = harness.Toasts().size();
            return outcome;
        };
    }
    int refreshes = 0;
    std::size_t toastsAtRefresh = 0;
};

TEST_F(TitleActionTest, SuccessShowsTheToastThenRefreshes) {
    InstalledServices services(log);
    auto task = TitleActions::RunAsync(activity.get(), "recent", Recorded());
    Await(task);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(log->Removed, (std::vector<std::string>{"recent"}));
    EXPECT_EQ(log->Entries.count("recent"), 0u);
    EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"The search result was forgotten"}));
    EXPECT_EQ(refreshes, 1);
    // One toast already existed when the refresh ran, which proves the order.
    EXPECT_EQ(toastsAtRefresh, 1u);
    EXPECT_EQ(harness.Toasts()[0].Duration, Platform::Toast::LengthShort);
}

// A failed removal is reported to the viewer in the toast, with the log's own reason at the end.
// The task itself still completes successfully, and the refresh is skipped because the entry was
// not removed.
TEST_F(TitleActionTest, AFailedRemovalShowsTheLocalizedFailureAndDoesNotRefresh) {
    InstalledServices services(log);
    log->RemoveFailure = "disk full";
    auto task = TitleActions::RunAsync(activity.get(), "recent", Recorded());
    Await(task);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"Could not forget the search result: disk full"}));
    EXPECT_EQ(refreshes, 0);
}

// The two outcomes of a refresh are treated differently: cancellation passes through to the
// action's task, while an exception is dropped and the task succeeds.
TEST_F(TitleActionTest, ACancelledRefreshEndsTheActionCancelledAndAFailedOneIsDropped) {
    InstalledServices services(log);
    auto cancelled = TitleActions::RunAsync(activity.get(), "recent", Recorded(Core::Task<>::FromCanceled<void>()));
    harness.RunUntilIdle();
    ASSERT_TRUE(cancelled.IsCompleted());
    EXPECT_TRUE(cancelled.IsCanceled());
    EXPECT_EQ(refreshes, 1);

    // Uses "older" because the first run has already removed "recent". The refresh counter runs
    // on, hence 2 below.
    auto failed = TitleActions::RunAsync(
        activity.get(), "older",
        Recorded(Core::Task<>::FromException<void>(std::make_exception_ptr(std::runtime_error("rows gone")))));
    Await(failed);
    EXPECT_TRUE(failed.IsCompletedSuccessfully());
    EXPECT_EQ(refreshes, 2);
}

// An empty key and a missing log both end quietly, whereas a null activity gives a faulted task.
// The checks at the end cover all three calls.
TEST_F(TitleActionTest, NothingHappensWithoutAKeyOrASearchLog) {
    {
        // The block ends this object before the one without a log is made.
        InstalledServices services(log);
        Await(TitleActions::RunAsync(activity.get(), "", Recorded()));
        auto missingContext = TitleActions::RunAsync(nullptr, "recent", Recorded());
        ASSERT_TRUE(missingContext.IsFaulted());
        EXPECT_THROW(missingContext.Wait(), Core::ArgumentNullException);
    }
    InstalledServices none(nullptr);
    Await(TitleActions::RunAsync(activity.get(), "recent", Recorded()));
    EXPECT_TRUE(log->Removed.empty());
    EXPECT_TRUE(harness.Toasts().empty());
    EXPECT_EQ(refreshes, 0);
}

}  // namespace
}  // namespace Tavro::App::Tests

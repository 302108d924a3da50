/*
 * Runs one set of behavioural checks against whichever job store the suite's parameter opens. Each
 * test gets a new temporary folder and a store opened over it, works through Store(), and waits
 * for the tasks it starts before looking at results. For a store marked persistent, some tests
 * call Reopen() and repeat their checks on a second instance, so data held only in memory shows up
 * as a failure. The store has to be let go before its folder is opened again or deleted.
 */
#include "core/testing/contract/JobStoreContract.h"

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace Tavro::Core::Testing {

// A linker takes an object from a static library only when one of its symbols is needed. The call
// to this function supplies that need, and the test registrations in the same object come along;
// the value itself is unused.
int JobStoreContractAnchor() { return 0; }

namespace {

BackgroundJob MakeJob(std::string id, std::string sourceId, std::string itemKey,
                      BackgroundJobState state = BackgroundJobState::Queued) {
    return BackgroundJob(std::move(id), std::move(sourceId), std::move(itemKey), "Film " + itemKey, std::nullopt,
                         0, state);
}

std::vector<std::string> IdsOf(const std::vector<BackgroundJob>& jobs) {
    std::vector<std::string> ids;
    for (const auto& job : jobs) ids.push_back(job.Id);
    return ids;
}

}  // namespace

void JobStoreContract::SetUp() {
    // Two random numbers in the name keep test processes that run side by side out of each other's
    // folders.
    std::random_device random;
    m_folder = std::filesystem::temp_directory_path() /
               ("tavro-jobstore-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_folder);
    m_store = GetParam().Open(m_folder);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test dereferences a null
    // store.
    ASSERT_NE(m_store, nullptr);
}

void JobStoreContract::TearDown() {
    // The store goes first, since files it still holds open cannot be deleted on Windows. The
    // error_code overload keeps a failed delete from throwing out of the teardown.
    m_store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void JobStoreContract::Reopen() {
    // Dropping the old instance before opening the new one means that whatever the second store
    // sees came from the folder.
    m_store.reset();
    m_store = GetParam().Open(m_folder);
    ASSERT_NE(m_store, nullptr);
}

TEST_P(JobStoreContract, EmptyStoreListsNothingAndFindsNothing) {
    EXPECT_TRUE(Store().GetJobsAsync().Result().empty());
    EXPECT_EQ(Store().GetJobAsync("0123456789abcdef0123456789abcdef").Result(), std::nullopt);
    EXPECT_EQ(Store().FindJobAsync("webshare", "key").Result(), std::nullopt);
}

TEST_P(JobStoreContract, SavedJobReadsBackWithEveryMember) {
    // The cases cover optional members both set and empty, an empty title, non-ASCII text, several
    // states and a number too large for 32 bits.
    const std::vector<BackgroundJob> cases = {
        BackgroundJob("a1", "webshare", "k1", "Příliš žluťoučký kůň.mkv", std::string("https://img.example/p.jpg"),
                      1'234'567'890'123, BackgroundJobState::Running, 42, std::string("/data/a1.mkv.part")),
        BackgroundJob("a2", "demo", "k2", "", std::nullopt, 0, BackgroundJobState::Stopped, 0, std::nullopt),
        BackgroundJob("a3", "demo", "k3", "Done", std::nullopt, 10, BackgroundJobState::Finished, 10,
                      std::string("/data/a3.mp4")),
        BackgroundJob("a4", "demo", "k4", "Gone", std::nullopt, 10, BackgroundJobState::FileMissing, 10,
                      std::string("/data/a4.mp4")),
    };
    for (const auto& job : cases) Store().SaveJobAsync(job).Wait();
    // A persistent store gets a second pass after Reopen(); the others are checked once.
    for (int pass = 0; pass < (GetParam().Persistent ? 2 : 1); ++pass) {
        if (pass == 1) Reopen();
        for (const auto& job : cases) {
            SCOPED_TRACE(job.Id);
            EXPECT_EQ(Store().GetJobAsync(job.Id).Result(), job);
            EXPECT_EQ(Store().FindJobAsync(job.SourceId, job.ItemKey).Result(), job);
        }
    }
}

TEST_P(JobStoreContract, ListsNewestFirstAndAReplacedJobKeepsItsPlace) {
    Store().SaveJobAsync(MakeJob("j1", "demo", "k1")).Wait();
    Store().SaveJobAsync(MakeJob("j2", "demo", "k2")).Wait();
    Store().SaveJobAsync(MakeJob("j3", "demo", "k3")).Wait();
    // Saving j2 again after j3 must replace it in place. A store ordering by last save would list
    // j2, j3, j1.
    auto updated = MakeJob("j2", "demo", "k2", BackgroundJobState::Finished);
    updated.DoneBytes = 99;
    Store().SaveJobAsync(updated).Wait();

    const std::vector<std::string> expected = {"j3", "j2", "j1"};
    auto jobs = Store().GetJobsAsync().Result();
    EXPECT_EQ(IdsOf(jobs), expected);
    EXPECT_EQ(jobs.at(1), updated);
    if (GetParam().Persistent) {
        Reopen();
        EXPECT_EQ(IdsOf(Store().GetJobsAsync().Result()), expected);
    }
}

TEST_P(JobStoreContract, FindComparesSourceAndKeyOrdinally) {
    Store().SaveJobAsync(MakeJob("j1", "demo", "Key")).Wait();
    struct Case {
        const char* sourceId;
        const char* itemKey;
        bool found;
    };
    // Each row marked false departs from the stored demo/Key in one respect, so a lookup that
    // ignores case or trims spaces is caught.
    const Case cases[] = {
        {"demo", "Key", true}, {"demo", "key", false}, {"Demo", "Key", false},
        {"webshare", "Key", false}, {"demo", "Key ", false}, {"demo", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sourceId) + "/" + c.itemKey);
        EXPECT_EQ(Store().FindJobAsync(c.sourceId, c.itemKey).Result().has_value(), c.found);
    }
}

TEST_P(JobStoreContract, RemoveDropsOnlyThatJobAndIgnoresUnknownIds) {
    Store().SaveJobAsync(MakeJob("j1", "demo", "k1")).Wait();
    Store().SaveJobAsync(MakeJob("j2", "demo", "k2")).Wait();
    Store().RemoveJobAsync("j1").Wait();
    EXPECT_NO_THROW(Store().RemoveJobAsync("unknown").Wait());
    // j1 is already gone here, so removing twice has to be as harmless as removing an id never
    // stored.
    EXPECT_NO_THROW(Store().RemoveJobAsync("j1").Wait());

    EXPECT_EQ(Store().GetJobAsync("j1").Result(), std::nullopt);
    EXPECT_EQ(Store().FindJobAsync("demo", "k1").Result(), std::nullopt);
    EXPECT_EQ(IdsOf(Store().GetJobsAsync().Result()), std::vector<std::string>{"j2"});
    if (GetParam().Persistent) {
        Reopen();
        EXPECT_EQ(IdsOf(Store().GetJobsAsync().Result()), std::vector<std::string>{"j2"});
    }
}

TEST_P(JobStoreContract, JobWithoutIdIsRefusedAndNothingIsStored) {
    try {
        Store().SaveJobAsync(MakeJob("", "demo", "k1")).Wait();
        FAIL() << "a job without an id was stored";
    } catch (const ArgumentException& error) {
        // The error names the argument, job, although the empty value is its id.
        EXPECT_EQ(error.ParamName(), "job");
    }
    EXPECT_TRUE(Store().GetJobsAsync().Result().empty());
}

TEST_P(JobStoreContract, ConcurrentSavesAreAllKept) {
    constexpr int threads = 4;
    constexpr int perThread = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < perThread; ++i) {
                // Ids run from j0-0 to j3-24, all distinct, so no save replaces another and 4 x 25
                // = 100 jobs must remain.
                const auto n = std::to_string(t) + "-" + std::to_string(i);
                Store().SaveJobAsync(MakeJob("j" + n, "demo", "k" + n)).Wait();
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(Store().GetJobsAsync().Result().size(), static_cast<std::size_t>(threads * perThread));
}

TEST_P(JobStoreContract, CanceledCallsRaiseCancellation) {
    CancellationTokenSource source;
    source.Cancel();
    EXPECT_THROW(Store().GetJobsAsync(source.Token()).Wait(), OperationCanceledException);
    EXPECT_THROW(Store().SaveJobAsync(MakeJob("j1", "demo", "k1"), source.Token()).Wait(),
                 OperationCanceledException);
    // Raising the cancellation is not enough: the cancelled save must not have written j1 either.
    EXPECT_EQ(Store().GetJobAsync("j1").Result(), std::nullopt);
}

}  // namespace Tavro::Core::Testing

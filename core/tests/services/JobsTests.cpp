/*
 * Tests background downloads from the pure planning rules up to a running JobService. The planning
 * tests feed tables of jobs to space, clean-up, file name and episode rules and compare the
 * answers. The Jobs fixture then joins a real JobStore in a temporary folder with a fake HTTP
 * client and a preview source, starts transfers and polls the store until a job reaches the wanted
 * state. Holds in the fake client stop a transfer at a known byte, which makes pausing and
 * resuming repeatable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/jobservice/DownloadPlanning.h"
#include "core/jobservice/JobFileNames.h"
#include "core/jobservice/JobPlanning.h"
#include "core/jobservice/JobService.h"
#include "core/jobservice/JobStore.h"
#include "core/library/StorageError.h"
#include "core/player/LocalThumbnailSheets.h"
#include "core/player/ThumbnailSheet.h"
#include "core/catalogue/IStreamThumbnailProvider.h"
#include "core/testing/InMemoryStreamSource.h"
#include "core/testing/contract/JobStoreContract.h"
#include "core/tests/services/FakeHttpClient.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Core::Testing {
namespace {

// Runs the shared store contract against the file-based JobStore. The factory makes a new store
// object over the folder it is given.
TAVRO_JOB_STORE_CONTRACT(File, JobStoreContractParam{
                                   "JobStore",
                                   [](std::filesystem::path folder) { return std::make_shared<JobStore>(folder); },
                                   true});

}  // namespace
}  // namespace Tavro::Core::Testing

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using Testing::FakeHttpClient;
using Testing::InMemoryStreamSource;

// Builds a job with only the fields the planning rules look at. Without a key the job gets one
// derived from its id, such as "key-1", so jobs do not share a file by accident.
BackgroundJob Job(std::string id, BackgroundJobState state, std::int64_t total = 0, std::int64_t done = 0,
                  std::string key = "") {
    return BackgroundJob(id, "memory", key.empty() ? "key-" + id : key, "Show.S01E0" + id + ".mkv", std::nullopt, total,
                         state, done);
}

TEST(JobPlanning, CheckSpaceVerdicts) {
    struct Case {
        std::int64_t pending, size, free, reserve;
        std::int32_t verdict;
    };
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Each row is pending, size, free and reserve. With 801 pending, 801 + 100 + 100 is one more
    // than the 1000 free, but the file alone would fit, hence the "with pending" verdict. A size
    // of 901 plus the reserve is too much even with nothing pending.
    const Case cases[] = {
        {0, 100, 1000, 100, JobPlanning::SpaceFits},
        {800, 100, 1000, 100, JobPlanning::SpaceFits},            // exactly full
        {801, 100, 1000, 100, JobPlanning::SpaceShortWithPending},
        {0, 901, 1000, 100, JobPlanning::SpaceShort},
        {0, 100, 50, 0, JobPlanning::SpaceShort},
        {-500, -100, 1000, -5, JobPlanning::SpaceFits},           // negatives count as 0
        {max, 1, 1000, 0, JobPlanning::SpaceShortWithPending},    // sums saturate
        {0, max, max, max, JobPlanning::SpaceShort},
        {0, 0, 0, 0, JobPlanning::SpaceFits},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JobPlanning::CheckSpace(c.pending, c.size, c.free, c.reserve), c.verdict)
            << c.pending << " " << c.size << " " << c.free << " " << c.reserve;
    }
}

TEST(JobPlanning, PendingAndStoredBytes) {
    const std::vector<BackgroundJob> jobs = {
        Job("1", BackgroundJobState::Queued, 100, 0),   Job("2", BackgroundJobState::Running, 100, 40),
        Job("3", BackgroundJobState::Stopped, 100, 90), Job("4", BackgroundJobState::Finished, 100, 100),
        Job("5", BackgroundJobState::FileMissing, 100, 100), Job("6", BackgroundJobState::Running, 0, 50),
        Job("7", BackgroundJobState::Stopped, 10, 20),
    };
    // Counts what is still to be fetched: 100 for job 1, 60 for job 2 and 10 for the stopped job
    // 3. Job 6 has a total of 0 and job 7 has more done than its total, so both count as 0 and do
    // not lower the sum.
    EXPECT_EQ(JobPlanning::PendingBytes(jobs), 100 + 60 + 10);
    // Adds up the bytes already on disk. Job 5 claims 100 done bytes, but its file is missing, so
    // it adds nothing.
    EXPECT_EQ(JobStorage::TotalBytes(jobs), 0 + 40 + 90 + 100 + 50 + 20);
    EXPECT_EQ(JobPlanning::PendingBytes({}), 0);
}

TEST(JobPlanning, EntryDoneWhenWatchedToTheEnd) {
    WatchHistoryEntry entry;
    // No history at all and an entry that is not finished both mean that the job is not done.
    EXPECT_FALSE(JobPlanning::IsEntryDone(std::nullopt));
    EXPECT_FALSE(JobPlanning::IsEntryDone(entry));
    entry.Finished = true;
    EXPECT_TRUE(JobPlanning::IsEntryDone(entry));
}

TEST(JobPlanning, ReconcileKeepsTheNewestDoneJobsAndNeverActiveOrInUseOnes) {
    // Newest first; the "d" jobs are done (watched).
    const std::vector<BackgroundJob> jobs = {
        Job("d1", BackgroundJobState::Finished), Job("r1", BackgroundJobState::Running),
        Job("d2", BackgroundJobState::Finished), Job("n1", BackgroundJobState::Finished),
        Job("d3", BackgroundJobState::FileMissing), Job("d4", BackgroundJobState::Stopped),
        Job("d5", BackgroundJobState::Finished, 0, 0, "in-use"), Job("d6", BackgroundJobState::Finished),
    };
    // Stands in for the watch history: ids that start with "d" count as watched.
    const auto isDone = [](const BackgroundJob& job) { return job.Id[0] == 'd'; };
    auto ids = [](const std::vector<BackgroundJob>& list) {
        std::vector<std::string> result;
        for (const auto& job : list) result.push_back(job.Id);
        return result;
    };
    struct Case {
        std::int32_t keep;
        std::optional<std::string> inUse;
        std::vector<std::string> removed;
        std::set<std::string> keys;
    };
    // A keep of 0 or less removes nothing. With keep 1 the newest done job d1 stays and the older
    // ones go; with keep 2 and d5 in use, only d3 and d6 go. The stopped d4 appears in neither
    // result although it is watched. Despite its name, the Keys set holds job ids, and a job in
    // use is added even when it is not watched, as n1 shows in the last row.
    const std::vector<Case> cases = {
        {0, std::nullopt, {}, {"d1", "d2", "d3", "d5", "d6"}},
        {-1, std::string("in-use"), {}, {"d1", "d2", "d3", "d5", "d6"}},
        {1, std::nullopt, {"d2", "d3", "d5", "d6"}, {"d1"}},
        {2, std::string("in-use"), {"d3", "d6"}, {"d1", "d2", "d5"}},
        {10, std::string("key-n1"), {}, {"d1", "d2", "d3", "d5", "d6", "n1"}},
    };
    for (const auto& c : cases) {
        const auto plan = JobPlanning::Reconcile(jobs, isDone, c.keep, std::chrono::system_clock::now(), c.inUse);
        EXPECT_EQ(ids(plan.JobsToRemove), c.removed) << "keep " << c.keep;
        EXPECT_EQ(plan.Keys, c.keys) << "keep " << c.keep;
    }
}

TEST(JobFileNames, NamesCannotLeaveTheJobFolder) {
    // An extension is kept only in plain, short form and in lower case; anything doubtful becomes
    // "bin". The entry with an explicit length of 9 carries a zero byte inside the name, which a
    // plain literal would cut off.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Film.2020.MKV", "mkv"}, {"clip.mp4", "mp4"},        {"", "bin"},
        {"..", "bin"},            {"../../etc/passwd", "bin"}, {"a/b.mkv", "mkv"},
        {"evil.mk/v", "bin"},     {"evil.m\\kv", "bin"},       {"name.", "bin"},
        {"film.abcdef", "bin"},   {std::string("film.ab\0c", 9), "bin"},       {std::string(5000, 'x') + ".avi", "avi"},
        {"noextension", "bin"},   {"film.ünï", "bin"},         {".mkv", "mkv"},  {".hidden", "bin"},
    };
    const std::string id = JobFileNames::NewJobId();
    EXPECT_TRUE(JobFileNames::IsJobId(id));
    EXPECT_NE(JobFileNames::NewJobId(), id);
    for (const auto& [name, extension] : cases) {
        // The message shows 40 characters at most, since one of the names is over 5000 long.
        EXPECT_EQ(JobFileNames::ExtensionFor(name), extension) << name.substr(0, 40);
        const std::string file = JobFileNames::FileNameFor(id, name);
        // Apart from its extension, the name given by the source has no part in the file name.
        EXPECT_EQ(file, id + "." + extension);
        EXPECT_EQ(file.find('/'), std::string::npos);
    }
    // The id becomes part of a path, so text that is not a job id is refused with an exception.
    EXPECT_THROW(JobFileNames::FileNameFor("../x", "a.mkv"), ArgumentException);

    Tavro::Testing::TemporaryDirectory folder;
    const auto inside = folder.Path() / (id + ".mkv");
    EXPECT_TRUE(JobFileNames::IsSafeJobPath(folder.Path(), inside));
    EXPECT_TRUE(JobFileNames::IsSafeJobPath(folder.Path(), JobFileNames::PartPathOf(inside)));
    // A job file must lie directly in the folder and carry a job name. A subfolder, the parent
    // folder and the store's own jobs.json are all refused.
    EXPECT_FALSE(JobFileNames::IsSafeJobPath(folder.Path(), folder.Path() / "sub" / (id + ".mkv")));
    EXPECT_FALSE(JobFileNames::IsSafeJobPath(folder.Path(), folder.Path() / ".." / (id + ".mkv")));
    EXPECT_FALSE(JobFileNames::IsSafeJobPath(folder.Path(), folder.Path() / "jobs.json"));
    EXPECT_FALSE(JobFileNames::IsSafeJobPath(folder.Path(), "/etc/passwd"));
    // The same path was accepted above while nothing existed there. Only the link now placed at it
    // changes the answer, so the check has to look at the disk and not just at the text.
    std::filesystem::create_symlink("/etc/hostname", inside);
    EXPECT_FALSE(JobFileNames::IsSafeJobPath(folder.Path(), inside)) << "links are never followed";
}

TEST(DownloadPlanning, LinesPerEpisodeAndQueuedEpisodes) {
    // Makes an episode of season 2 whose id is "e" and its number, which the lookups below rely
    // on.
    auto episode = [](std::int32_t number) {
        CatalogTitleVariant variant;
        variant.Id = "e" + std::to_string(number);
        variant.Name = "Episode " + std::to_string(number);
        variant.Episode = TitleEpisode{2, number, std::nullopt, std::nullopt, std::nullopt};
        return CatalogTitle({variant});
    };
    // Three near misses and hits for the title: j2 is active and differs only in letter case, j4
    // has a fitting episode number under another show, and j5 is the right show but its file is
    // missing.
    const std::vector<BackgroundJob> jobs = {
        BackgroundJob("j2", "memory", "f2", "Příběh Seriálu S02E02 1080p.mkv", std::nullopt, 0, BackgroundJobState::Running),
        BackgroundJob("j4", "memory", "f4", "Other Show S02E04.mkv", std::nullopt, 0, BackgroundJobState::Queued),
        BackgroundJob("j5", "memory", "f5", "Pribeh serialu S02E05.mkv", std::nullopt, 0, BackgroundJobState::FileMissing),
    };
    EXPECT_TRUE(DownloadPlanning::IsQueued("Příběh seriálu", 2, 2, jobs));
    EXPECT_FALSE(DownloadPlanning::IsQueued("Příběh seriálu", 2, 3, jobs));
    EXPECT_FALSE(DownloadPlanning::IsQueued("Příběh seriálu", 1, 2, jobs));
    EXPECT_FALSE(DownloadPlanning::IsQueued("Příběh seriálu", 2, 5, jobs)) << "an ended job holds nothing";
    EXPECT_FALSE(DownloadPlanning::IsQueued("", 2, 2, jobs));

    // Only episodes 3 and 5 have a file on offer.
    std::map<std::string, std::shared_ptr<const IStreamItem>> files = {
        {"e3", std::make_shared<Testing::InMemoryStreamItem>("f3", "S02E03.mkv", 700, std::nullopt)},
        {"e5", std::make_shared<Testing::InMemoryStreamItem>("f5", "S02E05.mkv", 300, std::nullopt)},
    };
    const auto plan = DownloadPlanning::BuildPlan(
        "Příběh seriálu", {episode(1), episode(2), episode(3), episode(4), episode(5)},
        [](const CatalogTitle& t) { return t.Id() == "e1"; },
        [&](const CatalogTitle& t) -> std::shared_ptr<const IStreamItem> {
            const auto found = files.find(t.Id());
            return found == files.end() ? nullptr : found->second;
        },
        jobs);
    ASSERT_EQ(plan.Lines.size(), 5u);
    // Episode 1 satisfies the first predicate and gets 1, episode 2 is held by the running j2 and
    // gets 2, and episode 4 has neither job nor file and gets 3. Episodes 3 and 5 can be fetched
    // and get 0; j5 does not block episode 5 because it has ended.
    const std::vector<std::int32_t> statuses = {1, 2, 0, 3, 0};
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(plan.Lines[i].Status, statuses[i]) << i;
        EXPECT_EQ(plan.Lines[i].EpisodeNumber, static_cast<std::int32_t>(i + 1));
    }
    EXPECT_FALSE(plan.Lines[2].Flag);
    EXPECT_TRUE(plan.Lines[4].Flag) << "replaces the ended job of the same file";
    // Only the lines with status 0 become items, in episode order, and their sizes 700 and 300
    // make up the total.
    ASSERT_EQ(plan.Items.size(), 2u);
    EXPECT_EQ(plan.Items[0]->Key(), "f3");
    EXPECT_EQ(DownloadPlanning::TotalBytes(plan), 1000);
}

// A source whose items resolve to addresses of the fake HTTP client and that offers previews.
class PreviewSource : public InMemoryStreamSource, public IStreamThumbnailProvider {
public:
    PreviewSource() : InMemoryStreamSource("memory") {}
    Task<std::optional<ThumbnailSheet>> GetThumbnailAsync(std::shared_ptr<const IStreamItem>,
                                                          CancellationToken = {}) override {
        // A fixed sheet, so that a test can recognise it after it has been written to disk and
        // read back.
        return Task<>::FromResult(std::optional<ThumbnailSheet>(ThumbnailSheet{{9, 8, 7, 6}, 3}));
    }
};

std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The value depends on the offset in such a way that lost, shifted or repeated pieces change
    // the content. The second term breaks the 256-byte cycle of the first: byte 0 is 0, while byte
    // 256 is (1792 + 1) & 0xFF = 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (briefly) until the job reaches the state.
std::optional<BackgroundJob> WaitForState(IJobStore& store, const std::string& id, BackgroundJobState state) {
    for (int i = 0; i < 500; ++i) {
        auto job = store.GetJobAsync(id).Result();
        if (job && job->State == state) return job;
        std::this_thread::sleep_for(10ms);
    }
    return store.GetJobAsync(id).Result();
}

class Jobs : public ::testing::Test {
protected:
    void SetUp() override {
        content = Bytes(200'000);
        // The normal case: the whole file without a hold. Tests that need another server behaviour
        // add the same address again before they start a job.
        http->Add("https://files.example/film", FakeHttpClient::Resource{content});
        item = source->AddFile({"film-key", "Film.2020.MKV", static_cast<std::int64_t>(content.size()),
                                "https://files.example/film", std::nullopt});
        Open();
    }

    // The service goes first: its workers raise events into the fixture.
    void TearDown() override { service.reset(); }

    // Also serves as a restart: a second call ends the old service first and then builds a new
    // store and service over the same folder, so only what is on disk carries over.
    void Open() {
        service.reset();
        store = std::make_shared<JobStore>(folder.Path());
        service = std::make_unique<JobService>(store, JobService::CreateOptions(), folder.Path().string(), http);
        service->ProgressChanged().Subscribe([this](IJobService&, const JobProgressEventArgs& args) {
            // Events may arrive from worker threads while the test thread reads the list, so both
            // sides take this lock.
            std::lock_guard lock(eventsMutex);
            events.push_back(args.Job);
        });
    }

    Tavro::Testing::TemporaryDirectory folder;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<PreviewSource> source = std::make_shared<PreviewSource>();
    std::shared_ptr<const IStreamItem> item;
    std::string content;
    std::shared_ptr<JobStore> store;
    std::unique_ptr<JobService> service;
    // The mutex and the list are declared after the service and would be destroyed before it.
    // Ending the service in TearDown keeps late events from reaching members that are gone.
    std::mutex eventsMutex;
    std::vector<BackgroundJob> events;
};

TEST_F(Jobs, AJobFetchesTheFileUnderItsSafeNameWithItsPreviews) {
    const auto job = service->StartJobAsync(source, item, std::nullopt).Result();
    EXPECT_TRUE(JobFileNames::IsJobId(job.Id));
    // The extension of "Film.2020.MKV" is kept in lower case, and the rest of the name is replaced
    // by the job id.
    EXPECT_EQ(*job.FilePath, (folder.Path() / (job.Id + ".mkv")).string());
    const auto finished = WaitForState(*store, job.Id, BackgroundJobState::Finished);
    ASSERT_TRUE(finished);
    ASSERT_EQ(finished->State, BackgroundJobState::Finished);
    EXPECT_EQ(finished->DoneBytes, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(ReadFile(*finished->FilePath), content);
    // A finished job leaves only the final file; the part file must be gone.
    EXPECT_FALSE(std::filesystem::exists(JobFileNames::PartPathOf(*finished->FilePath)));
    // The first job is already finished here, yet its record still blocks a second one for the
    // same file.
    EXPECT_THROW(service->StartJobAsync(source, item, std::nullopt).Result(), InvalidOperationException)
        << "one job per file";

    // The previews are written after the finished state; wait for them.
    const auto locator = LocalThumbnailSheets::Locate(*finished->FilePath);
    std::optional<ThumbnailSheet> sheet;
    // Tries for about 2 s and stops at the first sheet that loads.
    for (int i = 0; i < 200 && !sheet; ++i) {
        sheet = LocalThumbnailSheets::LoadAsync(locator).Result();
        if (!sheet) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(sheet);
    EXPECT_EQ(*sheet, (ThumbnailSheet{{9, 8, 7, 6}, 3}));
    EXPECT_EQ(LocalThumbnailSheets::Locate("/etc/passwd"), "");
    EXPECT_EQ(LocalThumbnailSheets::LoadAsync("/etc/passwd.sheet").Result(), std::nullopt);

    // The service is still alive at this point, so the lock is needed even after the job has
    // finished.
    std::lock_guard lock(eventsMutex);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().State, BackgroundJobState::Queued);
    EXPECT_EQ(events.back().State, BackgroundJobState::Finished);
}

TEST_F(Jobs, PauseKeepsThePartAndResumeContinuesWithARange) {
    // Pieces of 10000 bytes with a hold at 50000: five pieces arrive and the sixth read waits, so
    // the pause meets a transfer that is certainly unfinished.
    http->Add("https://files.example/film", FakeHttpClient::Resource{content, 200, false, 10'000, 50'000});
    const auto job = service->StartJobAsync(source, item, std::string("secret-pass")).Result();
    const auto part = JobFileNames::PartPathOf(*job.FilePath);
    // Waits until the part file has all bytes before the hold. Existence is tested first because
    // file_size throws for a missing file.
    for (int i = 0; i < 500 && (!std::filesystem::exists(part) || std::filesystem::file_size(part) < 50'000); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    service->PauseJobAsync(job.Id).Wait();
    auto stopped = store->GetJobAsync(job.Id).Result();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->State, BackgroundJobState::Stopped);
    // Pausing keeps what was fetched, and the file length is what the resumed request continues
    // from.
    EXPECT_EQ(std::filesystem::file_size(part), 50'000u);
    EXPECT_EQ(ReadFile(folder.Path() / JobStore::FileName).find("secret-pass"), std::string::npos)
        << "the password is never stored";

    // Must come before the resume. The new range starts at byte 50000, exactly at the hold, so its
    // body would otherwise wait before giving out anything.
    http->Release();
    const auto resumed = service->ResumeJobAsync(source, job.Id).Result();
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->Id, job.Id);
    const auto finished = WaitForState(*store, job.Id, BackgroundJobState::Finished);
    ASSERT_EQ(finished->State, BackgroundJobState::Finished);
    EXPECT_EQ(ReadFile(*finished->FilePath), content);
    const auto requests = http->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first request fetched bytes 0 to 49999, so the second asks for everything from 50000 on.
    EXPECT_EQ(requests[1].Headers.Get("Range"), "bytes=50000-");
    EXPECT_EQ(service->ResumeJobAsync(source, job.Id).Result(), std::nullopt) << "a finished job does not resume";
}

TEST_F(Jobs, AServerIgnoringTheRangeRestartsTheFile) {
    // The same hold technique at 30000 bytes, but this server answers a range request with status
    // 200 and the whole file.
    http->Add("https://files.example/film", FakeHttpClient::Resource{content, 200, true, 10'000, 30'000});
    const auto job = service->StartJobAsync(source, item, std::nullopt).Result();
    const auto part = JobFileNames::PartPathOf(*job.FilePath);
    for (int i = 0; i < 500 && (!std::filesystem::exists(part) || std::filesystem::file_size(part) < 30'000); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    service->PauseAllJobsAsync().Wait();
    http->Release();
    const auto resumed = service->ResumeAllJobsAsync(source).Result();
    ASSERT_EQ(resumed.size(), 1u);
    const auto finished = WaitForState(*store, job.Id, BackgroundJobState::Finished);
    ASSERT_EQ(finished->State, BackgroundJobState::Finished);
    // Appending the full reply to the part would give 230000 bytes. The job has to start the file
    // over to end with the right 200000.
    EXPECT_EQ(ReadFile(*finished->FilePath), content) << "no bytes twice";
}

TEST_F(Jobs, AFailedTransferStopsTheJob) {
    // The error reply has a body of its own, which must not end up as the downloaded file.
    http->Add("https://files.example/film", FakeHttpClient::Resource{"gone", 404});
    const auto job = service->StartJobAsync(source, item, std::nullopt).Result();
    const auto stopped = WaitForState(*store, job.Id, BackgroundJobState::Stopped);
    EXPECT_EQ(stopped->State, BackgroundJobState::Stopped);
    // Nothing may appear under the final name after a failed transfer.
    EXPECT_FALSE(std::filesystem::exists(*job.FilePath));
}

TEST_F(Jobs, RemoveDeletesTheFilesAndTheRecord) {
    const auto job = service->StartJobAsync(source, item, std::nullopt).Result();
    ASSERT_EQ(WaitForState(*store, job.Id, BackgroundJobState::Finished)->State, BackgroundJobState::Finished);
    const auto sheet = JobFileNames::SheetPathOf(*job.FilePath);
    // The sheet is written after the job is finished. Waiting for it first means that the check
    // below sees a deletion and not a file that had yet to be written.
    for (int i = 0; i < 200 && !std::filesystem::exists(sheet); ++i) std::this_thread::sleep_for(10ms);
    service->RemoveJobAsync(job.Id).Wait();
    EXPECT_EQ(store->GetJobAsync(job.Id).Result(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(*job.FilePath));
    EXPECT_FALSE(std::filesystem::exists(sheet));
    // Removing a job that is already gone is accepted quietly, so callers need not check first.
    EXPECT_NO_THROW(service->RemoveJobAsync(job.Id).Wait());
}

TEST_F(Jobs, StartUpStopsLeftOverTransfersAndMarksMissingFiles) {
    // Ends the running service before the store file is filled by hand, so that no worker or old
    // store is active on the same folder.
    service.reset();
    // This file lies in the job folder, but its name is not that of a job file, so it must not be
    // treated as one.
    const std::string outside = (folder.Path() / "keep-me.txt").string();
    std::ofstream(outside) << "precious";
    auto running = Job("1", BackgroundJobState::Running, 100, 40);
    // The helper's short ids such as "1" are not valid job ids, so each seeded record gets a real
    // one.
    running.Id = JobFileNames::NewJobId();
    auto missing = Job("2", BackgroundJobState::Finished, 100, 100);
    missing.Id = JobFileNames::NewJobId();
    // The path is well formed but no file is ever created there, which is what turns the finished
    // job into a missing one.
    missing.FilePath = (folder.Path() / (missing.Id + ".mkv")).string();
    auto tampered = Job("3", BackgroundJobState::FileMissing, 100, 100);
    tampered.Id = JobFileNames::NewJobId();
    // Imitates a stored record whose path was changed to point at a file that the job does not
    // own.
    tampered.FilePath = outside;
    {
        // A separate store writes the records and is gone before Open loads them, as if left by an
        // earlier run.
        JobStore seed(folder.Path());
        seed.SaveJobAsync(running).Wait();
        seed.SaveJobAsync(missing).Wait();
        seed.SaveJobAsync(tampered).Wait();
    }
    Open();
    service->InitializeAsync().Wait();
    // No worker stands behind a transfer that was running in an earlier run, so start-up sets it
    // to stopped, from where it can be resumed.
    EXPECT_EQ(store->GetJobAsync(running.Id).Result()->State, BackgroundJobState::Stopped);
    EXPECT_EQ(store->GetJobAsync(missing.Id).Result()->State, BackgroundJobState::FileMissing);
    // Removal drops the record but has to leave the file at the stored path alone.
    service->RemoveJobAsync(tampered.Id).Wait();
    EXPECT_EQ(ReadFile(outside), "precious") << "a stored path outside the data folder is never deleted";
    EXPECT_EQ(store->GetJobAsync(tampered.Id).Result(), std::nullopt);
}

TEST(JobStoreFailures, AFileThatCannotBeWrittenRaisesStorageErrorWithTheReason) {
    Tavro::Testing::TemporaryDirectory folder;
    std::ofstream(folder / "plain-file") << "not a folder";
    // The path leads through a regular file, so the folder for the store cannot be created and
    // each save must fail.
    JobStore store(folder / "plain-file" / "jobs");
    try {
        store.SaveJobAsync(Job("1", BackgroundJobState::Queued)).Wait();
        ADD_FAILURE() << "the save reported success";
    } catch (const StorageError& error) {
        // The system's own reason has to survive in the message, so that a user can see why saving
        // failed.
        EXPECT_NE(std::string(error.what()).find("Not a directory"), std::string::npos) << error.what();
    }
    // The job must not linger in memory either, or the store would list something that is not on
    // disk.
    EXPECT_EQ(store.GetJobsAsync().Result().size(), 0u) << "the failed save is not kept";
}

TEST_F(Jobs, ArgumentsAndOptions) {
    // Reading the result makes the check hold whether the error is thrown by the call itself or
    // carried by the task.
    EXPECT_THROW(service->StartJobAsync(nullptr, item, std::nullopt).Result(), ArgumentNullException);
    EXPECT_THROW(service->StartJobAsync(source, nullptr, std::nullopt).Result(), ArgumentNullException);
    EXPECT_EQ(JobService::CreateOptions(), (JobServiceOptions{1, 1000ms}));
    EXPECT_EQ(JobService::CreateOptions(JobServiceOptions{3, 250ms}), (JobServiceOptions{3, 250ms}));
    // Explicit options pass through unchanged, but a first value of 0 is refused with an exception
    // instead of being corrected.
    EXPECT_THROW(JobService::CreateOptions(JobServiceOptions{0, 250ms}), ArgumentOutOfRangeException);
    // Neither an unknown id nor an empty job list is an error: resuming gives nothing, and pausing
    // all reports 0 jobs.
    EXPECT_EQ(service->ResumeJobAsync(source, "unknown").Result(), std::nullopt);
    EXPECT_EQ(service->PauseAllJobsAsync().Result(), 0);
}

}  // namespace
}  // namespace Tavro::Core

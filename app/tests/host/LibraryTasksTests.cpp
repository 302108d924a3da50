/*
 * Checks the job list, the question about free space and the start of downloads in LibraryTasks,
 * on the real application with a plain screen on top. SetUp replaces the job store, the job
 * service and the library with fakes that record what they are asked, and the free space is a
 * number that the test sets. A test usually starts a task, runs the main loop until a dialog
 * shows, answers it and then awaits the result. Dialogs, toasts, started services and log records
 * are read back from the harness and the fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/host/LibraryTasks.h"
#include "app/player/PlayerActivity.h"
#include "app/tvhome/JobNotificationService.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/library/ILibraryStore.h"
#include "core/settingobjects/JobListSetting.h"
#include "core/settingobjects/StorageReserveSetting.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/IProfileContext.h"
#include "core/testing/InMemoryJobStore.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "platform/os/Build.h"
#include "platform/os/Folders.h"
#include "platform/widget/EditText.h"
#include "resources/UiTexts.h"
#include "HostScreenFixture.h"

namespace Tavro::App {
namespace {

using Core::BackgroundJob;
using Core::BackgroundJobState;
using Platform::DialogInterface;
using Resources::UiTexts;

// Decimal gigabytes, matching the sizes in the messages: 2 * GB is shown as "2.00 GB".
constexpr std::int64_t GB = 1'000'000'000;

// Starts jobs as the job service would, records what it was asked and fails items on request.
class FakeJobService : public Core::IJobService {
public:
    struct Start {
        std::string key;
        std::optional<std::string> password;
    };
    Core::Task<BackgroundJob> StartJobAsync(std::shared_ptr<Core::IStreamSource> source,
                                            std::shared_ptr<const Core::IStreamItem> item,
                                            std::optional<std::string> password, Core::CancellationToken = {}) override {
        // A refused item is not added to starts, so that list holds only the jobs that were
        // accepted.
        if (failing.count(item->Key())) {
            return Core::Task<>::FromException<BackgroundJob>(
                std::make_exception_ptr(Core::InvalidOperationException("a job for the file runs already")));
        }
        starts.push_back({item->Key(), password});
        // The job id is derived from the file key, so a test can name it beforehand: the file
        // film-26 gives job-film-26.
        return Core::Task<>::FromResult(BackgroundJob("job-" + item->Key(), source->Id(), item->Key(), item->Name(),
                                                      std::nullopt, item->SizeBytes(), BackgroundJobState::Queued));
    }
    // Pausing and resuming have no effect here; these methods only return completed tasks so that
    // the interface is met.
    Core::Task<> PauseJobAsync(std::string, Core::CancellationToken = {}) override { return Core::Task<>::CompletedTask(); }
    Core::Task<std::optional<BackgroundJob>> ResumeJobAsync(std::shared_ptr<Core::IStreamSource>, std::string,
                                                            Core::CancellationToken = {}) override {
        return Core::Task<>::FromResult(std::optional<BackgroundJob>());
    }
    Core::Task<std::int32_t> PauseAllJobsAsync(Core::CancellationToken = {}) override {
        return Core::Task<>::FromResult(std::int32_t{0});
    }
    Core::Task<std::vector<BackgroundJob>> ResumeAllJobsAsync(std::shared_ptr<Core::IStreamSource>,
                                                              Core::CancellationToken = {}) override {
        return Core::Task<>::FromResult(std::vector<BackgroundJob>{});
    }
    Core::Task<> RemoveJobAsync(std::string jobId, Core::CancellationToken = {}) override {
        // Only notes the id. The job store is not changed, so a removed job is still in it
        // afterwards.
        removed.push_back(jobId);
        return Core::Task<>::CompletedTask();
    }
    Core::JobProgressChangedEvent& ProgressChanged() override { return progress; }

    std::vector<Start> starts;
    std::vector<std::string> removed;
    std::set<std::string> failing;
    Core::JobProgressChangedEvent progress;
};

// The in-memory library, counting the per-source queries.
class CountingLibraryStore : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetEntriesForSourceAsync(std::string sourceId,
                                                                              Core::CancellationToken token = {}) override {
        // Counts before passing the call on, so a query is counted whatever the base class
        // returns.
        ++queries[sourceId];
        return InMemoryLibraryStore::GetEntriesForSourceAsync(sourceId, token);
    }
    std::map<std::string, int> queries;
};

// Builds ids the same way as FakeJobService. The last two numbers are the full size and the bytes
// already there, so 5 GB and 1 GB describe a job with 4 GB still to come.
BackgroundJob Job(std::string key, std::string source, BackgroundJobState state, std::int64_t total = 0,
                  std::int64_t done = 0) {
    return BackgroundJob("job-" + key, std::move(source), key, key + ".mkv", std::nullopt, total, state, done);
}

class LibraryTasksTest : public TestSupport::HostScreenFixture {
protected:
    void SetUp() override {
        HostScreenFixture::SetUp();
        // Must be set before StartWithScreen, because the registrations are taken while the
        // application starts.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IJobStore>([this](Core::ServiceProvider&) {
                return std::static_pointer_cast<Core::IJobStore>(store);
            });
            services.AddSingleton<Core::IJobService>(std::static_pointer_cast<Core::IJobService>(jobs));
            services.AddSingleton<Core::ILibraryStore>([this](Core::ServiceProvider& provider) {
                // The library needs the application's profile context, so a factory builds it on
                // first request and keeps a typed pointer to it for the tests.
                library = std::make_shared<CountingLibraryStore>(provider.GetRequiredService<Core::IProfileContext>());
                return std::static_pointer_cast<Core::ILibraryStore>(library);
            });
        };
        StartWithScreen();
        settings = Services()->GetRequiredService<Core::IAppSettings>();
        // Resolving the store here runs the factory above; until then library is null, and Watched
        // would dereference it.
        Services()->GetRequiredService<Core::ILibraryStore>();
        // No storage reserve unless a test sets one.
        Core::StorageReserveSetting(settings).SetAsync(std::nullopt).Wait();
        // Plenty of room by default, so the space question appears only in tests that lower this
        // number.
        SetFreeBytes(100 * GB);
    }

    void SetFreeBytes(std::int64_t bytes) {
        // Every folder reports the same number, and the value is copied, so it stays in force
        // until the next call.
        Platform::Folders::SetFreeBytesFunction([bytes](const std::filesystem::path&) { return bytes; });
    }
    void Watched(const std::string& source, const std::string& key) {
        Core::WatchHistoryEntry entry;
        entry.SourceId = source;
        entry.FileKey = key;
        entry.FileName = key + ".mkv";
        // Only a finished entry is meant to count as watched, and the entry is tied to its file by
        // source and key together.
        entry.Finished = true;
        library->SaveWatchHistoryEntryAsync(entry).Wait();
    }
    std::shared_ptr<const Core::IStreamItem> File(const std::string& key, std::int64_t size,
                                                  std::optional<std::string> password = std::nullopt) {
        // Also adds the file to the scripted source, so the returned item can be resolved there.
        // With a password, the source accepts only that one.
        return source->AddFile({key, key + ".mkv", size, "https://files.example/" + key, std::move(password)});
    }
    // Gives null for a dialog that has been closed, so that an answered prompt cannot be mistaken
    // for a new one.
    std::shared_ptr<Platform::AlertDialog> ShownDialog() {
        auto dialog = Dialog();
        return dialog && dialog->IsShowing() ? dialog : nullptr;
    }
    // Types into the shown password prompt and confirms it.
    void AnswerPassword(const std::string& password) {
        auto prompt = ShownDialog();
        ASSERT_TRUE(prompt);
        // Makes sure that it is the password prompt and not the space question before typing into
        // it.
        ASSERT_EQ(prompt->Title(), UiTexts::PasswordTitle());
        harness->TypeText(password);
        ASSERT_TRUE(prompt->ClickButton(DialogInterface::ButtonPositive));
        harness->RunUntilIdle();
    }

    std::shared_ptr<Core::Testing::InMemoryJobStore> store = std::make_shared<Core::Testing::InMemoryJobStore>();
    std::shared_ptr<FakeJobService> jobs = std::make_shared<FakeJobService>();
    std::shared_ptr<CountingLibraryStore> library;
    std::shared_ptr<Core::IAppSettings> settings;
};

// With no jobs there is no source to ask about, so the library must not be queried at all.
TEST_F(LibraryTasksTest, AnEmptyJobListAsksNothingElse) {
    EXPECT_TRUE(Await(LibraryTasks::GetJobListAsync()).empty());
    EXPECT_TRUE(library->queries.empty());
}

TEST_F(LibraryTasksTest, TheJobListDropsOldWatchedDownloadsAndAsksEachSourceOnce) {
    // Saved oldest first: listed d, c, b, a.
    for (const auto& job : {Job("a", "other", BackgroundJobState::Running), Job("b", "memory", BackgroundJobState::Finished),
                            Job("c", "memory", BackgroundJobState::Finished),
                            Job("d", "memory", BackgroundJobState::Finished)}) {
        store->SaveJobAsync(job).Wait();
    }
    // The Running job a stays unwatched, so it is no candidate for removal.
    for (const char* key : {"b", "c", "d"}) Watched("memory", key);
    // Only one watched download may stay in the list. In list order d takes that place, so c and b
    // are surplus.
    Core::JobListSetting(settings).SetAsync(1).Wait();
    // Marks b as the file being played, which protects it even though it is beyond the limit.
    PlayerActivity::SetActiveStreamKey("b");
    const auto keys = Await(LibraryTasks::GetJobListAsync());
    // Three jobs belong to the source memory, yet it is asked once; the source of the running job
    // is asked once as well.
    EXPECT_EQ(library->queries, (std::map<std::string, int>{{"memory", 1}, {"other", 1}}));
    EXPECT_EQ(jobs->removed, std::vector<std::string>{"job-c"}) << "the newest stays, and so does the one in use";
    // The store still holds job-c, since the fake service removes nothing, so the result itself
    // has to leave it out. The running job-a is not part of the result either.
    EXPECT_EQ(keys, (std::set<std::string>{"job-b", "job-d"}));
    EXPECT_TRUE(LogsContain("leaves the job list"));
}

// The new file is compared with the free space first by itself, then together with what unfinished
// jobs still need. The pending job needs 5 - 1 = 4 GB, so a 2 GB file asks for 6 GB in all: 100 GB
// is enough, 5 GB is short only because of the pending job, and 1 GB is short for the file alone.
TEST_F(LibraryTasksTest, TheSpaceVerdictDecidesWhetherToAsk) {
    store->SaveJobAsync(Job("pending", "memory", BackgroundJobState::Stopped, 5 * GB, 1 * GB)).Wait();
    struct Case {
        const char* name;
        std::int64_t free;
        std::int64_t size;
        std::optional<std::string> message;
        bool confirm;
    };
    const std::vector<Case> cases = {
        {"fits", 100 * GB, 2 * GB, std::nullopt, false},
        {"short even alone", 1 * GB, 2 * GB, "The file (2.00 GB) does not fit into the free space (1.00 GB).", true},
        {"short with the pending jobs", 5 * GB, 2 * GB,
         "The file (2.00 GB) together with the unfinished downloads (4.00 GB) does not fit into the free space (5.00 GB).",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFreeBytes(c.free);
        const auto dialogsBefore = DialogCount();
        // The task is kept, not awaited, because it cannot complete until the dialog has been
        // answered.
        auto asking = LibraryTasks::ConfirmSpaceAsync(screen.get(), c.size);
        harness->RunUntilIdle();
        if (!c.message) {
            EXPECT_TRUE(Await(asking));
            EXPECT_EQ(DialogCount(), dialogsBefore);
            continue;
        }
        auto dialog = ShownDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->Title(), UiTexts::JobSpaceTitle());
        EXPECT_EQ(dialog->Message(), *c.message);
        if (!c.confirm) Snap("job-space");
        if (c.confirm) {
            dialog->ClickButton(DialogInterface::ButtonPositive);
        } else {
            // Leaving the dialog with the back key counts as a no, just as the positive button
            // counts as a yes.
            harness->PressBack();
        }
        EXPECT_EQ(Await(asking), c.confirm);
    }
}

// A 3 GB file with 1 GB free brings up the space question. When its screen closes, the waiting
// start must end with false instead of hanging, and without a toast.
TEST_F(LibraryTasksTest, ClosingTheScreenDuringTheQuestionStartsNoJob) {
    SetFreeBytes(1 * GB);
    auto starting = LibraryTasks::StartJobAsync(screen.get(), File("big", 3 * GB));
    harness->RunUntilIdle();
    ASSERT_TRUE(ShownDialog());
    screen->Finish();
    EXPECT_FALSE(Await(starting));
    EXPECT_TRUE(jobs->starts.empty());
    // Works through the queue first, so a toast that was still waiting its turn would be found as
    // well.
    ShowQueuedToasts();
    EXPECT_TRUE(harness->Toasts().empty());
}

// Cancelling the token while the question is open counts as a no: the task completes with false
// and Await does not throw.
TEST_F(LibraryTasksTest, TheQuestionEndsWithItsTokenAndOnlyItsOwnScreenCancels) {
    SetFreeBytes(1 * GB);
    Core::CancellationTokenSource cancellation;
    auto asking = LibraryTasks::ConfirmSpaceAsync(screen.get(), 3 * GB, cancellation.Token());
    harness->RunUntilIdle();
    ASSERT_TRUE(ShownDialog());
    cancellation.Cancel();
    EXPECT_FALSE(Await(asking));

    auto other = harness->StartActivity(Platform::Intent(nullptr, TestSupport::PlainScreenActivity::ClassName));
    // Within this test the name hides the fixture's stream source.
    Core::CancellationTokenSource source;
    JobStartCancellation guard(*screen, source);
    // The guard hears about other screens too, so it has to compare the destroyed one with its own
    // before it cancels.
    guard.OnActivityDestroyed(*other);
    EXPECT_FALSE(source.IsCancellationRequested());
    guard.OnActivityDestroyed(*screen);
    EXPECT_TRUE(source.IsCancellationRequested());
}

// A started job also starts the notification service with the job's id, up to API level 25 as a
// plain service and from 26 on as a foreground service. Each level has its own kind of start and
// its own file, so finding exactly one start per kind holds for both rounds.
TEST_F(LibraryTasksTest, AStartedJobIsFollowedAndTold) {
    const auto callbacksBefore = harness->GetPlatform().GetApplication()->LifecycleCallbacks().size();
    struct Case {
        int api;
        const char* kind;
    };
    for (const auto& c : std::vector<Case>{{25, "service"}, {26, "foreground-service"}}) {
        SCOPED_TRACE(c.api);
        Platform::Build::SetSdkIntForTesting(c.api);
        const std::string key = "film-" + std::to_string(c.api);
        EXPECT_TRUE(Await(LibraryTasks::StartJobAsync(screen.get(), File(key, GB))));
        ASSERT_FALSE(jobs->starts.empty());
        EXPECT_EQ(jobs->starts.back().key, key);
        EXPECT_EQ(jobs->starts.back().password, std::nullopt);
        const auto services = StartsOf(c.kind);
        ASSERT_EQ(services.size(), 1u);
        EXPECT_EQ(services[0].Request.GetComponent(), std::string(JobNotificationService::ClassName));
        EXPECT_EQ(services[0].Request.GetStringExtra(JobNotificationService::ExtraJobId), "job-" + key);
        EXPECT_TRUE(ToastsContain("Downloading " + key + ".mkv has started.", Platform::Toast::LengthLong));
        // Back at the earlier count: a lifecycle callback registered for the length of a start
        // must be removed again, or each download would leave one behind.
        EXPECT_EQ(harness->GetPlatform().GetApplication()->LifecycleCallbacks().size(), callbacksBefore);
    }
    // The API level is set through a static call, so it is put back for the tests that follow.
    Platform::Build::ResetForTesting();
}

// The 1 GB file fits into the 100 GB that SetUp provides, so the password prompt is the first
// dialog. A wrong password brings a second prompt with a different explanation, and cancelling
// that one ends the start without a job or a toast.
TEST_F(LibraryTasksTest, AWrongPasswordIsAskedAgainAndCancellingEndsQuietly) {
    auto item = File("locked", GB, "right");
    auto starting = LibraryTasks::StartJobAsync(screen.get(), item);
    harness->RunUntilIdle();
    ASSERT_TRUE(ShownDialog());
    EXPECT_EQ(ShownDialog()->Message(), UiTexts::PasswordExplanation());
    EXPECT_EQ(ShownDialog()->ButtonText(DialogInterface::ButtonPositive), UiTexts::JobPasswordConfirm());
    AnswerPassword("wrong");
    // The password is checked asynchronously, so the second prompt may need several rounds of the
    // main loop. The first prompt is closed by now and ShownDialog ignores it.
    RunUntil([&] { return ShownDialog() != nullptr; });
    ASSERT_TRUE(ShownDialog());
    EXPECT_EQ(ShownDialog()->Message(), UiTexts::PasswordRetryExplanation());
    ShownDialog()->ClickButton(DialogInterface::ButtonNegative);
    EXPECT_FALSE(Await(starting));
    EXPECT_TRUE(jobs->starts.empty());
    ShowQueuedToasts();
    EXPECT_TRUE(harness->Toasts().empty());

    // A new start asks again from the beginning, and the accepted password is handed on to the job
    // service.
    starting = LibraryTasks::StartJobAsync(screen.get(), item);
    harness->RunUntilIdle();
    AnswerPassword("right");
    EXPECT_TRUE(Await(starting));
    ASSERT_EQ(jobs->starts.size(), 1u);
    EXPECT_EQ(jobs->starts[0].password, "right");
}

TEST_F(LibraryTasksTest, AnUnreachableSourceEndsTheStartWithItsMessage) {
    auto item = File("locked", GB, "right");
    // The failure strikes when the password is tried out, which is after the first prompt.
    source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::Resolve,
                       std::make_exception_ptr(Core::HttpRequestException("offline")));
    auto starting = LibraryTasks::StartJobAsync(screen.get(), item);
    harness->RunUntilIdle();
    // Counted while the first prompt is open, so any further dialog would raise the number. A
    // connection error must not be treated as a wrong password.
    const auto dialogsBefore = DialogCount();
    AnswerPassword("right");
    EXPECT_FALSE(Await(starting));
    EXPECT_EQ(DialogCount(), dialogsBefore) << "no second prompt";
    EXPECT_TRUE(ToastsContain(UiTexts::JobStartFailed(), Platform::Toast::LengthLong));
    EXPECT_TRUE(jobs->starts.empty());
}

// An error from the job service becomes a false result with a toast and a log record; it does not
// come out of the task as an exception.
TEST_F(LibraryTasksTest, AFailingJobStartIsTold) {
    jobs->failing.insert("busy");
    EXPECT_FALSE(Await(LibraryTasks::StartJobAsync(screen.get(), File("busy", GB))));
    EXPECT_TRUE(ToastsContain(UiTexts::JobStartFailed(), Platform::Toast::LengthLong));
    EXPECT_TRUE(LogsContain("could not be started"));
}

// The refused second file must not stop the third: e1 and e3 start, so the result is 2 and e3 is
// the second recorded start. Each started job gets its own service start, while a single toast
// tells the total, and the log names the file that failed.
TEST_F(LibraryTasksTest, ABatchSkipsItsFailuresAndTellsTheCount) {
    jobs->failing.insert("e2");
    const auto started =
        Await(LibraryTasks::StartJobsAsync(screen.get(), {File("e1", GB), File("e2", GB), File("e3", GB)}));
    EXPECT_EQ(started, 2);
    ASSERT_EQ(jobs->starts.size(), 2u);
    EXPECT_EQ(jobs->starts[1].key, "e3");
    EXPECT_EQ(StartsOf("foreground-service").size(), 2u);
    EXPECT_TRUE(ToastsContain("Downloads started: 2", Platform::Toast::LengthLong));
    EXPECT_TRUE(LogsContain("e2.mkv"));
}

TEST_F(LibraryTasksTest, SizesAreTheSystemsTexts) {
    // A negative size is shown as zero, and the units are decimal, so 1500 bytes are 1.5 kB.
    EXPECT_EQ(LibraryTasks::FormatBytes(screen.get(), -5), "0 B");
    EXPECT_EQ(LibraryTasks::FormatBytes(screen.get(), 1500), "1.50 kB");
    EXPECT_EQ(LibraryTasks::FormatBytes(nullptr, 1500), "1500") << "without the system's text, the number";
    SetFreeBytes(123);
    // The number comes back unchanged, as SetUp has removed the storage reserve.
    EXPECT_EQ(LibraryTasks::GetFreeBytes(screen.get()), 123);
}

// Both the call and the wait are inside the macro, so it does not matter which of them throws. In
// the batch case the list itself exists and its single item is null.
TEST_F(LibraryTasksTest, MissingArgumentsAreRefused) {
    EXPECT_THROW(Await(LibraryTasks::StartJobAsync(nullptr, File("x", 1))), Core::ArgumentNullException);
    EXPECT_THROW(Await(LibraryTasks::StartJobAsync(screen.get(), nullptr)), Core::ArgumentNullException);
    EXPECT_THROW(Await(LibraryTasks::StartJobsAsync(screen.get(), {nullptr})), Core::ArgumentNullException);
    EXPECT_THROW(Await(LibraryTasks::ConfirmSpaceAsync(nullptr, 1)), Core::ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::App

/*
 * Checks the list page that shows background jobs, storage space and the number of downloads to
 * keep. The jobs come from an in-memory store, while stop and restart go to HeldJobService, whose
 * tasks stay pending until a test completes them. This lets a test look at the page in the middle
 * of an operation. SetJobs has to run before OpenJobs because it replaces the store and rebuilds
 * the services. Mark and Notifications pick out the notification intents started after a given
 * point.
 */
#include <gtest/gtest.h>

#include "app/settings/ToggleListStep.h"
#include "app/tvhome/JobNotificationService.h"
#include "core/jobs/IJobService.h"
#include "core/settingobjects/JobListSetting.h"
#include "core/settingobjects/StorageReserveSetting.h"
#include "core/testing/InMemoryJobStore.h"
#include "platform/app/Intent.h"
#include "platform/os/Folders.h"
#include "platform/text/Formatter.h"
#include "platform/widget/AlertDialog.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using Core::BackgroundJob;
using Core::BackgroundJobState;
using Jobs = ToggleListStep;

// The key and the name are built from the id, so Job("a", ...) gets "key-a" and "File a". The last
// argument is the number of bytes downloaded so far, which the space text adds up.
BackgroundJob Job(const std::string& id, BackgroundJobState state, std::int64_t done = 0) {
    return BackgroundJob(id, "memory", "key-" + id, "File " + id, std::nullopt, 1000, state, done);
}

// A job service whose stop and restart wait until the test releases them.
class HeldJobService : public Core::IJobService {
public:
    Core::Task<BackgroundJob> StartJobAsync(std::shared_ptr<Core::IStreamSource>, std::shared_ptr<const Core::IStreamItem>,
                                            std::optional<std::string>, Core::CancellationToken) override {
        // No test here starts a new job, so an unexpected start fails with an exception and does
        // not pass as a success.
        return Core::Task<>::FromException<BackgroundJob>(std::make_exception_ptr(Core::InvalidOperationException("unused")));
    }
    Core::Task<> PauseJobAsync(std::string, Core::CancellationToken) override { return Core::Task<>::CompletedTask(); }
    Core::Task<std::optional<BackgroundJob>> ResumeJobAsync(std::shared_ptr<Core::IStreamSource>, std::string,
                                                            Core::CancellationToken) override {
        return Core::Task<>::FromResult(std::optional<BackgroundJob>());
    }
    // Counts the call and hands out the pending task, so the page stays busy until a test sets the
    // result of Stop.
    Core::Task<std::int32_t> PauseAllJobsAsync(Core::CancellationToken) override {
        ++Stops;
        return Stop.GetTask();
    }
    // Also keeps the source it was given, so a test can check that the page passed on the
    // registered one.
    Core::Task<std::vector<BackgroundJob>> ResumeAllJobsAsync(std::shared_ptr<Core::IStreamSource> source,
                                                              Core::CancellationToken) override {
        ++Restarts;
        LastSource = source;
        return Restart.GetTask();
    }
    Core::Task<> RemoveJobAsync(std::string, Core::CancellationToken) override { return Core::Task<>::CompletedTask(); }
    Core::JobProgressChangedEvent& ProgressChanged() override { return m_event; }

    Core::TaskCompletionSource<std::int32_t> Stop;
    Core::TaskCompletionSource<std::vector<BackgroundJob>> Restart;
    int Stops = 0;
    int Restarts = 0;
    std::shared_ptr<Core::IStreamSource> LastSource;

private:
    Core::JobProgressChangedEvent m_event;
};

class JobsStepTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        // The lambda reads jobStore when it runs, not when it is set. That is why SetJobs can swap
        // the pointer and call BuildServices again.
        extraRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IJobStore>(jobStore);
            services.AddSingleton<Core::IJobService>(std::static_pointer_cast<Core::IJobService>(jobService));
        };
        BuildServices();
        // The replacement answers for each path with the current value of freeBytes, so a test can
        // change the figure without installing the function again.
        Platform::Folders::SetFreeBytesFunction([this](const std::filesystem::path&) { return freeBytes; });
    }
    void TearDown() override {
        // The function holds a pointer to this fixture and must be removed before the fixture goes
        // away, or a later call would use a dead object.
        Platform::Folders::SetFreeBytesFunction(nullptr);
        SettingsPageTest::TearDown();
    }
    void SetJobs(std::vector<BackgroundJob> jobs) {
        jobStore = std::make_shared<Core::Testing::InMemoryJobStore>(std::move(jobs));
        BuildServices();
    }
    std::shared_ptr<Jobs> OpenJobs() {
        OpenStep([] { return std::make_shared<Jobs>(); });
        return Step<Jobs>();
    }
    // Keeps the order in which the intents were started and leaves out those for other components.
    std::vector<Platform::Intent> Notifications(std::size_t mark) const {
        std::vector<Platform::Intent> found;
        for (const auto& intent : StartedSince(mark)) {
            if (intent.GetComponent() == std::string(JobNotificationService::ClassName)) found.push_back(intent);
        }
        return found;
    }

    std::shared_ptr<Core::Testing::InMemoryJobStore> jobStore = std::make_shared<Core::Testing::InMemoryJobStore>();
    std::shared_ptr<HeldJobService> jobService = std::make_shared<HeldJobService>();
    std::int64_t freeBytes = 5'000'000'000;
};

TEST_F(JobsStepTest, CountsFollowTheStates) {
    std::vector<BackgroundJob> jobs;
    // One job for each state value from 0 to 6. Two of the seven count as running and one as
    // stopped; the other four appear in neither number.
    for (int state = 0; state <= 6; ++state) jobs.push_back(Job(std::to_string(state), static_cast<BackgroundJobState>(state)));
    EXPECT_EQ(Jobs::CountJobs(jobs), std::make_pair(2, 1));
    EXPECT_EQ(Jobs::CountJobs({}), std::make_pair(0, 0));
    SetJobs(jobs);
    auto step = OpenJobs();
    ASSERT_TRUE(step);
    EXPECT_EQ(Ids(step), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(Description(step, Jobs::ActiveRowId), "Running: 2");
    EXPECT_EQ(Description(step, Jobs::FailedRowId), "Stopped: 1");
}

TEST_F(JobsStepTest, TheSpaceTextNamesReserveUsedAndFreeBytes) {
    // The figure for downloaded files is 400,000,000 + 600,000,000 = 1,000,000,000, so the partial
    // bytes of a running job count as well as a finished file.
    SetJobs({Job("a", BackgroundJobState::Running, 400'000'000), Job("b", BackgroundJobState::Finished, 600'000'000)});
    freeBytes = 2'500'000'000;
    auto step = OpenJobs();
    const std::string culture = Platform::Culture::Current();
    // The test has stored no reserve at this point, so the text names the default of 1073741824
    // bytes, which is 1024 * 1024 * 1024.
    const std::string expected = "Keep free: " + Platform::Formatter::FormatFileSize(1073741824, culture) +
                                 " · downloaded files: " + Platform::Formatter::FormatFileSize(1'000'000'000, culture) +
                                 " · free: " + Platform::Formatter::FormatFileSize(2'500'000'000, culture);
    EXPECT_EQ(Description(step, Jobs::SpaceRowId), expected);

    // Storing an empty reserve differs from storing none: it means no reserve, and the default
    // does not come back. SpaceText is called on the open page and picks up the change.
    Core::StorageReserveSetting(settings).SetAsync(std::nullopt).Wait();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text and ignores the figures after it.
    EXPECT_EQ(step->SpaceText().rfind("Keep free: " + UiTexts::JobsNoReserve(), 0), 0u) << step->SpaceText();
}

TEST_F(JobsStepTest, IndexOfOptionMatchesOrFallsBackToTheFirst) {
    const std::vector<std::int32_t> counts{0, 1, 3, 5, 10};
    // 5 stands at index 3 of the list. 7 is not in it, so the first entry is taken.
    EXPECT_EQ(Jobs::IndexOfOption(counts, 5), 3);
    EXPECT_EQ(Jobs::IndexOfOption(counts, 7), 0);
    const auto limits = Jobs::SpaceOptions();
    EXPECT_EQ(Jobs::IndexOfOption(limits, std::nullopt), 0);
    // The list begins with the entry for no limit, which moves each real option up by one: option
    // 1 of the setting is found at index 2.
    EXPECT_EQ(Jobs::IndexOfOption(limits, Core::StorageReserveSetting::Options()[1]), 2);
    EXPECT_EQ(Jobs::IndexOfOption(limits, Core::JobSpaceLimit{99, 1}), 0);
    EXPECT_EQ(Jobs::CountText(0), UiTexts::JobsKeepAll());
    EXPECT_EQ(Jobs::CountText(1), UiTexts::JobsKeepOne());
    EXPECT_EQ(Jobs::CountText(5), "Keep the newest 5");
}

TEST_F(JobsStepTest, ClicksAreIgnoredWhileAStopRuns) {
    SetJobs({Job("a", BackgroundJobState::Running)});
    auto step = OpenJobs();
    // The task behind this stop stays pending, so the page is busy during the next three clicks.
    // They must not stop again, restart anything or open the dialog.
    Click(Jobs::ActiveRowId);
    EXPECT_TRUE(step->IsBusy());
    Click(Jobs::ActiveRowId);
    Click(Jobs::FailedRowId);
    Click(Jobs::CountRowId);
    EXPECT_EQ(jobService->Stops, 1);
    EXPECT_EQ(jobService->Restarts, 0);
    EXPECT_FALSE(harness.ShownDialog());
    // The held service does not change the store, so the test writes the stopped job itself. This
    // comes before the release because the page reads its counts again once the stop completes.
    jobStore->SaveJobAsync(Job("a", BackgroundJobState::Stopped)).Wait();
    // The result is the number of stopped jobs, which the toast repeats.
    jobService->Stop.SetResult(1);
    ASSERT_TRUE(RunUntil([&] { return !step->IsBusy(); }));
    EXPECT_EQ(LastToast(), "Downloads stopped: 1");
    EXPECT_EQ(Description(step, Jobs::ActiveRowId), "Running: 0");
    EXPECT_EQ(Description(step, Jobs::FailedRowId), "Stopped: 1");
}

TEST_F(JobsStepTest, ARestartNotifiesEachStartedJob) {
    SetJobs({Job("a", BackgroundJobState::Stopped), Job("b", BackgroundJobState::Stopped)});
    auto step = OpenJobs();
    // The mark is taken after the page has opened, so only intents started by the click are
    // counted.
    const auto mark = Mark();
    Click(Jobs::FailedRowId);
    // The restart is pending since the click; setting its result now lets the page go on and send
    // one notification for each returned job, in the returned order.
    jobService->Restart.SetResult({Job("a", BackgroundJobState::Queued), Job("b", BackgroundJobState::Queued)});
    ASSERT_TRUE(RunUntil([&] { return !step->IsBusy(); }));
    EXPECT_EQ(jobService->LastSource, source);
    const auto notified = Notifications(mark);
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[0].GetStringExtra(JobNotificationService::ExtraJobId), std::string("a"));
    EXPECT_EQ(notified[1].GetStringExtra(JobNotificationService::ExtraJobId), std::string("b"));
    EXPECT_EQ(LastToast(), "Downloads continued: 2");
}

TEST_F(JobsStepTest, ARestartFinishingAfterTheStepClosedNotifiesNothing) {
    SetJobs({Job("a", BackgroundJobState::Stopped)});
    OpenJobs();
    const auto mark = Mark();
    Click(Jobs::FailedRowId);
    // The page is closed while the restart is still pending, so the result arrives when nobody is
    // there to receive it.
    harness.TopActivity()->Finish();
    harness.RunUntilIdle();
    jobService->Restart.SetResult({Job("a", BackgroundJobState::Queued)});
    // The continuation must get its chance to run first; otherwise the empty list would prove
    // nothing.
    harness.RunUntilIdle();
    EXPECT_TRUE(Notifications(mark).empty());
}

TEST_F(JobsStepTest, PickingACountStoresItAndDescribesIt) {
    // 7 is a valid number but not one of the choices, so the dialog opens with its first entry
    // checked.
    settings->SetAsync(std::string(Core::JobListSetting::Key), std::string("7")).Wait();
    auto step = OpenJobs();
    Click(Jobs::CountRowId);
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->CheckedItem(), 0);
    // Entry 2 of the choices 0, 1, 3, 5, 10 is the count 3.
    dialog->ClickItem(2);
    ASSERT_TRUE(RunUntil([&] { return Core::JobListSetting(settings).GetAsync().Result() == 3; }));
    EXPECT_EQ(Description(step, Jobs::CountRowId), "Keep the newest 3");
}

}  // namespace
}  // namespace Tavro::App::Tests

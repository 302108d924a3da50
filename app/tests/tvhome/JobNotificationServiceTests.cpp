/*
 * Checks how job progress becomes one desktop notification, first inside the process and then over
 * D-Bus. In the fixture's tests a start and some progress events go in, the loop is run by hand,
 * and the outcome is read from the service, the manager and the recording presenter. Job records
 * come from a store whose lookups can be blocked, so a test decides whether the record or the
 * progress arrives first. The two D-Bus tests start no service: they call the desktop presenter
 * directly, once with a notification server on a private bus and once without.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "app/host/MainApplication.h"
#include "app/tvhome/JobNotificationService.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/testing/InMemoryJobStore.h"
#include "platform/Platform.h"
#include "platform/app/Context.h"
#include "platform/app/DesktopNotifications.h"
#include "platform/app/NotificationManager.h"
#include "platform/app/Service.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/testing/PrivateSessionBus.h"

namespace Tavro::App::Tests {
namespace {

using Core::BackgroundJob;
using Core::BackgroundJobState;

// Only the progress event matters to the notification.
class ProgressOnlyJobService : public Core::IJobService {
public:
    Core::Task<BackgroundJob> StartJobAsync(std::shared_ptr<Core::IStreamSource>, std::shared_ptr<const Core::IStreamItem>,
                                            std::optional<std::string>, Core::CancellationToken = {}) override {
        // The calls in this class return finished tasks with empty results, so code that awaits
        // them goes straight on and no job runs. Progress reaches the service through Raise alone.
        return Core::Task<>::FromResult(BackgroundJob());
    }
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
    Core::Task<> RemoveJobAsync(std::string, Core::CancellationToken = {}) override { return Core::Task<>::CompletedTask(); }
    Core::JobProgressChangedEvent& ProgressChanged() override { return progress; }

    // Passes this object as the sender. It may be called from any thread the test picks; the
    // worker thread test relies on that.
    void Raise(const BackgroundJob& job) { progress.Raise(*this, Core::JobProgressEventArgs{job}); }
    Core::JobProgressChangedEvent progress;
};

// Keeps every notification shown and closed.
class RecordingPresenter : public Platform::NotificationPresenter {
public:
    // Takes a copy, so a later update of the same notification leaves the earlier entries as they
    // were and the order of calls can be checked.
    void Show(int id, const Platform::Notification& notification) override { shown.emplace_back(id, notification); }
    void Close(int id) override { closed.push_back(id); }
    std::vector<std::pair<int, Platform::Notification>> shown;
    std::vector<int> closed;
};

// A store whose lookups can be held until the test lets them go.
class GatedJobStore : public Core::Testing::InMemoryJobStore {
public:
    Core::Task<std::optional<BackgroundJob>> GetJobAsync(std::string jobId,
                                                         Core::CancellationToken token = {}) override {
        // Blocks the calling thread itself, not just the task, so a gated lookup must run off the
        // main loop or the test would hang here. The record is read after the wait and is
        // therefore the one stored at the moment of release.
        if (gated) released.wait();
        return InMemoryJobStore::GetJobAsync(std::move(jobId), token);
    }
    // Atomic because the test sets it on its own thread while lookups may read it on others. Set
    // it before the start whose lookup is to be held.
    std::atomic<bool> gated{false};
    // Can be fulfilled once per fixture: a second set_value would throw. After that lookups pass
    // even with the gate still set.
    std::promise<void> release;
    // Shared, so that several held lookups can wait on the one release. It must stay below the
    // promise, which has to exist before its future is taken.
    std::shared_future<void> released = release.get_future().share();
};

// Mind the order: total comes before done, and both are plain integers, so swapped arguments would
// still compile. Job("a", "Film A", 1000, 333) is 333 of 1000 done.
BackgroundJob Job(std::string id, std::string name, std::int64_t total, std::int64_t done,
                  BackgroundJobState state = BackgroundJobState::Running) {
    return BackgroundJob(std::move(id), "source", "key-" + name, std::move(name), std::nullopt, total, state, done);
}

class JobNotificationServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host creates the service by class name, so the name has to be registered before a
        // test calls Start.
        Platform::ServiceHost::Instance().Register<JobNotificationService>(JobNotificationService::ClassName);
        harness.GetPlatform().SetNotificationManager(manager);
        Core::ServiceCollection services;
        services.AddSingleton<Core::IJobService>(std::static_pointer_cast<Core::IJobService>(jobs));
        services.AddSingleton<Core::IJobStore>(std::static_pointer_cast<Core::IJobStore>(store));
        // The service finds the job events and the store through the application's provider, so
        // this has to be in place before the first start too.
        MainApplication::SetServices(services.BuildServiceProvider());
    }
    void TearDown() override {
        // Services are stopped while the provider still exists; with the two lines swapped, a
        // service could be shut down after its dependencies were taken from the application.
        Platform::ServiceHost::Instance().StopAll();
        MainApplication::SetServices(nullptr);
    }
    // Gives null when no instance runs, which is how the tests see that the service has stopped.
    // The cast is unchecked and holds because SetUp registers this very type under the name.
    std::shared_ptr<JobNotificationService> Running() {
        return std::static_pointer_cast<JobNotificationService>(
            Platform::ServiceHost::Instance().Running(JobNotificationService::ClassName));
    }
    // Runs the loop until the pool's lookups have come back.
    void Settle() {
        // Lookups end on other threads at a time the loop can't know, so idle once does not mean
        // finished. The 200 rounds sleep 1 ms each, at least 200 ms in all, and run for their full
        // length because some tests check that nothing more happens.
        for (int i = 0; i < 200; ++i) {
            harness.RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Picks up what was posted during the last sleep.
        harness.RunUntilIdle();
    }

    // Declared first, so the platform is built before the members below and outlives them.
    Platform::Testing::PlatformHarness harness;
    Platform::Context context;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    // Built from the presenter, which must therefore stay declared above it. Tests keep both: the
    // manager tells what is active now, the presenter what was shown and closed so far.
    std::shared_ptr<Platform::NotificationManager> manager = std::make_shared<Platform::NotificationManager>(presenter);
    std::shared_ptr<ProgressOnlyJobService> jobs = std::make_shared<ProgressOnlyJobService>();
    std::shared_ptr<GatedJobStore> store = std::make_shared<GatedJobStore>();
};

TEST_F(JobNotificationServiceTest, PercentAndTitleFollowTheRunningJobs) {
    struct Case {
        const char* name;
        std::vector<BackgroundJob> running;
        std::string title;
        std::string text;
        bool hasProgress;
        bool indeterminate;
    };
    // The first case sums both jobs: 50 + 150 of 100 + 300 is 200 of 400, so 50%. A total of 0
    // gives no ratio, hence 0% with an indeterminate bar. 333 of 1000 is 33.3 and shows as 33%.
    // With no job the title falls back to the application's name and the bar goes.
    const std::vector<Case> cases = {
        {"two jobs", {Job("a", "Film A", 100, 50), Job("b", "Film B", 300, 150)}, "Downloads: 2", "50%", true, false},
        {"one job of unknown size", {Job("a", "Film A", 0, 0)}, "Downloading Film A", "0%", true, true},
        {"one job", {Job("a", "Film A", 1000, 333)}, "Downloading Film A", "33%", true, false},
        {"no job", {}, "Tavro", "Downloads: 0", false, false},
    };
    store->SaveJobAsync(Job("a", "Film A", 100, 50)).Wait();
    JobNotificationService::Start(&context, "a");
    harness.RunUntilIdle();
    // Keeps the service alive for the whole loop, even though the finished events below empty its
    // map and may lead to its stop.
    auto service = Running();
    ASSERT_TRUE(service);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean map: finish what runs, then raise the case's jobs.
        for (const auto& id : {"a", "b"}) jobs->Raise(Job(id, "x", 1, 1, BackgroundJobState::Finished));
        // The job changes are visible in BuildNotification at once; the loop is not run between
        // raising and reading.
        for (const auto& job : c.running) jobs->Raise(job);
        const auto notification = service->BuildNotification();
        EXPECT_EQ(notification.Title, c.title);
        EXPECT_EQ(notification.Text, c.text);
        EXPECT_EQ(notification.HasProgress, c.hasProgress);
        EXPECT_EQ(notification.Indeterminate, c.indeterminate);
        EXPECT_TRUE(notification.Ongoing);
        EXPECT_EQ(notification.ChannelId, JobNotificationService::JobsChannelId);
    }
    const auto channel = manager->GetNotificationChannel(JobNotificationService::JobsChannelId);
    ASSERT_TRUE(channel);
    EXPECT_FALSE(channel->ShowBadge);
    EXPECT_EQ(channel->Importance, 2);
    // Pins the length of the channel id, so an id of another length can't slip in unnoticed.
    EXPECT_EQ(std::string(JobNotificationService::JobsChannelId).size(), 13u);
}

TEST_F(JobNotificationServiceTest, WorkerThreadProgressEndsWithTheServiceStopped) {
    store->SaveJobAsync(Job("a", "Film A", 100, 0)).Wait();
    JobNotificationService::Start(&context, "a");
    Settle();
    ASSERT_TRUE(Running());
    // No progress has been raised yet, so this one job can come only from the stored record.
    EXPECT_EQ(Running()->RunningCount(), 1u);
    std::thread worker([&] {
        // The last round reports 100 of 100 but still as running. The end of the job is a report
        // of its own, told by its state and not by its numbers.
        for (int done = 10; done <= 100; done += 10) jobs->Raise(Job("a", "Film A", 100, done));
        jobs->Raise(Job("a", "Film A", 100, 100, BackgroundJobState::Finished));
    });
    // Joining first means every report has been raised before the main loop handles what the
    // worker left for it.
    worker.join();
    Settle();
    EXPECT_FALSE(Running());
    EXPECT_TRUE(manager->Active().empty());
    // Must stop the test when empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(presenter->closed.empty());
    EXPECT_EQ(presenter->closed.back(), JobNotificationService::NotificationId);
    // One notification id for all of it.
    for (const auto& [id, shown] : presenter->shown) EXPECT_EQ(id, JobNotificationService::NotificationId);
}

TEST_F(JobNotificationServiceTest, AFinishedOrUnknownJobStopsAtOnceAndANewerStartKeepsItRunning) {
    store->SaveJobAsync(Job("done", "Old film", 100, 100, BackgroundJobState::Finished)).Wait();
    // The stored record exists but says finished, so there is nothing to show and the service ends
    // after its lookup.
    JobNotificationService::Start(&context, "done");
    Settle();
    EXPECT_FALSE(Running());

    JobNotificationService::Start(&context, "missing");
    Settle();
    EXPECT_FALSE(Running());

    // A lookup that finds nothing does not stop a service that a newer job's start keeps.
    store->SaveJobAsync(Job("b", "Film B", 100, 10)).Wait();
    // Both starts are made before the loop runs, so one service instance gets them as start 1 and
    // start 2. The lookup for "missing" ends start 1, and since 2 is the latest the service stays
    // for "b".
    JobNotificationService::Start(&context, "missing");
    JobNotificationService::Start(&context, "b");
    Settle();
    ASSERT_TRUE(Running());
    EXPECT_EQ(Running()->RunningCount(), 1u);
    // The two starts further up don't count: those services have stopped, and a new instance
    // numbers from 1 again.
    EXPECT_EQ(Running()->LastStartId(), 2);
}

TEST_F(JobNotificationServiceTest, ProgressReportedDuringTheLookupIsNotUndoneByTheStoredRecord) {
    store->SaveJobAsync(Job("a", "Film A", 100, 50)).Wait();
    store->SaveJobAsync(Job("b", "Film B", 100, 10)).Wait();
    // From here both lookups hang, while the service itself can still be created and hear
    // progress.
    store->gated = true;
    JobNotificationService::Start(&context, "a");
    JobNotificationService::Start(&context, "b");
    harness.RunUntilIdle();
    auto service = Running();
    ASSERT_TRUE(service);
    // The store still says 50 of 100 for "a" and running for "b". If those late records won, the
    // text would not be 33% and the count would be 2.
    jobs->Raise(Job("a", "Film A", 1000, 333));
    jobs->Raise(Job("b", "Film B", 100, 100, BackgroundJobState::Finished));
    store->release.set_value();
    Settle();
    ASSERT_TRUE(Running());
    EXPECT_EQ(service->RunningCount(), 1u);
    const auto notification = service->BuildNotification();
    EXPECT_EQ(notification.Title, "Downloading Film A");
    EXPECT_EQ(notification.Text, "33%");

    // The last job's end stops the service; no stored record brings it back.
    jobs->Raise(Job("a", "Film A", 1000, 1000, BackgroundJobState::Finished));
    Settle();
    EXPECT_FALSE(Running());
}

TEST_F(JobNotificationServiceTest, StartNeedsAContextAndAJobId) {
    EXPECT_THROW(JobNotificationService::Start(nullptr, "a"), Core::ArgumentNullException);
    // An empty id is refused in the caller, before an intent is recorded or a service created.
    EXPECT_THROW(JobNotificationService::Start(&context, ""), Core::ArgumentException);
    JobNotificationService::Start(&context, "a");
    const auto& started = harness.GetPlatform().Activities().StartedIntents();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.back().Kind, "foreground-service");
}

// ---- the desktop's notification server on a private bus ----

class FakeNotificationServer final : public QDBusVirtualObject {
public:
    // One record for both methods; fields of the other method keep their defaults. The timeout
    // starts at -1 so that a received 0 can be told from no value.
    struct Call {
        std::string member;
        std::uint32_t replacesId = 0;
        std::string summary;
        std::string body;
        QVariantMap hints;
        std::int32_t timeout = -1;
        std::uint32_t closedId = 0;
    };
    std::vector<Call> calls;
    std::uint32_t nextId = 700;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        // Notify takes eight arguments by the desktop notification specification: 1 is the id to
        // replace, 3 the summary, 4 the body, 6 the hints and 7 the timeout. A message of another
        // shape is not handled.
        if (message.member() == QLatin1String("Notify") && args.size() == 8) {
            Call call;
            call.member = "Notify";
            call.replacesId = args[1].toUInt();
            call.summary = args[3].toString().toStdString();
            call.body = args[4].toString().toStdString();
            // The map arrives still packed as a QDBusArgument, so it needs the D-Bus cast to be
            // unpacked.
            call.hints = qdbus_cast<QVariantMap>(args[6]);
            call.timeout = args[7].toInt();
            calls.push_back(call);
            // A replacement keeps its id, a new notification gets the next one. The counter is
            // raised before use, so the first id is 701.
            const std::uint32_t id = call.replacesId ? call.replacesId : ++nextId;
            // The variant has to hold an unsigned 32-bit value, as this is the type the caller
            // expects in the reply.
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification") && args.size() == 1) {
            Call call;
            call.member = "CloseNotification";
            call.closedId = args[0].toUInt();
            calls.push_back(call);
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
};

Platform::Notification Progress(int percent) {
    return Platform::NotificationCompat::Builder(nullptr, "tavro-jobs-v1")
        .SetContentTitle("Downloading Film")
        .SetContentText(std::to_string(percent) + "%")
        .SetProgress(100, percent, false)
        .Build();
}

TEST(NotificationsDbusTest, TheServerSeesReplacesIdHintsAndTheClose) {
    // Qt's D-Bus classes need an application object, and this test has no harness to create one.
    Platform::Testing::PlatformHarness::EnsureQtApplication();
    Platform::Testing::PrivateSessionBus bus;
    if (bus.Address.empty()) GTEST_SKIP() << "dbus-daemon is not available";
    // A named connection of its own, so the server and the presenter talk over the bus like two
    // programs.
    auto server = QDBusConnection::connectToBus(QString::fromStdString(bus.Address), QStringLiteral("fake-notifications"));
    ASSERT_TRUE(server.isConnected());
    FakeNotificationServer fake;
    // The object is registered before the service name, so nobody can find the name and then miss
    // the object.
    ASSERT_TRUE(server.registerVirtualObject(QString::fromLatin1(Platform::DesktopNotifications::Path), &fake));
    ASSERT_TRUE(server.registerService(QString::fromLatin1(Platform::DesktopNotifications::Service)));

    auto presenter = Platform::DesktopNotifications::Create("Tavro");
    presenter->Show(JobNotificationService::NotificationId, Progress(10));
    // Called before the loop has delivered the first reply. Sent at once it would carry 0 and open
    // a second notification; it has to carry 701 instead.
    presenter->Show(JobNotificationService::NotificationId, Progress(40));  // waits for the server's id
    ASSERT_TRUE(Platform::Testing::PumpEventsUntil([&] { return fake.calls.size() == 2; }));
    EXPECT_EQ(fake.calls[0].replacesId, 0u);
    EXPECT_EQ(fake.calls[1].replacesId, 701u);
    EXPECT_EQ(fake.calls[1].summary, "Downloading Film");
    EXPECT_EQ(fake.calls[1].body, "40%");
    // In the specification 0 means the notification does not expire by itself, which suits a job
    // of unknown length.
    EXPECT_EQ(fake.calls[1].timeout, 0);
    EXPECT_EQ(fake.calls[1].hints.value(QStringLiteral("category")).toString(), QStringLiteral("transfer"));
    EXPECT_EQ(fake.calls[1].hints.value(QStringLiteral("value")).toInt(), 40);
    EXPECT_EQ(fake.calls[1].hints.value(QStringLiteral("urgency")).toInt(), 0);
    presenter->Close(JobNotificationService::NotificationId);
    ASSERT_TRUE(Platform::Testing::PumpEventsUntil([&] { return fake.calls.size() == 3; }));
    EXPECT_EQ(fake.calls[2].member, "CloseNotification");
    // The presenter translates its own id to the one the server gave out.
    EXPECT_EQ(fake.calls[2].closedId, 701u);
    EXPECT_FALSE(Platform::CurrentInWindowNotice().Shown);
    // The presenter goes first, while the server it talks to is still on the bus.
    presenter.reset();
    server.unregisterService(QString::fromLatin1(Platform::DesktopNotifications::Service));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

TEST(NotificationsDbusTest, WithoutAServerTheNoticeShowsInTheWindow) {
    Platform::Testing::PlatformHarness harness;
    Platform::Testing::PrivateSessionBus bus;
    if (bus.Address.empty()) GTEST_SKIP() << "dbus-daemon is not available";
    auto presenter = Platform::DesktopNotifications::Create("Tavro");
    presenter->Show(JobNotificationService::NotificationId, Progress(25));
    // That no server answers is learned only through the loop, so the first notice has to be
    // waited for.
    ASSERT_TRUE(Platform::Testing::PumpEventsUntil([] { return Platform::CurrentInWindowNotice().Shown; }));
    const auto notice = Platform::CurrentInWindowNotice();
    EXPECT_EQ(notice.Title, "Downloading Film");
    EXPECT_EQ(notice.Text, "25%");
    EXPECT_EQ(notice.Progress, 25);
    presenter->Show(JobNotificationService::NotificationId, Progress(60));
    // No pumping here or after Close: once the presenter has fallen back to the window, its
    // changes show at once.
    EXPECT_EQ(Platform::CurrentInWindowNotice().Progress, 60);
    presenter->Close(JobNotificationService::NotificationId);
    EXPECT_FALSE(Platform::CurrentInWindowNotice().Shown);
}

}  // namespace
}  // namespace Tavro::App::Tests

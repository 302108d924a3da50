#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/async/Task.h"
#include "core/jobs/BackgroundJob.h"
#include "platform/app/NotificationManager.h"
#include "platform/app/Service.h"

namespace Tavro::Core {
class IJobService;
class IJobStore;
struct JobProgressEventArgs;
}  // namespace Tavro::Core

namespace Tavro::Platform {
class Context;
class Handler;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The service that shows the running background jobs as one ongoing progress notification and
// stops itself when no job is left. It follows the job service's progress event and looks up the
// job named in each start request. Progress events and lookups may come on any thread; the job map
// is kept under a lock, and the notification and the stop are posted to the main thread.
class JobNotificationService final : public Platform::Service {
public:
    static constexpr const char* ClassName = "JobNotificationService";
    // The id of the job to follow.
    static constexpr const char* ExtraJobId = "tavro.jobs.job-id";
    static constexpr int NotificationId = 19341901;
    // Thirteen characters.
    static constexpr const char* JobsChannelId = "tavro-jobs-v1";
    static constexpr const char* PercentSuffix = "%";
    static constexpr const char* SmallIcon = "folder-download";

    // Starts the service for the job: as a foreground service from API 26 on, below as a plain one.
    // A missing context is an ArgumentNullException, an empty job id an ArgumentException.
    static void Start(Platform::Context* context, const std::string& jobId);

    JobNotificationService();
    ~JobNotificationService() override;

    void OnCreate() override;
    int OnStartCommand(const Platform::Intent* intent, int flags, int startId) override;
    void OnDestroy() override;

    // The notification for the running jobs now.
    Platform::Notification BuildNotification() const;
    // The percent of a fraction (0..1), rounded to the nearest whole number.
    static int Percent(double fraction);
    std::size_t RunningCount() const;

private:
    void EnsureChannel();
    void OnJobProgress(const Core::JobProgressEventArgs& args);
    Core::Task<> TrackJobAsync(std::string jobId, std::weak_ptr<JobNotificationService> weak);
    // Posts StopNow when no job runs (checked under the lock).
    void CheckEmpty();
    void PostRefresh();
    void RefreshNotification();
    // Stops only with no job, no lookup under way and no start command newer than `startId`.
    void StopNow(int startId);

    mutable std::mutex m_mutex;
    std::map<std::string, Core::BackgroundJob> m_running;
    // Jobs a progress event has reported: newer than any stored record a lookup brings back.
    std::set<std::string> m_reported;
    int m_pendingLookups = 0;
    std::atomic<int> m_latestStart{0};
    std::shared_ptr<Core::IJobService> m_jobEvents;
    std::shared_ptr<Core::IJobStore> m_jobLookup;
    std::optional<Core::EventToken> m_subscription;
    std::shared_ptr<Platform::Handler> m_handler;
};

}  // namespace Tavro::App

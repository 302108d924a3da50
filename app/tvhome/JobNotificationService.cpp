/*
 * Feeds a foreground notification from two sources: progress events and the store lookup made for
 * each start command. Both write into m_running under m_mutex and then post to the handler, so
 * drawing and stopping happen there and not on the reporting thread. OnCreate has to run before
 * the first start command, because it sets up the handler, the channel and the subscription. A
 * stop is decided twice, once when it is posted and again when it runs, since a job or a start may
 * arrive in between.
 */
#include "app/tvhome/JobNotificationService.h"

#include <cmath>

#include "app/host/MainApplication.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/jobs/JobProgressEventArgs.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/os/Build.h"
#include "platform/os/Handler.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

void JobNotificationService::Start(Platform::Context* context, const std::string& jobId) {
    if (!context) throw Core::ArgumentNullException("context");
    if (jobId.empty()) throw Core::ArgumentException("A job id is required.", "jobId");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(ExtraJobId, jobId);
    if (Platform::Build::SdkInt() >= Platform::Build::VersionCodes::O) {
        context->StartForegroundService(intent);
    } else {
        context->StartService(intent);
    }
}

JobNotificationService::JobNotificationService() = default;

// OnDestroy releases the handler but keeps the pointer, so after a normal shutdown this is a
// second Release on the same handler. It covers a service that is dropped without OnDestroy.
JobNotificationService::~JobNotificationService() {
    if (m_handler) m_handler->Release();
}

void JobNotificationService::OnCreate() {
    Platform::Service::OnCreate();
    m_handler = std::make_shared<Platform::Handler>();
    EnsureChannel();
    // Without services both pointers stay null: no events arrive, and TrackJobAsync ends with no
    // job found.
    if (auto services = MainApplication::Services()) {
        m_jobEvents = services->GetService<Core::IJobService>();
        m_jobLookup = services->GetService<Core::IJobStore>();
    }
    if (m_jobEvents) {
        // The subscription holds only a weak pointer, so it does not keep the service alive, and
        // an event that comes in after the service is gone does nothing. shared_from_this needs a
        // shared owner, which is why this is not done in the constructor.
        std::weak_ptr<JobNotificationService> weak =
            std::static_pointer_cast<JobNotificationService>(shared_from_this());
        m_subscription = m_jobEvents->ProgressChanged().Subscribe(
            [weak](Core::IJobService&, const Core::JobProgressEventArgs& args) {
                if (auto self = weak.lock()) self->OnJobProgress(args);
            });
    }
}

int JobNotificationService::OnStartCommand(const Platform::Intent* intent, int, int startId) {
    // Recorded before anything else, so that a StopNow already queued for an earlier start finds a
    // newer id and leaves the service running.
    m_latestStart = startId;
    const int type = Platform::Build::SdkInt() >= Platform::Build::VersionCodes::Q
                         ? Platform::Service::ForegroundServiceTypeDataSync
                         : 0;
    // Comes before the job is looked up, because Android expects a service begun with
    // StartForegroundService to go to the foreground within seconds. On the first start the
    // notification therefore shows a count of 0.
    StartForeground(NotificationId, BuildNotification(), type);
    std::string jobId;
    // The intent can be null: Android restarts a sticky service without one. That counts as a
    // start with no job id.
    if (intent) jobId = intent->GetStringExtra(ExtraJobId).value_or(std::string());
    if (!jobId.empty()) {
        {
            // Counted before the lookup begins. If the last running job finishes meanwhile,
            // m_running is empty but the count of 1 keeps StopNow from ending the service.
            std::lock_guard lock(m_mutex);
            ++m_pendingLookups;
        }
        std::weak_ptr<JobNotificationService> weak =
            std::static_pointer_cast<JobNotificationService>(shared_from_this());
        TrackJobAsync(jobId, weak);
    } else {
        // Nothing to follow: stop unless a job runs.
        CheckEmpty();
    }
    return StartSticky;
}

void JobNotificationService::OnDestroy() {
    // Unsubscribing comes first, so that new events cease before the handler they post to is
    // released.
    if (m_jobEvents && m_subscription) m_jobEvents->ProgressChanged().Unsubscribe(*m_subscription);
    m_subscription.reset();
    if (m_handler) m_handler->Release();
    Platform::Service::OnDestroy();
}

void JobNotificationService::EnsureChannel() {
    auto manager = Platform::NotificationManager::From(this);
    // A channel that exists is left as it is, so a changed name or description does not reach one
    // already created under this id.
    if (!manager || manager->GetNotificationChannel(JobsChannelId)) return;
    Platform::NotificationChannel channel(JobsChannelId, std::string(UiTexts::JobsNotificationChannelName()),
                                          Platform::NotificationChannel::ImportanceLow);
    channel.SetDescription(std::string(UiTexts::JobsNotificationChannelDescription()));
    // A progress channel puts no badge on the program.
    channel.SetShowBadge(false);
    manager->CreateNotificationChannel(channel);
}

void JobNotificationService::OnJobProgress(const Core::JobProgressEventArgs& args) {
    {
        std::lock_guard lock(m_mutex);
        // Marked under the same lock as the change to m_running. For a finished job the mark is
        // what remains, and it keeps an older stored record from putting the job back.
        m_reported.insert(args.Job.Id);
        if (args.Job.IsFinished()) {
            m_running.erase(args.Job.Id);
        } else {
            m_running[args.Job.Id] = args.Job;
        }
    }
    // Called after the lock is given up: CheckEmpty takes m_mutex itself, and the mutex is not
    // recursive.
    PostRefresh();
    CheckEmpty();
}

// Runs on after a suspension when the service may be gone, so members are reached through the weak
// pointer and not through this. No strong pointer is held across the store read.
Core::Task<> JobNotificationService::TrackJobAsync(std::string jobId, std::weak_ptr<JobNotificationService> weak) {
    std::shared_ptr<Core::IJobStore> lookup;
    if (auto self = weak.lock()) lookup = self->m_jobLookup;
    std::optional<Core::BackgroundJob> job;
    if (lookup) {
        // The lookup and what follows stay off the main thread.
        co_await Core::ResumeBackground{};
        try {
            auto finding = lookup->GetJobAsync(jobId);
            job = co_await finding;
        } catch (...) {
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->m_mutex);
                --self->m_pendingLookups;
            }
            throw;  // left to the handler of unobserved failures; the progress event keeps it current
        }
    }
    auto self = weak.lock();
    if (!self) co_return;
    {
        std::lock_guard lock(self->m_mutex);
        // Lowering the count and adding the job share one lock. Otherwise StopNow could see no
        // lookup and no job and stop just before the job appears.
        --self->m_pendingLookups;
        // A progress event that came while the store was read is newer: the stored record must not undo it.
        if (job && (job->IsFinished() || self->m_reported.count(jobId))) job.reset();
        if (job) self->m_running[jobId] = *job;
    }
    if (job) {
        self->PostRefresh();
    } else {
        self->CheckEmpty();
    }
}

void JobNotificationService::CheckEmpty() {
    bool empty;
    {
        std::lock_guard lock(m_mutex);
        empty = m_running.empty();
    }
    if (!empty || !m_handler) return;
    // The id is fixed at posting time. If start 3 is the latest now and start 4 arrives before the
    // handler runs, StopNow(3) does nothing.
    const int startId = m_latestStart;
    std::weak_ptr<JobNotificationService> weak = std::static_pointer_cast<JobNotificationService>(shared_from_this());
    m_handler->Post([weak, startId] {
        if (auto self = weak.lock()) self->StopNow(startId);
    });
}

void JobNotificationService::PostRefresh() {
    if (!m_handler) return;
    std::weak_ptr<JobNotificationService> weak = std::static_pointer_cast<JobNotificationService>(shared_from_this());
    m_handler->Post([weak] {
        if (auto self = weak.lock()) self->RefreshNotification();
    });
}

void JobNotificationService::RefreshNotification() {
    // Without this check a refresh queued before the stop would bring the notification back.
    if (!ForegroundId()) return;  // stopped meanwhile
    if (auto manager = Platform::NotificationManager::From(this)) manager->Notify(NotificationId, BuildNotification());
}

void JobNotificationService::StopNow(int startId) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_running.empty() || m_pendingLookups > 0) return;
    }
    if (startId != m_latestStart) return;
    StopForeground(true);
    StopSelf(startId);
}

// Halves round away from zero: 0.125 gives 12.5 and so 13. The result is not clamped, so 1.2 would
// give 120.
int JobNotificationService::Percent(double fraction) { return static_cast<int>(std::lround(fraction * 100.0)); }

std::size_t JobNotificationService::RunningCount() const {
    std::lock_guard lock(m_mutex);
    return m_running.size();
}

Platform::Notification JobNotificationService::BuildNotification() const {
    std::vector<Core::BackgroundJob> jobs;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the texts are built without holding the lock that progress events need.
        for (const auto& [id, job] : m_running) jobs.push_back(job);
    }
    Platform::NotificationCompat::Builder builder(nullptr, JobsChannelId);
    builder.SetSmallIcon(SmallIcon)
        .SetOngoing(true)
        .SetOnlyAlertOnce(true)
        .SetPriority(Platform::NotificationCompat::PriorityLow);
    if (jobs.empty()) {
        builder.SetContentTitle(std::string(UiTexts::AppName()))
            .SetContentText(TextFormat::Format(UiTexts::JobsNotificationCount(), 0));
    } else if (jobs.size() == 1) {
        const auto& job = jobs.front();
        const int percent = Percent(job.Progress());
        builder.SetContentTitle(TextFormat::Format(UiTexts::JobsNotificationSingle(), job.Name))
            .SetContentText(std::to_string(percent) + PercentSuffix)
            .SetProgress(100, percent, job.TotalBytes <= 0);
    } else {
        std::int64_t total = 0;
        std::int64_t done = 0;
        for (const auto& job : jobs) {
            total += job.TotalBytes;
            done += job.DoneBytes;
        }
        // Weighted by bytes, not averaged per job: 100 of 200 and 0 of 600 bytes give 100 / 800,
        // shown as 13%. With no known total the division is skipped, the text says 0% and the bar
        // is indeterminate.
        const int percent = total > 0 ? Percent(static_cast<double>(done) / static_cast<double>(total)) : 0;
        builder.SetContentTitle(TextFormat::Format(UiTexts::JobsNotificationCount(), static_cast<int>(jobs.size())))
            .SetContentText(std::to_string(percent) + PercentSuffix)
            .SetProgress(100, percent, total <= 0);
    }
    return builder.Build();
}

}  // namespace Tavro::App

/*
 * Starts downloads and keeps the job list in step with the watch history. StartJobAsync takes one
 * item through ConfirmSpaceAsync, AskPasswordIfProtectedAsync and the job service, in that order,
 * while a life-cycle callback cancels the questions if the screen is destroyed. StartJobsAsync
 * gives a batch to the job service without these questions. GetJobListAsync reconciles the stored
 * jobs with the library and removes those the plan names. Services are looked up on each call, and
 * the coroutines that take an activity retain it before their first wait.
 */
#include "app/host/LibraryTasks.h"

#include <map>

#include "app/host/ContextRef.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "app/tvhome/JobNotificationService.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/PasswordPrompt.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamItem.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/jobservice/JobPlanning.h"
#include "core/library/ILibraryStore.h"
#include "core/logging/Logger.h"
#include "core/settingobjects/JobListSetting.h"
#include "core/settingobjects/StorageReserveSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Activity.h"
#include "platform/app/Application.h"
#include "platform/os/Culture.h"
#include "platform/os/Folders.h"
#include "platform/text/Formatter.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Core::BackgroundJob;
using Resources::UiTexts;

namespace {

Core::Logger Log(Core::ServiceProvider& services) {
    auto factory = services.GetService<Core::LoggerFactory>();
    return (factory ? factory : Core::LoggerFactory::Default())->CreateLogger("LibraryTasks");
}

void LongToast(Platform::Context* context, std::string text) {
    Platform::Toast::MakeText(context, std::move(text), Platform::Toast::LengthLong)->Show();
}

// Keeps the job start's life-cycle registration for as long as the start runs.
class LifecycleRegistration {
public:
    // A null application is allowed: nothing is registered, and the empty weak pointer makes the
    // destructor do nothing.
    LifecycleRegistration(Platform::Application* application, std::shared_ptr<JobStartCancellation> callbacks)
        : m_application(application ? application->weak_from_this() : std::weak_ptr<Platform::Context>()),
          m_callbacks(std::move(callbacks)) {
        if (application) application->RegisterActivityLifecycleCallbacks(m_callbacks);
    }
    // The weak pointer refers to the base type Context, hence the cast. If the application is
    // already gone, lock gives null, the cast of null stays null, and the call is skipped.
    ~LifecycleRegistration() {
        auto owner = m_application.lock();
        if (auto* application = dynamic_cast<Platform::Application*>(owner.get())) {
            application->UnregisterActivityLifecycleCallbacks(m_callbacks);
        }
    }
    // A copy would unregister the same callbacks a second time.
    LifecycleRegistration(const LifecycleRegistration&) = delete;
    LifecycleRegistration& operator=(const LifecycleRegistration&) = delete;

private:
    std::weak_ptr<Platform::Context> m_application;
    std::shared_ptr<JobStartCancellation> m_callbacks;
};

}  // namespace

void JobStartCancellation::OnActivityDestroyed(Platform::Activity& activity) {
    // The callbacks are registered with the application, so other activities can be reported too;
    // only the address of the watched one triggers the cancellation.
    if (&activity == m_activity) m_source.Cancel();
}

// More than a read: jobs that the plan marks for removal are taken out of the job service before
// the keys are returned.
Core::Task<std::set<std::string>> LibraryTasks::GetJobListAsync(Core::CancellationToken cancellationToken) {
    auto services = MainApplication::RequireServices();
    auto store = services->GetRequiredService<Core::IJobStore>();
    // The task gets a name before it is awaited, the form the launcher uses because of how the
    // compiler treats temporaries in co_await expressions. The other waits here do the same; keep
    // it when editing them.
    auto listing = store->GetJobsAsync(cancellationToken);
    const std::vector<BackgroundJob> jobs = co_await listing;
    // With no jobs there is nothing to reconcile, so neither the settings nor the library is
    // queried.
    if (jobs.empty()) co_return std::set<std::string>{};

    auto settings = services->GetRequiredService<Core::IAppSettings>();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    auto jobService = services->GetRequiredService<Core::IJobService>();
    auto log = Log(*services);
    Core::JobListSetting keepSetting(settings);
    auto reading = keepSetting.GetAsync(cancellationToken);
    const std::int32_t keepCount = co_await reading;

    // One library query per source: file key -> entry.
    std::map<std::string, std::map<std::string, Core::WatchHistoryEntry>> entries;
    for (const auto& job : jobs) {
        if (entries.contains(job.SourceId)) continue;
        auto fetching = library->GetEntriesForSourceAsync(job.SourceId, cancellationToken);
        const auto list = co_await fetching;
        // Creates the map slot even when the list is empty, so a source without entries is not
        // queried again for its next job. Jobs from sources A, A and B cause two queries.
        auto& byKey = entries[job.SourceId];
        // emplace keeps the first entry if a file key occurs twice.
        for (const auto& entry : list) byKey.emplace(entry.FileKey, entry);
    }
    // Matches the job's ItemKey with the entry's FileKey within the same source. A job without an
    // entry passes an empty optional, and IsEntryDone decides what that means. The lambda refers
    // to the local map, so it must not outlive this call.
    const auto isDone = [&entries](const BackgroundJob& job) {
        std::optional<Core::WatchHistoryEntry> entry;
        if (auto source = entries.find(job.SourceId); source != entries.end()) {
            if (auto found = source->second.find(job.ItemKey); found != source->second.end()) entry = found->second;
        }
        return Core::JobPlanning::IsEntryDone(entry);
    };
    const Core::JobPlan plan = Core::JobPlanning::Reconcile(jobs, isDone, keepCount, Core::Clock::Current()->WallNow(),
                                                           PlayerActivity::ActiveStreamKey());
    for (const auto& job : plan.JobsToRemove) {
        log.Information("The finished job {JobName} (state {State}) leaves the job list", job.Name, job.State);
        // The removals run one at a time; if one throws, the remaining jobs are not touched and
        // the caller gets the exception instead of the keys.
        auto removing = jobService->RemoveJobAsync(job.Id, cancellationToken);
        co_await removing;
    }
    co_return plan.Keys;
}

Core::Task<bool> LibraryTasks::ConfirmSpaceAsync(Platform::Activity* activity, std::int64_t sizeBytes,
                                                 Core::CancellationToken cancellationToken) {
    if (!activity) throw Core::ArgumentNullException("activity");
    // Held in the coroutine frame because activity is a raw pointer that is used again after the
    // waits.
    auto screen = RetainContext(activity);
    auto services = MainApplication::RequireServices();
    auto store = services->GetRequiredService<Core::IJobStore>();
    auto settings = services->GetRequiredService<Core::IAppSettings>();

    auto listing = store->GetJobsAsync(cancellationToken);
    const auto jobs = co_await listing;
    const std::int64_t pending = Core::JobPlanning::PendingBytes(jobs);
    Core::StorageReserveSetting reserveSetting(settings);
    auto reading = reserveSetting.GetAsync(cancellationToken);
    const std::optional<Core::JobSpaceLimit> limit = co_await reading;
    const std::int64_t reserve = Core::StorageReserveSetting::ToBytes(limit);
    // Read after both waits, so the figure is fresh when it is checked and shown.
    const std::int64_t free = GetFreeBytes(activity);

    const std::int32_t verdict = Core::JobPlanning::CheckSpace(pending, sizeBytes, free, reserve);
    if (verdict == Core::JobPlanning::SpaceFits) co_return true;
    // Any verdict other than SpaceFits and SpaceShort gets the text with the pending amount, so a
    // newly added verdict would end up there too.
    const std::string message =
        verdict == Core::JobPlanning::SpaceShort
            ? TextFormat::Format(UiTexts::JobSpaceShort(), FormatBytes(activity, sizeBytes), FormatBytes(activity, free))
            : TextFormat::Format(UiTexts::JobSpaceShortWithPending(), FormatBytes(activity, sizeBytes),
                                 FormatBytes(activity, pending), FormatBytes(activity, free));

    // The first answer counts: confirm, the dismissal (which the platform posts after the button's
    // action) or the token.
    auto answer = std::make_shared<Core::TaskCompletionSource<bool>>();
    // Each callback shares ownership of the answer, since the dismissal may arrive after this
    // coroutine has finished. When confirm has set true, the later attempt to set false has no
    // effect.
    auto dialog = Dialogs::ShowConfirm(
        activity, UiTexts::JobSpaceTitle(), message, UiTexts::JobSpaceConfirm(), [answer] { answer->TrySetResult(true); },
        false);
    if (dialog) dialog->SetOnDismissListener([answer](Platform::DialogInterface&) { answer->TrySetResult(false); });
    // Cancellation counts as a "no" and not as an exception, so StartJobAsync ends quietly when
    // the screen goes away during this question.
    Core::CancellationRegistration registration = cancellationToken.Register([answer] { answer->TrySetResult(false); });
    auto answering = answer->GetTask();
    const bool goOn = co_await answering;
    registration.Dispose();
    co_return goOn;
}

std::int64_t LibraryTasks::GetFreeBytes(const Platform::Context* context) {
    if (!context) throw Core::ArgumentNullException("context");
    return Platform::Folders::FreeBytes(MainApplication::GetDataDirectory(*context));
}

std::string LibraryTasks::FormatBytes(const Platform::Context* context, std::int64_t count) {
    // Negative counts are shown as zero: -5 is formatted like 0.
    if (count < 0) count = 0;
    if (auto text = Platform::Formatter::FormatFileSize(context, count); text && !text->empty()) return *text;
    // Reached when the formatter returns nothing or empty text; the result is then the bare number
    // without a unit or decimals.
    return Platform::Culture::FormatNumber(static_cast<double>(count), 0, Platform::Culture::Current());
}

Core::Task<LibraryTasks::PasswordAnswer> LibraryTasks::AskPasswordIfProtectedAsync(
    Platform::Activity* activity, std::shared_ptr<Core::IStreamSource> source,
    std::shared_ptr<const Core::IStreamItem> item, Core::CancellationToken cancellationToken) {
    if (!activity) throw Core::ArgumentNullException("activity");
    if (!source) throw Core::ArgumentNullException("source");
    if (!item) throw Core::ArgumentNullException("item");
    // An item that does not implement the interface counts as unprotected and goes on without a
    // password or a prompt.
    const auto* protectedItem = dynamic_cast<const Core::IPasswordProtectedItem*>(item.get());
    if (!protectedItem || !protectedItem->IsPasswordProtected()) co_return PasswordAnswer{true, std::nullopt};
    auto screen = RetainContext(activity);
    bool repeat = false;
    while (true) {
        const std::optional<std::string> confirmText = UiTexts::JobPasswordConfirm();
        auto asking = PasswordPrompt::AskAsync(activity, repeat, cancellationToken, confirmText);
        const std::optional<std::string> password = co_await asking;
        // No value means the prompt was left without an answer, which ends the start; an empty
        // string is a different case and is handled below.
        if (!password) co_return PasswordAnswer{false, std::nullopt};
        // Set after any answer, including an empty one, so only the first prompt is shown with
        // repeat false.
        repeat = true;
        // An empty field is no password; it is asked again.
        if (password->empty()) continue;
        bool accepted = false;
        try {
            // Resolved only to test the password; the link itself is dropped. A
            // StreamSourceException leads to another prompt, while other exceptions leave the loop
            // and reach the caller.
            auto checking = source->ResolveProtectedLinkAsync(item, password, cancellationToken);
            co_await checking;
            accepted = true;
        } catch (const Core::StreamSourceException&) {
            // A refused password: asked again.
        }
        if (accepted) co_return PasswordAnswer{true, password};
    }
}

Core::Task<bool> LibraryTasks::StartJobAsync(Platform::Activity* activity, std::shared_ptr<const Core::IStreamItem> item) {
    if (!activity) throw Core::ArgumentNullException("activity");
    if (!item) throw Core::ArgumentNullException("item");
    auto screen = RetainContext(activity);
    auto services = MainApplication::RequireServices();
    auto jobs = services->GetRequiredService<Core::IJobService>();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto log = Log(*services);
    const std::string name = item->Name();

    // Declared outside the block so that it outlives the registration, whose callback cancels it.
    Core::CancellationTokenSource cancellation;
    bool started = false;
    bool failed = false;
    {
        // Unregistered before the cancellation source goes.
        LifecycleRegistration registration(activity->GetApplication(),
                                           std::make_shared<JobStartCancellation>(*activity, cancellation));
        try {
            auto confirming = ConfirmSpaceAsync(activity, item->SizeBytes(), cancellation.Token());
            // Space comes first, so the viewer is not asked for a password when the download is
            // declined anyway. A "no" to either question returns false without a failure message.
            if (co_await confirming) {
                auto asking = AskPasswordIfProtectedAsync(activity, source, item, cancellation.Token());
                const PasswordAnswer answer = co_await asking;
                if (answer.GoOn) {
                    // The job itself is not cancelled when the screen goes away.
                    auto starting = jobs->StartJobAsync(source, item, answer.Password, {});
                    const BackgroundJob job = co_await starting;
                    JobNotificationService::Start(activity, job.Id);
                    LongToast(activity, TextFormat::Format(UiTexts::JobStarted(), name));
                    log.Information("The download of {ItemName} started as job {JobId}", name, job.Id);
                    started = true;
                }
            }
        } catch (const Core::OperationCanceledException& failure) {
            // A cancellation requested through this source means the screen was destroyed, and
            // nothing is reported. One that comes from elsewhere is treated as a failed start.
            if (!cancellation.IsCancellationRequested()) {
                log.Warning(failure, "The download of {ItemName} could not be started", name);
                failed = true;
            }
        } catch (const std::exception& failure) {
            log.Warning(failure, "The download of {ItemName} could not be started", name);
            failed = true;
        }
    }
    if (failed) LongToast(activity, UiTexts::JobStartFailed());
    co_return started;
}

Core::Task<std::int32_t> LibraryTasks::StartJobsAsync(Platform::Activity* activity,
                                                      std::vector<std::shared_ptr<const Core::IStreamItem>> items) {
    if (!activity) throw Core::ArgumentNullException("activity");
    // Checks the whole batch before anything starts, so a null item cannot leave it half started.
    for (const auto& item : items) {
        if (!item) throw Core::ArgumentNullException("items");
    }
    auto screen = RetainContext(activity);
    auto services = MainApplication::RequireServices();
    auto jobs = services->GetRequiredService<Core::IJobService>();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto log = Log(*services);
    std::int32_t count = 0;
    for (const auto& item : items) {
        try {
            auto starting = jobs->StartJobAsync(source, item, std::nullopt, {});
            const BackgroundJob job = co_await starting;
            JobNotificationService::Start(activity, job.Id);
            ++count;
        } catch (const Core::OperationCanceledException&) {
            // Cancellation ends the batch and skips the closing message, whereas another failure
            // costs only its own item. If the second of three items fails that way, the count is
            // 2.
            throw;
        } catch (const std::exception& failure) {
            log.Warning(failure, "The download of {ItemName} could not be started", item->Name());
        }
    }
    // Shown for a count of zero as well; the items that failed appear only in the log.
    LongToast(activity, TextFormat::Format(UiTexts::JobsStarted(), count));
    co_return count;
}

}  // namespace Tavro::App

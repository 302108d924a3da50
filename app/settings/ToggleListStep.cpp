/*
 * Shows background jobs in a guided settings step and lets the viewer stop the active ones,
 * restart the stopped ones and choose the storage reserve and the job count setting. Row texts are
 * computed from the job store and the settings when the rows are built, and the affected rows are
 * rewritten after an action. Stopping and restarting share a busy flag that blocks further clicks
 * until they end. The two settings go through a single-choice dialog whose index is mapped back to
 * an option list, then saved by a coroutine.
 */
#include "app/settings/ToggleListStep.h"

#include "app/host/MainApplication.h"
#include "app/tvhome/JobNotificationService.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/jobservice/JobPlanning.h"
#include "core/settingobjects/JobListSetting.h"
#include "platform/app/Activity.h"
#include "platform/leanback/GuidedAction.h"
#include "platform/os/Culture.h"
#include "platform/os/Folders.h"
#include "platform/text/Formatter.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

std::shared_ptr<Core::ServiceProvider> Services() { return MainApplication::RequireServices(); }
std::shared_ptr<Core::IAppSettings> Settings() { return Services()->GetRequiredService<Core::IAppSettings>(); }
// Waits for the store on the calling thread, so the result is a complete list taken at one moment.
std::vector<Core::BackgroundJob> ReadJobs() { return Services()->GetRequiredService<Core::IJobStore>()->GetJobsAsync().Result(); }

}  // namespace

std::pair<int, int> ToggleListStep::CountJobs(const std::vector<Core::BackgroundJob>& jobs) {
    int active = 0;
    int failed = 0;
    for (const auto& job : jobs) {
        // A job that is neither transferring nor stopped counts in neither number: two
        // transferring, one stopped and one in another state give {2, 1}.
        if (Core::BackgroundJobStates::IsTransferring(job.State)) ++active;
        else if (job.State == Core::BackgroundJobState::Stopped) ++failed;
    }
    return {active, failed};
}

std::string ToggleListStep::ActiveJobsText(int count) { return TextFormat::Format(UiTexts::JobsActiveCount(), count); }
std::string ToggleListStep::FailedJobsText(int count) { return TextFormat::Format(UiTexts::JobsFailedCount(), count); }

std::string ToggleListStep::CountText(std::int32_t count) {
    // Zero means no limit, so it needs a text of its own; one has its own text for the singular.
    if (count == 0) return UiTexts::JobsKeepAll();
    if (count == 1) return UiTexts::JobsKeepOne();
    return TextFormat::Format(UiTexts::JobsKeepCount(), count);
}

std::vector<std::optional<Core::JobSpaceLimit>> ToggleListStep::SpaceOptions() {
    // The empty entry stands for "no reserve" and comes first, so it has index 0, which is also
    // the fallback of IndexOfOption.
    std::vector<std::optional<Core::JobSpaceLimit>> options{std::nullopt};
    for (const auto& option : Core::StorageReserveSetting::Options()) options.emplace_back(option);
    return options;
}

// Gives the entry to preselect in the dialog. A current value that is not in the list selects
// index 0, here "no reserve".
int ToggleListStep::IndexOfOption(const std::vector<std::optional<Core::JobSpaceLimit>>& options,
                                  const std::optional<Core::JobSpaceLimit>& current) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == current) return static_cast<int>(i);
    }
    return 0;
}

// Same fallback as above: with options 0, 1, 5 a current value of 5 gives 2, while 3 is not found
// and gives 0.
int ToggleListStep::IndexOfOption(const std::vector<std::int32_t>& options, std::int32_t current) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == current) return static_cast<int>(i);
    }
    return 0;
}

std::string ToggleListStep::FileSizeText(Platform::Context* context, std::int64_t bytes) {
    // Negative sizes are shown as zero.
    const std::int64_t size = bytes < 0 ? 0 : bytes;
    if (auto text = Platform::Formatter::FormatFileSize(context, size)) return *text;
    // When the platform formatter returns no text, the plain byte count is shown in the current
    // culture without decimals.
    return Platform::Culture::FormatNumber(static_cast<double>(size), 0, Platform::Culture::Current());
}

std::string ToggleListStep::SpaceText() const {
    auto activity = HostActivity();
    const auto limit = Core::StorageReserveSetting(Settings()).GetAsync().Result();
    const auto used = Core::JobStorage::TotalBytes(ReadJobs());
    // Stays zero when there is no activity to find the data folder with, or when reading the free
    // space fails. The row is then still built with its other two figures.
    std::int64_t free = 0;
    if (activity) {
        try {
            free = Platform::Folders::FreeBytes(MainApplication::GetDataDirectory(*activity));
        } catch (const std::exception& error) {
            LoggerFor(ClassName).Warning(error, "The free space of the data folder could not be read");
        }
    }
    const std::string reserve =
        limit ? FileSizeText(activity.get(), Core::StorageReserveSetting::ToBytes(limit)) : UiTexts::JobsNoReserve();
    return TextFormat::Format(UiTexts::JobsSpace(), reserve, FileSizeText(activity.get(), used),
                              FileSizeText(activity.get(), free));
}

std::string ToggleListStep::CountSettingText() const { return CountText(Core::JobListSetting(Settings()).GetAsync().Result()); }

ToggleListStep::Guidance ToggleListStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::JobsStepTitle(), UiTexts::JobsStepDescription(), UiTexts::SettingsBreadcrumb());
}

std::pair<int, int> ToggleListStep::ReadCounts() const { return CountJobs(ReadJobs()); }

void ToggleListStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The background jobs step is built without its activity.");
    // Both rows use one reading of the job list, so a job changing state in between cannot be
    // counted twice or missed.
    const auto [active, failed] = ReadCounts();
    AddAction(actions, ActiveRowId, UiTexts::JobsActiveTitle(), ActiveJobsText(active));
    AddAction(actions, FailedRowId, UiTexts::JobsFailedTitle(), FailedJobsText(failed));
    AddAction(actions, SpaceRowId, UiTexts::JobsSpaceTitle(), SpaceText());
    AddAction(actions, CountRowId, UiTexts::JobsCountTitle(), CountSettingText());
}

void ToggleListStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    // While a stop or restart runs, clicks on all rows are dropped, so the two operations cannot
    // overlap and no dialog opens meanwhile.
    if (!action || m_busy) return;
    switch (action->GetId()) {
        case ActiveRowId: Kickoff(StopActiveAsync(), ClassName); return;
        case FailedRowId: Kickoff(RestartFailedAsync(), ClassName); return;
        case SpaceRowId: PickSpaceLimit(); return;
        case CountRowId: PickCountSetting(); return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

Core::Task<> ToggleListStep::StopActiveAsync() {
    // Holds the step across the wait, because the code after it still uses members.
    auto self = shared_from_this();
    m_busy = true;
    try {
        auto jobs = Services()->GetRequiredService<Core::IJobService>();
        // Counted before the pause: afterwards these jobs would no longer be transferring, and the
        // message would report too few.
        const int active = ReadCounts().first;
        auto stopping = jobs->PauseAllJobsAsync();
        co_await stopping;
        ShowToast(TextFormat::Format(UiTexts::JobsStopped(), active));
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Warning(error, "The active jobs could not be stopped");
    }
    // Reached after success and after a caught error alike. Without the reset the rows would stay
    // unresponsive.
    m_busy = false;
    RefreshJobCounts();
}

Core::Task<> ToggleListStep::RestartFailedAsync() {
    auto self = shared_from_this();
    m_busy = true;
    try {
        auto jobs = Services()->GetRequiredService<Core::IJobService>();
        auto source = Services()->GetRequiredService<Core::IStreamSource>();
        auto restarting = jobs->ResumeAllJobsAsync(source);
        const auto started = co_await restarting;
        // Looked up after the wait, since the activity may have gone by then. In that case the
        // notification service is not started for the jobs, although they have been resumed.
        if (auto activity = HostActivity()) {
            for (const auto& job : started) JobNotificationService::Start(activity.get(), job.Id);
        }
        // Counts the jobs the service returned as started, not the stopped ones counted earlier
        // for the row.
        ShowToast(TextFormat::Format(UiTexts::JobsRestarted(), static_cast<int>(started.size())));
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Warning(error, "The stopped jobs could not be restarted");
    }
    m_busy = false;
    RefreshJobCounts();
}

void ToggleListStep::RefreshJobCounts() {
    // Without the row there is nothing to rewrite, so the job store is not read at all.
    if (!FindActionById(ActiveRowId)) return;
    try {
        const auto [active, failed] = ReadCounts();
        SetActionDescription(ActiveRowId, ActiveJobsText(active));
        SetActionDescription(FailedRowId, FailedJobsText(failed));
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Warning(error, "The jobs could not be counted again");
    }
}

void ToggleListStep::SetActionDescription(std::int64_t id, const std::string& text) {
    if (!FindActionById(id)) return;
    // Passes no title, because the row's description is the part that changes.
    UpdateAction(id, std::nullopt, text);
}

void ToggleListStep::PickSpaceLimit() {
    auto activity = HostActivity();
    if (!activity) return;
    const auto current = Core::StorageReserveSetting(Settings()).GetAsync().Result();
    const auto options = SpaceOptions();
    std::vector<std::string> texts;
    for (const auto& option : options) {
        // Built in the order of the options, so an index chosen in the dialog is also the index
        // into that list.
        texts.push_back(option ? FileSizeText(activity.get(), option->Bytes) : UiTexts::JobsNoReserve());
    }
    // The dialog may outlive the step. A weak pointer lets the callback notice that instead of
    // keeping the step alive.
    std::weak_ptr<ToggleListStep> weak = std::static_pointer_cast<ToggleListStep>(shared_from_this());
    Dialogs::ShowSingleChoice(activity.get(), UiTexts::JobsSpaceTitle(), std::move(texts), IndexOfOption(options, current),
                              [weak, options](int index) {
                                  auto self = weak.lock();
                                  // Checks the index before it is cast to an unsigned type, where
                                  // -1 would turn into a huge position.
                                  if (!self || index < 0 || index >= static_cast<int>(options.size())) return;
                                  Kickoff(self->SetSpaceLimitAsync(options[static_cast<std::size_t>(index)]), ClassName);
                              });
}

void ToggleListStep::PickCountSetting() {
    auto activity = HostActivity();
    if (!activity) return;
    const auto current = Core::JobListSetting(Settings()).GetAsync().Result();
    const auto& options = Core::JobListSetting::Options();
    std::vector<std::string> texts;
    for (const auto option : options) texts.push_back(CountText(option));
    std::weak_ptr<ToggleListStep> weak = std::static_pointer_cast<ToggleListStep>(shared_from_this());
    Dialogs::ShowSingleChoice(activity.get(), UiTexts::JobsCountTitle(), std::move(texts), IndexOfOption(options, current),
                              [weak, options](int index) {
                                  auto self = weak.lock();
                                  if (!self || index < 0 || index >= static_cast<int>(options.size())) return;
                                  Kickoff(self->SetCountSettingAsync(options[static_cast<std::size_t>(index)]), ClassName);
                              });
}

Core::Task<> ToggleListStep::SetSpaceLimitAsync(std::optional<Core::JobSpaceLimit> limit) {
    auto self = shared_from_this();
    auto saving = Core::StorageReserveSetting(Settings()).SetAsync(limit);
    co_await saving;
    // Has to follow the finished save, because SpaceText reads the limit back from the settings.
    // It also measures used and free space again, and is skipped once the activity is gone.
    if (HostActivity()) SetActionDescription(SpaceRowId, SpaceText());
}

Core::Task<> ToggleListStep::SetCountSettingAsync(std::int32_t count) {
    auto self = shared_from_this();
    auto saving = Core::JobListSetting(Settings()).SetAsync(count);
    co_await saving;
    // Uses the count just saved, so no second read is needed; a row that no longer exists is
    // skipped by SetActionDescription.
    SetActionDescription(CountRowId, CountText(count));
}

}  // namespace Tavro::App

/*
 * Shows the application update rows and runs their work: switching the automatic check, checking
 * now and installing after a confirmation. OnCreateActions builds the rows from the stored state;
 * later changes go through SetActionTitle, which redraws a single row. The click handler starts
 * each operation detached. Checking and installing each have a flag that blocks a second run and
 * is reset together with the row's title when the work ends.
 */
#include "app/settings/MaintenanceInfoStep.h"

#include "app/host/MainApplication.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/UpdateSwitchSetting.h"
#include "core/updatelogic/UpdateBookkeeping.h"
#include "core/updates/IUpdateService.h"
#include "platform/app/Activity.h"
#include "platform/leanback/GuidedAction.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// The callers use the result without a null test, so the lookup has to be the required one and not
// GetService.
std::shared_ptr<Core::IAppSettings> Settings() {
    return MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>();
}

}  // namespace

std::string MaintenanceInfoStep::LastCheckText(std::optional<std::chrono::system_clock::time_point> checkedAt) {
    if (!checkedAt) return UiTexts::UpdateNeverChecked();
    // The time is formatted for the current culture, so the same check can read differently after
    // a language change.
    return TextFormat::Format(UiTexts::UpdateLastCheck(),
                              Platform::Culture::FormatDateTime(*checkedAt, 'g', Platform::Culture::Current()));
}

std::string MaintenanceInfoStep::DeviceStateLine(Platform::Context*) { return UiTexts::UpdateDeviceServiceAbsent(); }

std::string MaintenanceInfoStep::SwitchTitle(bool on) { return on ? UiTexts::UpdateSwitchOn() : UiTexts::UpdateSwitchOff(); }

MaintenanceInfoStep::Guidance MaintenanceInfoStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::UpdateStepTitle(), UiTexts::UpdateStepDescription(), UiTexts::SettingsBreadcrumb());
}

void MaintenanceInfoStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    auto activity = RequireActivity("The application update step is built without its activity.");
    auto settings = Settings();
    // Both values are read synchronously, since the rows must be complete when this method
    // returns.
    const bool on = Core::UpdateSwitchSetting(settings).GetAsync().Result();
    const auto lastCheck = Core::UpdateBookkeeping::GetLastCheckAsync(settings).Result();
    AddAction(actions, SwitchRowId, SwitchTitle(on));
    AddAction(actions, CheckRowId, UiTexts::UpdateCheckNow());
    AddAction(actions, InstallRowId, UiTexts::UpdateInstallNow());
    ActionOptions disabled;
    // The last two rows only show state. They are still actions with an id, so that CheckNowAsync
    // can retitle the last-check row.
    disabled.Enabled = false;
    AddAction(actions, LastCheckRowId, LastCheckText(lastCheck), std::nullopt, disabled);
    AddAction(actions, DeviceRowId, DeviceStateLine(activity.get()), std::nullopt, disabled);
}

void MaintenanceInfoStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        case SwitchRowId: Kickoff(ToggleAutoCheckAsync(), ClassName); return;
        case CheckRowId:
            // The flag is tested here and not in CheckNowAsync, so another caller of that method
            // would have to test it too.
            if (!m_checking) Kickoff(CheckNowAsync(), ClassName);
            return;
        case InstallRowId: {
            auto activity = HostActivity();
            if (!activity || m_installing) return;
            // The dialog's callback holds only a weak reference, so an open dialog does not keep a
            // closed step alive.
            std::weak_ptr<MaintenanceInfoStep> weak = std::static_pointer_cast<MaintenanceInfoStep>(shared_from_this());
            Dialogs::ShowConfirm(activity.get(), UiTexts::UpdateInstallConfirmTitle(), UiTexts::UpdateInstallConfirmMessage(),
                                 UiTexts::UpdateInstallNow(), [weak] {
                                     auto self = weak.lock();
                                     // Tested again because an installation may have started
                                     // between opening the dialog and confirming it.
                                     if (self && !self->m_installing) Kickoff(self->InstallAsync(), ClassName);
                                 });
            return;
        }
        case LastCheckRowId:
        case DeviceRowId: return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

void MaintenanceInfoStep::SetActionTitle(std::int64_t id, const std::string& text) {
    auto action = FindActionById(id);
    if (!action) return;
    // UpdateAction replaces the description as well, so the current one is handed back; passing
    // none would erase it.
    UpdateAction(id, text, action->GetDescription());
}

Core::Task<> MaintenanceInfoStep::ToggleAutoCheckAsync() {
    auto self = shared_from_this();
    auto toggling = Core::UpdateSwitchSetting(Settings()).ToggleAsync();
    // The title follows the value the toggle returns, not the row's old text. If the toggle
    // throws, the title stays as it was and Kickoff logs the failure.
    const bool on = co_await toggling;
    SetActionTitle(SwitchRowId, SwitchTitle(on));
}

Core::Task<> MaintenanceInfoStep::CheckNowAsync() {
    auto self = shared_from_this();
    // Tested before the flag is set, so this early return leaves nothing to reset.
    if (!HostActivity()) co_return;
    m_checking = true;
    SetActionTitle(CheckRowId, UiTexts::UpdateChecking());
    std::optional<std::string> failure;
    try {
        // Without an update service the viewer is told the check failed.
        auto updates = MainApplication::RequireServices()->GetRequiredService<Core::IUpdateService>();
        auto refreshing = updates->GetStatusAsync(std::nullopt);
        const auto status = co_await refreshing;
        // The check time is recorded before success is shown. If recording fails, the viewer gets
        // the failure toast and the last-check row keeps its old time.
        auto recording = Core::UpdateBookkeeping::RecordCheckAsync(Settings(), status.CheckedAt);
        co_await recording;
        ShowToast(UiTexts::UpdateCheckFinished(), true);
        SetActionTitle(LastCheckRowId, LastCheckText(status.CheckedAt));
    } catch (const Core::OperationCanceledException&) {
        // A cancellation shows no toast. The row is restored before the exception goes on to
        // Kickoff's wrapper, which logs it at debug level.
        m_checking = false;
        SetActionTitle(CheckRowId, UiTexts::UpdateCheckNow());
        throw;
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Warning(error, "The update status could not be refreshed");
        // Copied into a string because the exception object is gone once the handler ends, while
        // the toast comes after it.
        failure = error.what();
    }
    if (failure) ShowToast(TextFormat::Format(UiTexts::UpdateCheckFailed(), *failure), true);
    // Reached after success and after a reported failure alike, so the row can be clicked again in
    // both cases.
    m_checking = false;
    SetActionTitle(CheckRowId, UiTexts::UpdateCheckNow());
}

Core::Task<> MaintenanceInfoStep::InstallAsync() {
    // Keeps the step alive through the update query and the download, since the code after each
    // wait uses its members.
    auto self = shared_from_this();
    if (!HostActivity()) co_return;
    m_installing = true;
    SetActionTitle(InstallRowId, UiTexts::UpdateInstalling());
    std::optional<std::string> failure;
    try {
        auto updates = MainApplication::RequireServices()->GetRequiredService<Core::IUpdateService>();
        auto checking = updates->CheckForUpdateAsync();
        const auto offer = co_await checking;
        // No offer is a normal outcome: it has its own toast and leaves failure unset, so the
        // failure message below is skipped.
        if (!offer) {
            ShowToast(UiTexts::UpdateNoneOffered(), true);
        } else {
            // The package source comes from the offer just received, so the download matches this
            // query and not an earlier check.
            auto installing = updates->DownloadUpdateAsync(offer->PackageSource);
            co_await installing;
            // Shown only after the download task has completed without an error; an exception from
            // it goes to the handlers below instead.
            ShowToast(UiTexts::UpdateInstallStarted(), true);
        }
    } catch (const Core::OperationCanceledException&) {
        // Same order as in CheckNowAsync: flag and title are restored first, then the cancellation
        // is passed on.
        m_installing = false;
        SetActionTitle(InstallRowId, UiTexts::UpdateInstallNow());
        throw;
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Warning(error, "The update could not be installed");
        failure = error.what();
    }
    if (failure) ShowToast(TextFormat::Format(UiTexts::UpdateInstallFailedFormat(), *failure), true);
    // Cleared only here or on cancellation, so until then both the click and the dialog's
    // confirmation are ignored.
    m_installing = false;
    SetActionTitle(InstallRowId, UiTexts::UpdateInstallNow());
}

}  // namespace Tavro::App

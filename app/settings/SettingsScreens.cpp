/*
 * Connects the settings screens to the rest of the app. Activities and steps are registered under
 * their class names, the profile seams receive functions that open concrete screens, and the
 * launcher's gates receive the checks to run at start. The seams and gates are plain function
 * members, so the code that calls them needs no include of the screens behind them. Registration
 * has to come before such a screen is started by name or a seam is used.
 */
#include "app/settings/SettingsScreens.h"
#include "app/catalogue/ItemListNavigation.h"
#include "app/settings/ProfileSeams.h"

#include "app/host/LauncherGates.h"
#include "app/settings/AccountStatusStep.h"
#include "app/settings/ConfirmStep.h"
#include "app/settings/DisplaySettingsStep.h"
#include "app/settings/MaintenanceInfoStep.h"
#include "app/settings/OptionTableStep.h"
#include "app/settings/PlaybackChoiceStep.h"
#include "app/settings/SourcesSettingsStep.h"
#include "app/settings/ToggleListStep.h"
#include "app/settings/UpdateCheck.h"
#include "app/settings/FeedbackStep.h"
#include "app/settings/MaintenanceStep.h"
#include "app/settings/MetadataKeyStep.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/MetadataSetupStep.h"
#include "app/settings/PairingQrStep.h"
#include "app/settings/RowChoiceSteps.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/SettingsMenuStep.h"
#include "app/settings/SetupWizardSteps.h"
#include "app/settings/StartGateActivity.h"
#include "app/settings/StartGateStep.h"
#include "app/settings/AccountsStep.h"
#include "app/settings/ProfileNameStep.h"
#include "app/settings/SettingsStep.h"
#include "app/settings/SetupActivity.h"
#include "app/settings/SubtitleAccountStep.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"

namespace Tavro::App {

namespace {

// The launcher's update gate: an offer's screen replaces the launcher.
Core::Task<bool> OfferUpdateAsync(LauncherGates::ActivityPtr launcher) {
    // The launcher is a by-value parameter, so the coroutine keeps it alive during the check. It
    // is copied into the call, not moved, because Finish needs it afterwards.
    auto checking = UpdateCheck::CheckAndOfferAsync(launcher);
    const bool shown = co_await checking;
    // The launcher is closed only when an offer is on screen; with no offer it stays open and the
    // false result tells the caller so.
    if (shown) launcher->Finish();
    co_return shown;
}

}  // namespace

void SettingsScreens::RegisterActivities() {
    auto& registry = Platform::ActivityRegistry::Instance();
    // The screens the profile steps and the reduced menu open.
    ProfileSeams::OpenPictureList = [](std::shared_ptr<Platform::Activity> activity, std::optional<std::string> current,
                                       ProfileSeams::PictureChosen chosen) {
        // The list gets a raw activity pointer and reports the key by reference, while the seam
        // works with a shared pointer and its own callback type. The wrapper holds a copy of the
        // callback, so it is still valid after this function has returned.
        ItemListNavigation::Open(activity.get(), current,
                                 [chosen](const std::optional<std::string>& key) { chosen(key); });
    };
    // A factory and not a stored step: each call makes a new instance, so a step that was pushed
    // and popped earlier is not used again. SettingsMenuStep checks that the factory is set before
    // calling it.
    ProfileSeams::MakeSourcesSettingsStep = [] { return std::make_shared<SourcesSettingsStep>(); };
    ProfileSeams::MakeDisplaySettingsStep = [] { return std::make_shared<DisplaySettingsStep>(); };
    // The class name is the key under which an intent finds its activity; SettingsStep, for
    // example, starts SetupActivity through SetupActivity::ClassName. Name and type in one line
    // must therefore belong to the same class.
    registry.RegisterActivity<StartGateActivity>(StartGateActivity::ClassName);
    registry.RegisterActivity<MetadataSetupActivity>(MetadataSetupActivity::ClassName);
    // Steps are registered too, because the platform re-creates them by name. A new kind of step
    // needs its own line here, even if code elsewhere constructs it directly.
    registry.RegisterFragment<StartGateStep>(StartGateStep::ClassName);
    registry.RegisterFragment<MetadataSetupStep>(MetadataSetupStep::ClassName);
    registry.RegisterFragment<MetadataKeyStep>(MetadataKeyStep::ClassName);
    registry.RegisterFragment<SetupChoiceStep>(SetupChoiceStep::ClassName);
    registry.RegisterFragment<SetupIntroStep>(SetupIntroStep::ClassName);
    registry.RegisterFragment<SetupInfoStep>(SetupInfoStep::ClassName);
    registry.RegisterActivity<SettingsHostActivity>(SettingsHostActivity::ClassName);
    registry.RegisterFragment<SettingsMenuStep>(SettingsMenuStep::ClassName);
    registry.RegisterFragment<MaintenanceStep>(MaintenanceStep::ClassName);
    registry.RegisterFragment<ConfirmStep>(ConfirmStep::ClassName);
    registry.RegisterFragment<FeedbackStep>(FeedbackStep::ClassName);
    registry.RegisterFragment<ListChoiceStep>(ListChoiceStep::ClassName);
    registry.RegisterFragment<LargeTableChoiceStep>(LargeTableChoiceStep::ClassName);
    registry.RegisterActivity<SetupActivity>(SetupActivity::ClassName);
    registry.RegisterFragment<SetupStep>(SetupStep::ClassName);
    registry.RegisterFragment<AccountsStep>(AccountsStep::ClassName);
    registry.RegisterFragment<ProfileNameStep>(ProfileNameStep::ClassName);
    registry.RegisterFragment<SettingsStep>(SettingsStep::ClassName);
    registry.RegisterActivity<UpdateOfferActivity>(UpdateOfferActivity::ClassName);
    registry.RegisterFragment<UpdateOfferStep>(UpdateOfferStep::ClassName);
    registry.RegisterFragment<SourcesSettingsStep>(SourcesSettingsStep::ClassName);
    registry.RegisterFragment<PlaybackChoiceStep>(PlaybackChoiceStep::ClassName);
    registry.RegisterFragment<MaintenanceInfoStep>(MaintenanceInfoStep::ClassName);
    registry.RegisterFragment<OptionTableStep>(OptionTableStep::ClassName);
    registry.RegisterFragment<ToggleListStep>(ToggleListStep::ClassName);
    registry.RegisterFragment<DisplaySettingsStep>(DisplaySettingsStep::ClassName);
    registry.RegisterFragment<PairingQrStep>(PairingQrStep::ClassName);
    registry.RegisterFragment<SubtitleAccountStep>(SubtitleAccountStep::ClassName);
    registry.RegisterFragment<AccountStatusStep>(AccountStatusStep::ClassName);
}

// Each gate passes its arguments on and returns the task of the check. The lambdas capture
// nothing, so a running task does not depend on the gates object staying alive.
void SettingsScreens::FillLauncherGates(LauncherGates& gates) {
    gates.RefreshStartGate = [](LauncherGates::ActivityPtr activity) { return StartGateStep::RefreshAsync(std::move(activity)); };
    gates.RunStartGate = [](LauncherGates::ActivityPtr activity) { return StartGateActivity::RunAsync(std::move(activity)); };
    // Goes through OfferUpdateAsync and not straight to UpdateCheck, so that closing the launcher
    // is part of the gate.
    gates.CheckAndOfferUpdate = [](LauncherGates::ActivityPtr activity) { return OfferUpdateAsync(std::move(activity)); };
    gates.IsMetadataSetupNeeded = [](std::shared_ptr<Core::ServiceProvider> services, Core::CancellationToken token) {
        return MetadataSetupStep::IsNeededAsync(std::move(services), token);
    };
}

}  // namespace Tavro::App

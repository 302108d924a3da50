/*
 * Hosts the sign-in step and decides which screen follows a sign-in. RunAsync leads into the gate
 * from another activity; after the sign-in, StartWithExtra runs CheckAsync, which tries the update
 * offer, the metadata set-up and the main browse screen in that order. Each route opens its screen
 * before it finishes the activity it came from.
 */
#include "app/settings/StartGateActivity.h"

#include "app/browse/MainBrowseActivity.h"
#include "app/host/AppService.h"
#include "app/host/LauncherGates.h"
#include "app/host/MainApplication.h"
#include "app/settings/GuidedStep.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/StartGateStep.h"
#include "core/Errors.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "core/di/ServiceCollection.h"
#include "core/settings/ISettingsStore.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/widget/EditText.h"

namespace Tavro::App {

void StartGateActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // With saved state the platform brings the fragments back itself, so adding the step again
    // would put a second form on top of the restored one.
    if (!savedInstanceState) {
        Platform::GuidedStepSupportFragment::AddAsRoot(*this, std::make_shared<StartGateStep>(),
                                                       Platform::Resources::IdContent);
    }
}

bool StartGateActivity::DispatchKeyEvent(const Platform::KeyEvent& event) {
    if (event.GetKeyCode() == Platform::KeyEvent::KeycodeTab) {
        // The cast gives null when nothing is focused or the focused view is not a text field; TAB
        // then takes the normal way below.
        if (auto* field = dynamic_cast<Platform::EditText*>(GetCurrentFocus().get())) {
            // Acts as the on-screen keyboard's Next key would. Only the key-down does this,
            // otherwise one press would move on twice.
            if (event.GetAction() == Platform::KeyEvent::ActionDown) field->OnEditorAction(Platform::EditorInfo::ImeActionNext);
            return true;
        }
    }
    return Activity::DispatchKeyEvent(event);
}

Core::Task<> StartGateActivity::RunAsync(std::shared_ptr<Platform::Activity> activity) {
    if (!activity) throw Core::ArgumentNullException("activity");
    if (MainApplication::LastStartupOutcome() != MainApplication::StartupOutcome::Unavailable) {
        // Without built services there is no store to clear, and the gate still opens. The removal
        // is awaited so that the token is gone before the new screen starts.
        if (auto services = MainApplication::Services()) {
            auto settings = services->GetRequiredService<Core::ISettingsStore>();
            auto removing = settings->RemoveValueAsync(AppService::SourceCredentialsKey);
            co_await removing;
        }
    }
    activity->StartActivity(Platform::Intent(activity.get(), ClassName));
    activity->Finish();
}

Core::Task<> StartGateActivity::CheckAsync(std::shared_ptr<Platform::Activity> activity,
                                           std::shared_ptr<Core::IStreamSourceSession> session) {
    if (!activity) throw Core::ArgumentNullException("activity");
    if (!session) throw Core::ArgumentNullException("session");
    const auto gates = LauncherGates::Current();
    // 1. An update offer takes over.
    auto offering = gates.CheckAndOfferUpdate(activity);
    // True means that the offer already has the screen, so the later checks must not open another
    // one over it.
    if (co_await offering) {
        GuidedStep::LoggerFor(ClassName).Information("An update offer took over after the sign-in");
        activity->Finish();
        co_return;
    }
    // 2. The one-time metadata set-up.
    auto services = MainApplication::Services();
    auto checking = gates.IsMetadataSetupNeeded(services, Core::CancellationToken());
    if (co_await checking) {
        GuidedStep::LoggerFor(ClassName).Information("The metadata set-up runs before the catalogue");
        activity->StartActivity(Platform::Intent(activity.get(), MetadataSetupActivity::ClassName));
        activity->Finish();
        co_return;
    }
    // 3. The catalogue.
    MainBrowseActivity::Start(activity.get(), false, session->UserName());
    activity->Finish();
}

Core::Task<> StartGateActivity::StartWithExtra(std::shared_ptr<Platform::Activity> activity,
                                               std::shared_ptr<Core::IStreamSourceSession> session) {
    // Checked outside the try blocks, so this error reaches the caller; the fallback below needs
    // the session for the user name.
    if (!session) throw Core::ArgumentNullException("session");
    std::exception_ptr failure;
    try {
        auto routing = CheckAsync(activity, session);
        co_await routing;
        co_return;
    } catch (...) {
        // Keeps any failure, whatever its type, so that a single fallback after the handler serves
        // them all. It is rethrown below only to find out whether it carries a text for the log.
        failure = std::current_exception();
    }
    auto logger = GuidedStep::LoggerFor("StartGateActivity");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        logger.Warning(error, "The routing after the sign-in failed; the main browse screen opens");
    } catch (...) {
        logger.Warning("The routing after the sign-in failed; the main browse screen opens");
    }
    try {
        // A null activity gets this far because the catch-all above also holds CheckAsync's
        // refusal of it. The check keeps the null pointer from being used for the fallback screen.
        if (!activity) throw Core::ArgumentNullException("activity");
        MainBrowseActivity::Start(activity.get(), false, session->UserName());
        activity->Finish();
    } catch (const std::exception& error) {
        logger.Warning(error, "The main browse screen could not be opened after the sign-in");
    }
}

}  // namespace Tavro::App

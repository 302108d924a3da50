#include "app/settings/StartGateActivity.h"

#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/settings/ISettingsStore.h"
#include "platform/app/Activity.h"
#include "platform/app/Intent.h"

namespace Tavro::App {

Core::Task<> StartGateActivity::RunAsync(std::shared_ptr<Platform::Activity> activity) {
    if (!activity) throw Core::ArgumentNullException("activity");
    if (MainApplication::LastStartupOutcome() != MainApplication::StartupOutcome::Unavailable) {
        if (auto services = MainApplication::Services()) {
            auto settings = services->GetRequiredService<Core::ISettingsStore>();
            co_await settings->RemoveValueAsync(AppService::SourceCredentialsKey);
        }
    }
    activity->StartActivity(Platform::Intent(activity.get(), ClassName));
    activity->Finish();
}

}  // namespace Tavro::App

// The program: the platform on its window, the application object, then the launcher.
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "platform/Platform.h"
#include "platform/PlatformApplication.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"

int main(int argc, char** argv) {
    using namespace Tavro;
    Platform::PlatformApplication::PreferX11WhenAvailable();
    Platform::PlatformApplication qt(argc, argv);
    Platform::Platform platform(Platform::PlatformOptions::FromArguments(argc, argv));
    App::MainApplication::RegisterActivities();
    platform.SetApplication(std::make_shared<App::MainApplication>());

    // The launcher as the root of the task; an argument with the application's scheme is its link,
    // and without one the first plain argument (not an option) is its launch data.
    Platform::Intent launch(nullptr, App::LauncherActivity::ClassName);
    launch.SetAction(Platform::Intent::ActionMain);
    std::optional<Platform::Uri> plain;
    bool linked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto address = Platform::Uri::Parse(argument);
        if (address.GetScheme() && *address.GetScheme() == App::HostNames::LinkScheme) {
            launch.SetData(address);
            linked = true;
            break;
        }
        if (!plain && !argument.empty() && argument.rfind("--", 0) != 0) plain = address;
    }
    if (!linked && plain) launch.SetData(*plain);
    launch.AddFlags(Platform::Intent::FlagActivityNewTask);
    platform.Activities().StartActivity(platform.GetApplication(), launch);
    const int exitCode = platform.Exec();
    // The screens still open close now, and the progress saves they start reach the library store
    // before the services (and the store) are released.
    platform.Activities().FinishAll();
    App::PlayerActivity::DrainProgressSaves(std::chrono::seconds(5));
    return exitCode;
}

// The program: the platform on its window, the application object, then the launcher.
#include <exception>

#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "platform/Platform.h"
#include "platform/PlatformApplication.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"

int main(int argc, char** argv) {
    using namespace Tavro;
    Platform::PlatformApplication qt(argc, argv);
    Platform::Platform platform(Platform::PlatformOptions::FromArguments(argc, argv));
    App::MainApplication::RegisterActivities();
    platform.SetApplication(std::make_shared<App::MainApplication>());

    // The launcher as the root of the task; an argument with the application's scheme is its link.
    Platform::Intent launch(nullptr, App::LauncherActivity::ClassName);
    launch.SetAction(Platform::Intent::ActionMain);
    for (int i = 1; i < argc; ++i) {
        const auto address = Platform::Uri::Parse(argv[i]);
        if (address.GetScheme() && *address.GetScheme() == App::HostNames::LinkScheme) {
            launch.SetData(address);
            break;
        }
    }
    launch.AddFlags(Platform::Intent::FlagActivityNewTask);
    platform.Activities().StartActivity(platform.GetApplication(), launch);
    return platform.Exec();
}

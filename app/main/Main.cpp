// The program: the platform on its window, the application object, then the launcher.
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "cast/CastFramework.h"
#include "platform/Platform.h"
#include "platform/PlatformApplication.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"
#include "platform/content/PackageManager.h"
#include "platform/tvprovider/TvProviderStore.h"
#include "platform/media/MprisMediaSessions.h"
#include "platform/search/DesktopSearch.h"
#include "platform/service/DreamService.h"
#include "app/tvhome/BackdropDreamService.h"
#include "app/tvhome/LibrarySearchProvider.h"
#include "core/async/ThreadPool.h"
#include "core/logging/Logger.h"
#include "platform/app/DesktopNotifications.h"
#include "platform/app/NotificationManager.h"

namespace {

int Run(int argc, char** argv) {
    using namespace Tavro;
    Platform::PlatformApplication::PreferX11WhenAvailable();
    Platform::PlatformApplication qt(argc, argv);
    Platform::Platform platform(Platform::PlatformOptions::FromArguments(argc, argv));
    // The player's media session is shown to the desktop's media keys and applets.
    platform.SetMediaSessionService(Platform::MprisMediaSessions::Create("tavro", "Tavro", "tavro"));
    // Job progress goes to the desktop's notifications (or a notice in the window).
    platform.SetNotificationManager(std::make_shared<Platform::NotificationManager>(
        Platform::DesktopNotifications::Create("Tavro")));
    // Home-screen programmes are kept by the program's own store.
    Platform::PackageManager::Instance().SetFeature(Platform::PackageManager::FeatureLeanback, true);
    Platform::TvProviderStore::Install(Platform::TvProviderStore::DefaultFile());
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
        // --intent '<intent address>': a home-screen programme's intent. It comes from outside, so
        // only what the launcher reads is taken from it (action, our own link, the launch extras);
        // its component and flags are never used.
        if (argument == "--intent" && i + 1 < argc) {
            try {
                const auto given = Platform::Intent::ParseUri(argv[++i]);
                if (given.GetComponent() && *given.GetComponent() != App::LauncherActivity::ClassName) continue;
                if (given.GetAction() && *given.GetAction() == Platform::Intent::ActionView) {
                    launch.SetAction(Platform::Intent::ActionView);
                }
                if (given.GetData() && given.GetData()->GetScheme() &&
                    *given.GetData()->GetScheme() == App::HostNames::LinkScheme) {
                    launch.SetData(*given.GetData());
                }
                for (const char* key : {App::HostNames::LaunchKeyExtra, App::HostNames::LaunchNameExtra,
                                        App::HostNames::LaunchDetailExtra, App::HostNames::LaunchSecondDetailExtra}) {
                    if (auto value = given.GetStringExtra(key)) launch.PutExtra(key, *value);
                }
                linked = true;
            } catch (const std::exception&) {
                Core::LoggerFactory::Default()->CreateLogger("Main").Warning("The --intent address could not be read");
            }
            continue;
        }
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
    // The screensaver opens after the configured time without a key.
    auto dreams = std::make_shared<Platform::DreamController>(
        [] { return std::make_shared<App::BackdropDreamService>(); }, Platform::DreamController::ConfiguredDelay());
    platform.SetDreamController(dreams);
    dreams->Start();
    // The desktop's search finds library titles while the program runs.
    auto desktopSearch = Platform::DesktopSearch::Start(&App::LibrarySearchProvider::SearchDesktop,
                                                        &App::LibrarySearchProvider::ActivateDesktopResult);
    const int exitCode = platform.Exec();
    // The screens still open close now, and the progress saves they start reach the library store
    // before the services (and the store) are released.
    platform.Activities().FinishAll();
    App::PlayerActivity::DrainProgressSaves(std::chrono::seconds(5));
    // The Cast sender stops (a running session on a receiver goes on without this program).
    Cast::CastContext::ResetSharedInstance();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const int exitCode = Run(argc, argv);
    // Work still running on the pool (a card's image, a store's answer) ends before the process's
    // static objects go, which that work may use.
    Tavro::Core::ThreadPool::WaitForIdle(std::chrono::seconds(2));
    return exitCode;
}

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "platform/app/Application.h"

namespace Tavro::Core {
class ServiceCollection;
class ServiceProvider;
}  // namespace Tavro::Core
namespace Tavro::Subtitles::OpenSubtitles {
struct OpenSubtitlesOptions;
}

namespace Tavro::App {

class Configuration;

// The application object: before any screen it starts libVLC, builds the configuration, the
// logger and every service, applies the UI culture, installs the error handler and starts the
// restore of the stream-source session (StartupTask), which the launcher waits for.
class MainApplication : public Platform::Application {
public:
    // What the start-up restore found.
    enum class StartupOutcome {
        NoToken,      // nothing stored: the viewer has to sign in
        Refused,      // the source refused the stored token
        Unavailable,  // the source could not be asked (the stored token is kept)
        Restored,     // a session was opened
    };

    // Hooks for tests: changes to the registrations after the host's own ones, and whether the
    // process's libVLC instance is made (tests without playback skip it).
    struct TestHooks {
        std::function<void(Core::ServiceCollection&)> AfterRegistration;
        bool CreateLibVlc = true;
        // The program ends after a crash was recorded; tests keep running.
        bool EndProcessAfterCrash = true;
    };

    // How long the steps of the last OnCreate took.
    struct StartupTimings {
        std::chrono::microseconds LibVlc{0};
        std::chrono::microseconds Registration{0};
        std::chrono::microseconds Provider{0};
        std::chrono::microseconds Language{0};
        std::chrono::microseconds Total{0};
    };

    void OnCreate() override;
    static StartupTimings LastStartupTimings();

    static std::shared_ptr<Core::ServiceProvider> Services();
    // The services; InvalidOperationException before start-up built them.
    static std::shared_ptr<Core::ServiceProvider> RequireServices();
    static void SetServices(std::shared_ptr<Core::ServiceProvider> services);
    static Core::Task<bool> StartupTask();
    static void SetStartupTask(Core::Task<bool> task);
    static void SetStartupSucceeded();
    static void SetStartupFailed();
    static StartupOutcome LastStartupOutcome();
    // The configuration built at start-up (none before).
    static std::shared_ptr<const Configuration> CurrentConfiguration();

    // Registers the activities of the application.
    static void RegisterActivities();

    static void RegisterServices(Core::ServiceCollection& services, Platform::Context& context);
    static std::shared_ptr<Configuration> BuildConfiguration(const Platform::Context& context);
    static void AddPreferenceOverrides(const Platform::Context& context, class ConfigurationBuilder& builder);
    static std::string GetDatabasePath(const Platform::Context& context);
    // The job service's data folder (made when missing).
    static std::string GetDataDirectory(const Platform::Context& context);
    static std::string GetDataDirectory();
    // Days as a whole number (30 when unreadable); 0 or less means no period.
    static std::optional<std::chrono::milliseconds> ParseRetentionPeriod(const std::optional<std::string>& text);
    static std::optional<Subtitles::OpenSubtitles::OpenSubtitlesOptions> CreateSubtitleOptions(
        const Configuration& configuration);

    static Core::Task<bool> InitializeServicesAsync();
    static Core::Task<> LoadUserPreferencesAsync();
    static Core::Task<> RunDeferredStartupAsync();

    static TestHooks& Hooks();
    static void ResetForTesting();
};

}  // namespace Tavro::App

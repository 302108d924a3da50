#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/logging/Logger.h"

namespace Tavro::Core {
class ServiceCollection;
}
namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

class Configuration;

// The one logger of the process: console and a daily file in the private folder's logs/, with
// one line template for both, the minimum level and per-category levels from the configuration.
class LoggingSetup {
public:
    // The line template of console and file.
    static constexpr const char* Template = "%Y-%m-%d %H:%M:%S.%e %z [%l] %n: %v";

    // Configures the process logger (made here when there is none yet), keeps it in Logger(),
    // makes it the process default and registers it.
    static void Configure(Core::ServiceCollection& services, const Configuration& configuration,
                          const Platform::Context& context);
    static std::shared_ptr<Core::LoggerFactory> BuildLogger(const Configuration& configuration,
                                                            const Platform::Context& context);
    // The same over a given folder, for tests and tools.
    static std::shared_ptr<Core::LoggerFactory> BuildLogger(const Configuration& configuration,
                                                            const std::filesystem::path& logFolder,
                                                            bool console = true);
    // <private files>/logs; InvalidOperationException when there is no private folder.
    static std::filesystem::path GetLogDirectory(const Platform::Context* context);
    // verbose, debug, information, warning, error, fatal (or 0-5), any letter case; else information.
    static Core::LogLevel ParseLevel(const std::optional<std::string>& text);
    static std::optional<Core::LogLevel> TryParseLevel(const std::optional<std::string>& text);
    static std::vector<std::pair<std::string, Core::LogLevel>> ReadLevelOverrides(const Configuration& configuration);

    // Sets the levels from the configuration and adds the console and file outputs.
    static void Apply(Core::LoggerFactory& factory, const Configuration& configuration,
                      const std::filesystem::path& logFolder, bool console);

    // The process logger (none before Configure).
    static std::shared_ptr<Core::LoggerFactory> Logger();
    static void SetLogger(std::shared_ptr<Core::LoggerFactory> logger);
    // Flushes and closes the outputs; a second call does nothing.
    static void CloseAndFlush();
};

}  // namespace Tavro::App

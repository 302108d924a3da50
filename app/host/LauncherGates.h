#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class ServiceProvider;
}
namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// The checks the launcher runs before it routes, each owned by another screen. Registration fills
// them; tests replace them. A slot whose screen is not built yet answers false and logs so.
struct LauncherGates {
    using ActivityPtr = std::shared_ptr<Platform::Activity>;

    // True when the start gate took over (it opened its own screen).
    std::function<Core::Task<bool>(ActivityPtr)> RefreshStartGate;
    // Hands over to the start gate after a start-up without a session; finishes the launcher.
    std::function<Core::Task<>(ActivityPtr)> RunStartGate;
    // True when an update offer was shown.
    std::function<Core::Task<bool>(ActivityPtr)> CheckAndOfferUpdate;
    // True when the metadata set-up must run first.
    std::function<Core::Task<bool>(std::shared_ptr<Core::ServiceProvider>, Core::CancellationToken)>
        IsMetadataSetupNeeded;
    // Opens the screen of a title named by a launch (voice) request; calls the fallback when it
    // opens none of its own.
    std::function<Core::Task<>(ActivityPtr, std::optional<std::string>, std::function<void()>, Core::CancellationToken)>
        OpenTitleLink;

    // The slots as far as the screens behind them exist.
    static LauncherGates Defaults();
    static LauncherGates Current();
    static void SetCurrent(LauncherGates gates);
};

}  // namespace Tavro::App

#pragma once

#include <memory>

#include "core/async/Task.h"

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// The start gate: the sign-in screen shown while no stream-source session exists.
class StartGateActivity {
public:
    static constexpr const char* ClassName = "StartGateActivity";

    // Hands over to the start gate: removes the stored session token (unless the last start-up
    // could not reach the source, so a network failure never costs the viewer the sign-in),
    // opens the gate and finishes the given activity.
    static Core::Task<> RunAsync(std::shared_ptr<Platform::Activity> activity);
};

// The other guided screens the launcher opens by name.
struct SetupScreens {
    static constexpr const char* MetadataSetupActivity = "MetadataSetupActivity";
    static constexpr const char* SetupActivity = "SetupActivity";
};

}  // namespace Tavro::App

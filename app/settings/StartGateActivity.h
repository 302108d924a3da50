#pragma once

#include <memory>

#include "core/async/Task.h"
#include "platform/app/Activity.h"

namespace Tavro::Core {
class IStreamSourceSession;
}

namespace Tavro::App {

// The start gate: the screen where the viewer signs in to the stream-source account when the
// application has no usable sign-in (its one step is StartGateStep), and the routing to the first
// screen after a sign-in.
class StartGateActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "StartGateActivity";

    // Without saved state the sign-in step is shown as the root step.
    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    // TAB in a text field moves on to the next field (its key-up is swallowed); everything else
    // goes the platform's way.
    bool DispatchKeyEvent(const Platform::KeyEvent& event) override;

    // Hands over to the start gate: removes the stored session token (unless the last start-up
    // could not reach the source, so a network failure never costs the viewer the sign-in),
    // opens the gate and finishes the given activity. A missing activity is an argument error.
    static Core::Task<> RunAsync(std::shared_ptr<Platform::Activity> activity);
    // Routes from a finished sign-in: an update offer that takes over, else the metadata set-up
    // when it is needed, else the main browse screen (with the account's name); the activity
    // finishes in every case.
    static Core::Task<> CheckAsync(std::shared_ptr<Platform::Activity> activity,
                                   std::shared_ptr<Core::IStreamSourceSession> session);
    // CheckAsync, falling back to the main browse screen when the routing fails (logged). A
    // missing session is an argument error.
    static Core::Task<> StartWithExtra(std::shared_ptr<Platform::Activity> activity,
                                       std::shared_ptr<Core::IStreamSourceSession> session);
};

// The profile chooser (SetupActivity), which the launcher opens by name.
struct SetupScreens {
    static constexpr const char* SetupActivity = "SetupActivity";
};

}  // namespace Tavro::App

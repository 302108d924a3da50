#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/settings/UserProfile.h"
#include "platform/app/Activity.h"

namespace Tavro::App {

// The profile chooser: its one step lists the profiles; choosing one runs the switch flow, makes it
// the active profile and continues to the main browse screen.
class SetupActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "SetupActivity";

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    // The main browse screen as a new task; this screen finishes.
    void ContinueToMainBrowse();
};

// The chooser's step: profile i has the row id i + 1 (an empty list shows one row 0 that does
// nothing).
class SetupStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "SetupStep";
    static constexpr std::int64_t PlaceholderActionId = 0;

    static std::string FormatTimestamp(std::chrono::system_clock::time_point at);

    const std::vector<Core::UserProfile>& Profiles() const { return m_profiles; }

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    Core::Task<> SelectProfileAsync(Core::UserProfile profile);

private:
    std::vector<Core::UserProfile> m_profiles;
};

}  // namespace Tavro::App

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/settings/UserProfile.h"

namespace Tavro::App {

// The profile list of the settings: one row per profile (the active one marked), then a row that
// adds a profile. A click asks the profile's PIN and opens its editor on top. On resume the rows
// follow the store: updated in place while the same profiles stand in the same order, rebuilt
// otherwise.
class AccountsStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "AccountsStep";
    static constexpr std::int64_t AddActionId = 1000;

    const std::vector<Core::UserProfile>& Profiles() const { return m_profiles; }

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // A click while an unlock runs is ignored.
    Core::Task<> OpenProfileAsync(Core::UserProfile profile);

private:
    struct Reading {
        std::vector<Core::UserProfile> Profiles;
        std::string ActiveId;
    };
    static Reading Read();
    static std::string DescribeProfile(const Core::UserProfile& profile, const std::string& activeId);
    void AppendRows(Actions& actions, const Reading& reading) const;

    std::vector<Core::UserProfile> m_profiles;
    bool m_opening = false;
};

}  // namespace Tavro::App

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::App {

// One home-screen option: its setting key and the names of its title and description texts.
struct ChoiceOption {
    std::string Key;
    std::string TitleTextName;
    std::string DescriptionTextName;

    bool operator==(const ChoiceOption&) const = default;
};

// The three home-screen options (Watch Next, first and second preview channel) as checkboxes,
// checked while on. A click stores the option at once and starts the publisher it concerns.
class OptionTableStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "OptionTableStep";

    static const std::vector<ChoiceOption>& Options();
    // The UiTexts text of the role named so; the name itself when there is no such text.
    static std::string TextByName(const std::string& name);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    Core::Task<> SetOptionAsync(std::string key, bool on);
};

}  // namespace Tavro::App

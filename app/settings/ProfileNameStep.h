#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/settings/UserProfile.h"

namespace Tavro::App {

// Creates a profile: a name, an optional picture and a colour (the second colour preselected).
// Nothing is stored before the create button; then the step returns to the profile list. The new
// profile does not become the active one.
class ProfileNameStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "ProfileNameStep";
    static constexpr std::int64_t NameActionId = 1;
    static constexpr std::int64_t PictureActionId = 2;
    static constexpr std::int64_t FirstColourActionId = 100;
    static constexpr std::int64_t CreateActionId = 1000;
    static constexpr int ColourCheckSet = 1;
    // Text, capital first letter of each word, no suggestions.
    static constexpr int NameInputType = 0x82001;

    // The default profile's localized name, else the profile's own name.
    static std::string ProfileDisplayName(const Core::UserProfile& profile);
    // The picture row's text: the no-picture text, else the picture's name.
    static std::string PictureText(const std::optional<std::string>& avatar);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    void OnPictureChosen(std::optional<std::string> key);
    // Started by the create button; a press while a creation runs is ignored.
    Core::Task<> SaveAsync();

    int ColourIndex() const { return m_colourIndex; }
    const std::optional<std::string>& Avatar() const { return m_avatar; }

private:
    std::string m_name;
    std::optional<std::string> m_avatar;
    int m_colourIndex = 0;
    bool m_saving = false;
};

}  // namespace Tavro::App

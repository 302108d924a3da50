#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/settings/UserProfile.h"

namespace Tavro::App {

// The editor of one profile (handed over by Bind before the step is shown): name, picture, PIN,
// age limit and colour, with save, use-this-profile and delete. PIN and age limit are stored at
// once; name, picture and colour when saved (only what changed). A re-created step has no profile
// and shows no rows.
class SettingsStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "ProfileSettingsStep";
    static constexpr std::int64_t NameActionId = 1;
    static constexpr std::int64_t PictureActionId = 2;
    static constexpr std::int64_t PinActionId = 3;
    static constexpr std::int64_t AgeLimitActionId = 4;
    static constexpr std::int64_t FirstColourActionId = 100;
    static constexpr std::int64_t SaveActionId = 1000;
    static constexpr std::int64_t UseActionId = 1001;
    static constexpr std::int64_t DeleteActionId = 1002;
    static constexpr int ColourCheckSet = 1;
    static constexpr const char* AgeLimitSeparator = "\n\n";
    // The platform's edit and delete menu icons.
    static constexpr std::int32_t EditIcon = 0x0108003e;
    static constexpr std::int32_t DeleteIcon = 0x0108003c;

    static const std::array<std::optional<std::int32_t>, 4>& AgeLimitChoices();
    static std::string PinText(bool hasPin);
    static std::string AgeLimitText(std::optional<std::int32_t> limit);
    static std::string AgeLimitOptionText(std::optional<std::int32_t> limit);
    // The first colour equal to the code (ignoring case), else 0.
    static int ColourIndexOf(const std::string& code);

    void Bind(Core::UserProfile profile);
    const std::optional<Core::UserProfile>& Profile() const { return m_profile; }
    int ColourIndex() const { return m_colourIndex; }
    // Whether the other profile may lift this one's age limit with its PIN.
    bool IsOtherUnlocker(const Core::UserProfile& other) const;

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    Core::Task<> SaveAsync();
    Core::Task<> UseProfileAsync();
    void ConfirmDelete();
    Core::Task<> DeleteProfileAsync();
    Core::Task<> ShowPinOptionsAsync();
    Core::Task<> ChangePinAsync();
    Core::Task<> RemovePinAsync();
    void ChooseAgeLimit();
    Core::Task<> SetAgeLimitAsync(std::optional<std::int32_t> limit);
    void SetAvatar(std::optional<std::string> key);

private:
    void SetPinFlag(bool hasPin);
    void ContinueToMainBrowse() const;
    void RestartAtChooser() const;
    std::string DisplayName() const;

    std::optional<Core::UserProfile> m_profile;
    std::string m_editedName;
    std::optional<std::string> m_avatar;
    int m_colourIndex = 0;
    bool m_isActive = false;
};

}  // namespace Tavro::App

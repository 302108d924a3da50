#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"

namespace Tavro::App {

// The settings pages. The values are fixed: a page step keeps its value in its arguments and the
// menu's action ids are 1000 + value.
enum class SettingsMenuEntry : std::int32_t {
    Playback = 0,
    Home = 1,
    Services = 2,
    Maintenance = 3,
    Profile = 4,
    Account = 5,
};

// The menu's table of pages: the order of the rows, each page's title and description.
class SettingsMenuTable {
public:
    static const std::vector<SettingsMenuEntry>& Entries();
    // The page's title; the settings heading for a value of no page.
    static std::string Title(SettingsMenuEntry entry);
    // The page's description; "" for Profile (its row names the profile) and values of no page.
    static std::string Description(SettingsMenuEntry entry);
    static bool Contains(std::int32_t value);
};

// The first step of the settings screen: one row per page (id 1000 + the entry), each opening its
// page. The Profile row names the current profile and is refreshed in place on resume. While the
// active profile has an age limit, the menu shows only the language and display steps and a row
// that unlocks the full menu with an authorizing PIN, for this step's lifetime (a re-created step
// starts locked).
class SettingsMenuStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "SettingsMenuStep";
    static constexpr std::int64_t FirstEntryActionId = 1000;
    static constexpr std::int64_t ProfileActionId = FirstEntryActionId + static_cast<std::int64_t>(SettingsMenuEntry::Profile);
    static constexpr std::int64_t LanguageActionId = 1;
    static constexpr std::int64_t DisplayActionId = 2;
    static constexpr std::int64_t UnlockActionId = 3;

    // The row's description: the profile row names the current profile, others their page's text.
    static std::string DescribeEntry(SettingsMenuEntry entry);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // The restricted active profile's authorizing PIN, then the full menu; nothing for an
    // unrestricted profile.
    Core::Task<> UnlockFullMenuAsync();
    bool IsFullMenuUnlocked() const { return m_fullMenuUnlocked; }

private:
    void AddMenuEntries(Actions& actions) const;
    void AddReducedMenu(Actions& actions) const;

    bool m_fullMenuUnlocked = false;
};

}  // namespace Tavro::App

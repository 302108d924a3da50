#include "app/settings/SettingsMenuStep.h"

#include <algorithm>

#include "app/settings/MaintenanceStep.h"
#include "app/uikit/TextFormat.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

const std::vector<SettingsMenuEntry>& SettingsMenuTable::Entries() {
    static const std::vector<SettingsMenuEntry> entries{SettingsMenuEntry::Playback,    SettingsMenuEntry::Home,
                                                        SettingsMenuEntry::Services,    SettingsMenuEntry::Maintenance,
                                                        SettingsMenuEntry::Profile,     SettingsMenuEntry::Account};
    return entries;
}

std::string SettingsMenuTable::Title(SettingsMenuEntry entry) {
    switch (entry) {
        case SettingsMenuEntry::Playback: return UiTexts::SettingsPagePlayback();
        case SettingsMenuEntry::Home: return UiTexts::SettingsPageHome();
        case SettingsMenuEntry::Services: return UiTexts::SettingsPageServices();
        case SettingsMenuEntry::Maintenance: return UiTexts::SettingsPageMaintenance();
        case SettingsMenuEntry::Profile: return UiTexts::SettingsPageProfile();
        case SettingsMenuEntry::Account: return UiTexts::SettingsPageAccount();
    }
    return UiTexts::SettingsMenuTitle();
}

std::string SettingsMenuTable::Description(SettingsMenuEntry entry) {
    switch (entry) {
        case SettingsMenuEntry::Playback: return UiTexts::SettingsPagePlaybackDescription();
        case SettingsMenuEntry::Home: return UiTexts::SettingsPageHomeDescription();
        case SettingsMenuEntry::Services: return UiTexts::SettingsPageServicesDescription();
        case SettingsMenuEntry::Maintenance: return UiTexts::SettingsPageMaintenanceDescription();
        case SettingsMenuEntry::Account: return UiTexts::SettingsPageAccountDescription();
        default: return {};
    }
}

bool SettingsMenuTable::Contains(std::int32_t value) {
    const auto& entries = Entries();
    return std::any_of(entries.begin(), entries.end(),
                       [value](SettingsMenuEntry entry) { return static_cast<std::int32_t>(entry) == value; });
}

std::string SettingsMenuStep::DescribeEntry(SettingsMenuEntry entry) {
    if (entry == SettingsMenuEntry::Profile) return TextFormat::Format(UiTexts::SettingsProfileRow(), MaintenanceStep::GetProfileName());
    return SettingsMenuTable::Description(entry);
}

SettingsMenuStep::Guidance SettingsMenuStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::SettingsMenuTitle(), std::string(), UiTexts::AppName());
}

void SettingsMenuStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The settings menu is built without its activity.");
    AddMenuEntries(actions);
}

void SettingsMenuStep::AddMenuEntries(Actions& actions) const {
    for (const auto entry : SettingsMenuTable::Entries()) {
        AddAction(actions, FirstEntryActionId + static_cast<std::int64_t>(entry), SettingsMenuTable::Title(entry),
                  DescribeEntry(entry));
    }
}

void SettingsMenuStep::OnResume() {
    GuidedStep::OnResume();
    auto action = FindActionById(ProfileActionId);
    if (!action) return;
    std::string description;
    try {
        description = DescribeEntry(SettingsMenuEntry::Profile);
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Warning(error, "The current profile could not be read for the menu");
        return;
    }
    if (action->GetDescription() == description) return;
    UpdateAction(ProfileActionId, std::nullopt, description);
}

void SettingsMenuStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    const std::int64_t value = action->GetId() - FirstEntryActionId;
    if (value >= 0 && value <= INT32_MAX && SettingsMenuTable::Contains(static_cast<std::int32_t>(value))) {
        PushStep(MaintenanceStep::Create(static_cast<SettingsMenuEntry>(value)));
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

}  // namespace Tavro::App

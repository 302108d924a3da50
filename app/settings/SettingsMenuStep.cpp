/*
 * Builds the first settings menu and turns its clicks into steps. The table supplies the pages and
 * their texts, each page row gets the id FirstEntryActionId plus its enum value, and the click
 * handler subtracts that base again to find the page. Which rows are built depends on
 * m_fullMenuUnlocked and the catalogue gate: while the gate is set, three short rows stand in for
 * the pages until a PIN check sets the flag and swaps the action list in place.
 */
#include "app/settings/SettingsMenuStep.h"

#include <algorithm>

#include "app/host/MainApplication.h"
#include "app/settings/MaintenanceStep.h"
#include "app/settings/ProfileSeams.h"
#include "app/settings/SetupFlows.h"
#include "app/uikit/CatalogueGate.h"
#include "core/di/ServiceCollection.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Activity.h"
#include "app/uikit/TextFormat.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

namespace {

// The catalogue gate of the active profile; without the profile services (as for the default
// profile's name) there is no gate.
bool IsGateSet() {
    auto services = MainApplication::Services();
    if (!services || !services->GetService<Core::IProfileContext>() || !services->GetService<Core::IUserPreferences>()) {
        return false;
    }
    return CatalogueGate::IsSet(services);
}

}  // namespace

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

// Takes the raw number so that a value can be tested before it is cast to the enum: 5 is Account
// and passes, 6 belongs to no page and fails.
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
    // The flag is tested first, so once unlocked this step builds the full menu even though the
    // gate is still set for the profile.
    if (!m_fullMenuUnlocked && IsGateSet()) {
        AddReducedMenu(actions);
        return;
    }
    AddMenuEntries(actions);
}

void SettingsMenuStep::AddReducedMenu(Actions& actions) const {
    AddAction(actions, LanguageActionId, UiTexts::SettingsMenuLanguageTitle(), UiTexts::SettingsMenuLanguageDescription());
    AddAction(actions, DisplayActionId, UiTexts::SettingsMenuDisplayTitle(), UiTexts::SettingsMenuDisplayDescription());
    AddAction(actions, UnlockActionId, UiTexts::SettingsUnlockTitle(), UiTexts::SettingsUnlockDescription());
}

Core::Task<> SettingsMenuStep::UnlockFullMenuAsync() {
    auto activity = HostActivity();
    if (!activity) co_return;
    // Members are used after the waits below, so the coroutine holds its own reference to the step
    // until it ends.
    auto keepAlive = shared_from_this();
    auto services = MainApplication::RequireServices();
    auto readingId = Core::PreferenceDefaults::GetCurrentProfileIdAsync(services->GetRequiredService<Core::IProfileContext>());
    const std::string id = co_await readingId;
    auto readingProfile = services->GetRequiredService<Core::IUserPreferences>()->GetProfileAsync(id);
    const auto profile = co_await readingProfile;
    // The profile is read afresh instead of relying on the menu that was built earlier; if it is
    // gone or no longer restricted, this ends without asking for a PIN.
    if (!profile || !Core::UserProfile::IsRestricted(*profile)) co_return;
    auto verifying = SetupFlows::VerifyAuthorizerPinAsync(activity, *profile, UiTexts::SettingsUnlockMessage());
    if (!co_await verifying) co_return;
    // The step may have been removed or have lost its activity while the PIN was being entered;
    // the menu then stays locked and no actions are set.
    if (!IsAdded() || !HostActivity()) co_return;
    // Set before the rows are swapped, so a later OnCreateActions on this step also takes the full
    // branch.
    m_fullMenuUnlocked = true;
    Actions actions;
    AddMenuEntries(actions);
    SetActions(std::move(actions));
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
    // The reduced menu has no profile row, so there is nothing to refresh.
    if (!action) return;
    std::string description;
    // An unreadable profile name costs only this refresh: the row keeps its former description and
    // the exception does not leave the lifecycle call.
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
    if (action->GetId() == LanguageActionId || action->GetId() == DisplayActionId) {
        // Both factories are filled in by SettingsScreens::RegisterActivities. If one is unset or
        // returns null, the click is used up without opening a step.
        const auto& make =
            action->GetId() == LanguageActionId ? ProfileSeams::MakeSourcesSettingsStep : ProfileSeams::MakeDisplaySettingsStep;
        if (make) {
            if (auto step = make()) PushStep(std::move(step));
        }
        return;
    }
    if (action->GetId() == UnlockActionId) {
        Kickoff(UnlockFullMenuAsync(), ClassName);
        return;
    }
    const std::int64_t value = action->GetId() - FirstEntryActionId;
    // The range is checked before the cast to 32 bits, as a large id could otherwise be cut down
    // to a valid page. Id 1004 gives 4 and opens Profile; id 500 gives -500 and goes on to the
    // base class.
    if (value >= 0 && value <= INT32_MAX && SettingsMenuTable::Contains(static_cast<std::int32_t>(value))) {
        PushStep(MaintenanceStep::Create(static_cast<SettingsMenuEntry>(value)));
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

}  // namespace Tavro::App

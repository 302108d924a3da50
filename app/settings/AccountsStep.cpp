/*
 * Lists the stored profiles as rows and opens one for editing after its unlock succeeds. Read
 * takes a snapshot of the profiles and the active id; m_profiles keeps the profiles of that
 * snapshot, and a row's id is its index there plus one, so rows and m_profiles must change
 * together. OnResume takes a new snapshot and compares it with the old one to choose between
 * patching rows and rebuilding them. A click maps the id back to a profile and hands a copy to
 * OpenProfileAsync.
 */
#include "app/settings/AccountsStep.h"

#include "app/host/MainApplication.h"
#include "app/settings/ProfileNameStep.h"
#include "app/settings/SettingsStep.h"
#include "app/settings/SetupFlows.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/ProfileAvatar.h"
#include "core/di/ServiceCollection.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Activity.h"
#include "platform/graphics/Drawable.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

AccountsStep::Reading AccountsStep::Read() {
    auto services = MainApplication::RequireServices();
    Reading reading;
    // Both reads block the calling thread until they finish, so the rows can be built at once from
    // one complete reading.
    reading.Profiles = services->GetRequiredService<Core::IUserPreferences>()->GetProfilesAsync().Result();
    reading.ActiveId =
        Core::PreferenceDefaults::GetCurrentProfileIdAsync(services->GetRequiredService<Core::IProfileContext>()).Result();
    return reading;
}

std::string AccountsStep::DescribeProfile(const Core::UserProfile& profile, const std::string& activeId) {
    // The active mark takes the place of the colour label; a row never shows both.
    if (profile.Id == activeId) return UiTexts::ProfileActive();
    return CardTexts::PreferenceOptionLabel(profile.Colour);
}

AccountsStep::Guidance AccountsStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::ProfilesTitle(), UiTexts::ProfilesDescription(), UiTexts::SettingsMenuTitle());
}

void AccountsStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The profile list is built without its activity.");
    Reading reading = Read();
    m_profiles = reading.Profiles;
    AppendRows(actions, reading);
}

void AccountsStep::AppendRows(Actions& actions, const Reading& reading) const {
    auto activity = HostActivity();
    for (std::size_t i = 0; i < reading.Profiles.size(); ++i) {
        const auto& profile = reading.Profiles[i];
        ActionOptions options;
        if (activity) options.Icon = ProfileAvatar::Create(activity.get(), profile);
        // Ids start at 1: the profile at index 0 gets id 1, and OnGuidedActionClicked subtracts
        // the one again.
        AddAction(actions, static_cast<std::int64_t>(i) + 1, ProfileNameStep::ProfileDisplayName(profile),
                  DescribeProfile(profile, reading.ActiveId), options);
    }
    AddAction(actions, AddActionId, UiTexts::ProfileAdd(), UiTexts::ProfileAddDescription());
}

void AccountsStep::OnResume() {
    GuidedStep::OnResume();
    Reading reading = Read();
    bool sameShape = reading.Profiles.size() == m_profiles.size();
    // The same ids must stand at the same positions: A, B against B, A counts as a different shape
    // and is rebuilt. A size mismatch stops the loop before it starts, so the index stays inside
    // both lists.
    for (std::size_t i = 0; sameShape && i < m_profiles.size(); ++i) sameShape = reading.Profiles[i].Id == m_profiles[i].Id;
    if (!sameShape) {
        m_profiles = reading.Profiles;
        if (!HostActivity()) return;
        Actions actions;
        AppendRows(actions, reading);
        SetActions(std::move(actions));
        return;
    }
    auto activity = HostActivity();
    for (std::size_t i = 0; i < m_profiles.size(); ++i) {
        // Copied before the slot is overwritten, since the icon test below needs the old colour
        // and avatar.
        const Core::UserProfile old = m_profiles[i];
        const Core::UserProfile& fresh = reading.Profiles[i];
        m_profiles[i] = fresh;
        const std::int64_t id = static_cast<std::int64_t>(i) + 1;
        auto action = FindActionById(id);
        if (!action) continue;
        const std::string title = ProfileNameStep::ProfileDisplayName(fresh);
        const std::string description = DescribeProfile(fresh, reading.ActiveId);
        const bool titleChanged = action->GetTitle() != title;
        // A row without a description compares as an empty one.
        const bool descriptionChanged = action->GetDescription().value_or(std::string()) != description;
        // The icon is drawn from the profile, so its colour and avatar are compared instead of the
        // drawable.
        const bool iconChanged = old.Colour != fresh.Colour || old.Avatar != fresh.Avatar;
        if (!titleChanged && !descriptionChanged && !iconChanged) continue;
        action->SetTitle(title);
        action->SetDescription(description);
        if (iconChanged && activity) action->SetIcon(ProfileAvatar::Create(activity.get(), fresh));
        const int position = FindActionPositionById(id);
        if (position >= 0) NotifyActionChanged(position);
    }
}

void AccountsStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    const std::int64_t id = action->GetId();
    if (id == AddActionId) {
        PushStep(std::make_shared<ProfileNameStep>());
        return;
    }
    if (id >= 1 && id <= static_cast<std::int64_t>(m_profiles.size())) {
        // The profile goes in by value, because a resume during the unlock may replace the entries
        // of m_profiles.
        Kickoff(OpenProfileAsync(m_profiles[static_cast<std::size_t>(id - 1)]), ClassName);
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

Core::Task<> AccountsStep::OpenProfileAsync(Core::UserProfile profile) {
    auto activity = HostActivity();
    if (!activity || m_opening) co_return;
    auto keepAlive = shared_from_this();
    m_opening = true;
    bool unlocked = false;
    // The flag must be cleared on failure too, or each later click would be ignored; the error
    // still goes on to the caller.
    try {
        auto unlocking = SetupFlows::UnlockProfileAsync(activity, profile, ProfileUnlockPurpose::OpenSettings);
        unlocked = co_await unlocking;
    } catch (...) {
        m_opening = false;
        throw;
    }
    m_opening = false;
    // The step may have been removed while the unlock was awaited, and then nothing may be pushed
    // from it.
    if (!unlocked || !IsAdded()) co_return;
    auto editor = std::make_shared<SettingsStep>();
    // The editor gets its profile before it is pushed, so it is bound when its rows are built.
    editor->Bind(std::move(profile));
    PushStep(editor);
}

}  // namespace Tavro::App

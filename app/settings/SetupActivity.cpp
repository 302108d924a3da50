/*
 * Lists the stored profiles as rows and, when one is picked, carries the viewer to the main browse
 * screen as that profile. OnCreateActions fills m_profiles and gives out row ids that are
 * positions in it, so a click can be turned back into a profile only against that same list.
 * SelectProfileAsync then works in a fixed order: read the current profile, let SetupFlows ask for
 * whatever PINs the change needs, store the new active id, and only then leave the screen.
 */
#include "app/settings/SetupActivity.h"

#include "app/browse/MainBrowseActivity.h"
#include "app/host/MainApplication.h"
#include "app/settings/ProfileNameStep.h"
#include "app/settings/SetupFlows.h"
#include "app/uikit/ProfileAvatar.h"
#include "app/uikit/TextFormat.h"
#include "core/di/ServiceCollection.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Drawable.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

void SetupActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // With a saved state the platform restores the step fragment itself, so adding one here as
    // well would leave two.
    if (!savedInstanceState) {
        Platform::GuidedStepSupportFragment::AddAsRoot(*this, std::make_shared<SetupStep>(), Platform::Resources::IdContent);
    }
}

void SetupActivity::ContinueToMainBrowse() {
    MainBrowseActivity::Start(this, true);
    Finish();
}

std::string SetupStep::FormatTimestamp(std::chrono::system_clock::time_point at) {
    return Platform::Culture::FormatDateTime(at, 'g', Platform::Culture::Current());
}

SetupStep::Guidance SetupStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::ProfileChooserTitle(), UiTexts::ProfileChooserDescription(), UiTexts::ProfileChooserBreadcrumb());
}

void SetupStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    auto activity = RequireActivity("The profile chooser is built without its activity.");
    auto preferences = MainApplication::RequireServices()->GetRequiredService<Core::IUserPreferences>();
    // Waits for the list, because the rows must be in actions when this method returns.
    m_profiles = preferences->GetProfilesAsync().Result();
    if (m_profiles.empty()) {
        AddAction(actions, PlaceholderActionId, UiTexts::SettingsDefaultProfileName(), std::string());
        return;
    }
    for (std::size_t i = 0; i < m_profiles.size(); ++i) {
        const auto& profile = m_profiles[i];
        ActionOptions options;
        options.Icon = ProfileAvatar::Create(activity.get(), profile);
        AddAction(actions, static_cast<std::int64_t>(i) + 1, ProfileNameStep::ProfileDisplayName(profile),
                  FormatTimestamp(profile.Timestamp), options);
    }
}

void SetupStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    const std::int64_t id = action->GetId();
    // Id 3 is the third row and picks m_profiles[2]. The placeholder's 0 fails the lower bound and
    // goes to the base class.
    if (id >= 1 && id <= static_cast<std::int64_t>(m_profiles.size())) {
        Kickoff(SelectProfileAsync(m_profiles[static_cast<std::size_t>(id - 1)]), ClassName);
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

Core::Task<> SetupStep::SelectProfileAsync(Core::UserProfile profile) {
    auto activity = HostActivity();
    if (!activity) co_return;
    // The coroutine uses this after its awaits, so it holds a reference to the step for as long as
    // it runs.
    auto keepAlive = shared_from_this();
    auto services = MainApplication::RequireServices();
    auto context = services->GetRequiredService<Core::IProfileContext>();
    auto preferences = services->GetRequiredService<Core::IUserPreferences>();
    auto readingId = Core::PreferenceDefaults::GetCurrentProfileIdAsync(context);
    const std::string currentId = co_await readingId;
    auto readingCurrent = preferences->GetProfileAsync(currentId);
    const std::optional<Core::UserProfile> current = co_await readingCurrent;
    auto switching = SetupFlows::SwitchProfileAsync(activity, current, profile);
    // A cancelled or refused PIN ends here, before anything is stored, so the previous profile
    // stays active.
    if (!co_await switching) co_return;
    std::optional<std::string> failure;
    try {
        auto writing = Core::PreferenceDefaults::SetActiveProfileIdAsync(context, profile.Id);
        co_await writing;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure) {
        ShowToast(TextFormat::Format(UiTexts::ProfileChooseFailed(), *failure));
        co_return;
    }
    // The activity may have gone during the awaits, so it is fetched again. A null host, or one
    // that is no SetupActivity, makes the cast null and nothing is opened.
    auto host = HostActivity();
    if (auto* chooser = dynamic_cast<SetupActivity*>(host.get())) chooser->ContinueToMainBrowse();
}

}  // namespace Tavro::App

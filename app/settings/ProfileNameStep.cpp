/*
 * Collects the name, picture and colour of a new profile in the step's own members and passes them
 * to the user preferences when the create button is pressed. Editing the name row, the picture
 * list's callback and a colour click each update one member. SaveAsync reads them at the end,
 * closes the step on success, and on an exception leaves it open with a toast, so the entries are
 * still there for another try.
 */
#include "app/settings/ProfileNameStep.h"

#include <algorithm>

#include "app/host/ConfigurationValues.h"
#include "app/host/MainApplication.h"
#include "app/settings/ProfileSeams.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/TextFormat.h"
#include "core/di/ServiceCollection.h"
#include "core/profiles/ProfileOptions.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Activity.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

std::string ProfileNameStep::ProfileDisplayName(const Core::UserProfile& profile) {
    if (profile.Id == Core::DefaultProfileId) return UiTexts::SettingsDefaultProfileName();
    return profile.Name;
}

std::string ProfileNameStep::PictureText(const std::optional<std::string>& avatar) {
    if (!avatar) return UiTexts::ProfileNoPicture();
    return ProfileSeams::PictureName(*avatar);
}

ProfileNameStep::Guidance ProfileNameStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::ProfileNewTitle(), UiTexts::ProfileNewDescription(), UiTexts::ProfilesBreadcrumb());
}

void ProfileNameStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The new-profile step is built without its activity.");
    ActionOptions name;
    // The row's title is the label and its description is the value, so typing edits the
    // description; OnGuidedActionEditedAndProceed reads it back from there.
    name.DescriptionEditable = true;
    name.DescriptionEditInputType = NameInputType;
    AddAction(actions, NameActionId, UiTexts::ProfileNameLabel(), m_name, name);
    AddAction(actions, PictureActionId, UiTexts::ProfilePictureLabel(), PictureText(m_avatar));
    // A step just made preselects the second colour.
    if (m_colourIndex == 0 && m_name.empty()) m_colourIndex = 1;
    for (std::size_t i = 0; i < Core::PreferenceOptions.size(); ++i) {
        ActionOptions colour;
        colour.CheckSetId = ColourCheckSet;
        colour.Checked = static_cast<int>(i) == m_colourIndex;
        const std::string code(Core::PreferenceOptions[i]);
        AddAction(actions, FirstColourActionId + static_cast<std::int64_t>(i), CardTexts::PreferenceOptionLabel(code), code,
                  colour);
    }
}

void ProfileNameStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The new-profile step is built without its activity.");
    AddAction(actions, CreateActionId, UiTexts::ProfileCreateLabel());
}

// Copies the typed name into m_name, then leaves the choice of the next row to the base class. A
// missing description counts as an empty name.
std::int64_t ProfileNameStep::OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) {
    if (action && action->GetId() == NameActionId) {
        m_name = ConfigurationValues::Trim(action->GetDescription().value_or(std::string()));
    }
    return GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(action);
}

void ProfileNameStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    const std::int64_t id = action->GetId();
    const auto colours = static_cast<std::int64_t>(Core::PreferenceOptions.size());
    if (id == PictureActionId) {
        auto activity = HostActivity();
        if (!activity || !ProfileSeams::OpenPictureList) return;
        // The picture list can outlive this step, so the callback holds it weakly: a choice made
        // after the step is gone is dropped.
        std::weak_ptr<ProfileNameStep> weak = std::static_pointer_cast<ProfileNameStep>(shared_from_this());
        ProfileSeams::OpenPictureList(activity, m_avatar, [weak](std::optional<std::string> key) {
            if (auto self = weak.lock()) self->OnPictureChosen(std::move(key));
        });
        return;
    }
    // Colour ids run from 100 upwards in the order of PreferenceOptions, so id 102 gives index 2.
    // Were there ever 900 colours, their ids would reach CreateActionId.
    if (id >= FirstColourActionId && id < FirstColourActionId + colours) {
        m_colourIndex = static_cast<int>(id - FirstColourActionId);
        return;
    }
    if (id == CreateActionId) {
        Kickoff(SaveAsync(), ClassName);
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

void ProfileNameStep::OnPictureChosen(std::optional<std::string> key) {
    m_avatar = std::move(key);
    // The choice is already kept in m_avatar, so without a picture row there is only no text to
    // refresh.
    if (FindActionById(PictureActionId)) UpdateAction(PictureActionId, std::nullopt, PictureText(m_avatar));
}

Core::Task<> ProfileNameStep::SaveAsync() {
    if (m_saving) co_return;
    // Holds the step until the coroutine ends, because members are still used after the wait and
    // after PopStep.
    auto keepAlive = shared_from_this();
    std::string name = ReadActionValue(NameActionId, m_name);
    // Returns before m_saving is set, so the next press of the button is not ignored.
    if (ConfigurationValues::IsBlank(name)) {
        ShowToast(UiTexts::ProfileNameRequired());
        co_return;
    }
    const int count = static_cast<int>(Core::PreferenceOptions.size());
    const std::string colour(Core::PreferenceOptions[static_cast<std::size_t>(std::clamp(m_colourIndex, 0, count - 1))]);
    m_saving = true;
    std::optional<std::string> failure;
    try {
        auto preferences = MainApplication::RequireServices()->GetRequiredService<Core::IUserPreferences>();
        auto creating = preferences->CreateProfileAsync(std::move(name), colour, m_avatar);
        const Core::UserProfile created = co_await creating;
        ShowToast(TextFormat::Format(UiTexts::ProfileCreated(), created.Name));
        PopStep();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Reached after success and after a caught exception alike; a flag left set would block every
    // later press.
    m_saving = false;
    if (failure) ShowToast(TextFormat::Format(UiTexts::ProfileCreateFailed(), *failure));
}

}  // namespace Tavro::App

/*
 * Edits one user profile that Bind puts into the step. Name, picture and colour are collected in
 * edit fields and written together by SaveAsync, while PIN and age limit are stored as soon as
 * they are chosen and then copied into m_profile so their rows show the new state. Using or
 * deleting the profile also changes which one is active, and may leave the settings for the main
 * browse or the profile chooser. Callbacks hold the step weakly; the coroutines hold it strongly
 * while they wait.
 */
#include "app/settings/SettingsStep.h"

#include <algorithm>

#include "app/browse/MainBrowseActivity.h"
#include "app/host/ConfigurationValues.h"
#include "app/host/MainApplication.h"
#include "app/settings/ConfirmStep.h"
#include "app/settings/ProfileNameStep.h"
#include "app/settings/ProfileSeams.h"
#include "app/settings/SetupActivity.h"
#include "app/settings/SetupFlows.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/ChoiceItem.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ILibraryStore.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/profiles/ProfileOptions.h"
#include "core/profiles/StartupCoordinator.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Activity.h"
#include "platform/app/Intent.h"
#include "platform/os/Looper.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

std::shared_ptr<Core::ServiceProvider> Services() { return MainApplication::RequireServices(); }
std::shared_ptr<Core::IUserPreferences> Profiles() { return Services()->GetRequiredService<Core::IUserPreferences>(); }
std::shared_ptr<Core::IProfileContext> ActiveProfile() { return Services()->GetRequiredService<Core::IProfileContext>(); }

// Ignores the case of letters, so "ab12" equals "AB12" and a colour stored in other case does not
// count as changed. The casts are needed because std::tolower is undefined for negative char
// values.
bool SameColour(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The position links the dialog to the stored limit: ChooseAgeLimit lists the options in this
// order and reads the chosen index from the same table, so index 2 stands for 12. The first entry,
// nullopt, is no limit.
const std::array<std::optional<std::int32_t>, 4>& SettingsStep::AgeLimitChoices() {
    static const std::array<std::optional<std::int32_t>, 4> choices{std::nullopt, 6, 12, 15};
    return choices;
}

std::string SettingsStep::PinText(bool hasPin) { return hasPin ? UiTexts::ProfilePinOn() : UiTexts::ProfilePinOff(); }

std::string SettingsStep::AgeLimitText(std::optional<std::int32_t> limit) {
    if (!limit) return UiTexts::ProfileNoLimit();
    return TextFormat::Format(UiTexts::ProfileAgeLimitFormat(), *limit);
}

std::string SettingsStep::AgeLimitOptionText(std::optional<std::int32_t> limit) {
    if (!limit) return UiTexts::ProfileNoLimitOption();
    return TextFormat::Format(UiTexts::ProfileAgeLimitOption(), *limit);
}

// A code that is not in the table counts as the first option, so the editor still has a colour row
// to check.
int SettingsStep::ColourIndexOf(const std::string& code) {
    for (std::size_t i = 0; i < Core::PreferenceOptions.size(); ++i) {
        if (SameColour(std::string(Core::PreferenceOptions[i]), code)) return static_cast<int>(i);
    }
    return 0;
}

// The edit fields are copied out first, because the profile is moved from in the last line.
// Calling this again drops unsaved edits.
void SettingsStep::Bind(Core::UserProfile profile) {
    m_editedName = profile.Name;
    m_avatar = profile.Avatar;
    m_colourIndex = ColourIndexOf(profile.Colour);
    m_profile = std::move(profile);
}

// Tells whether another profile could authorise a restricted one: it has no restriction itself,
// has a PIN and is not the profile being edited. SetAgeLimitAsync uses it to decide on its
// warning.
bool SettingsStep::IsOtherUnlocker(const Core::UserProfile& other) const {
    return !Core::UserProfile::IsRestricted(other) && other.HasPin && (!m_profile || other.Id != m_profile->Id);
}

std::string SettingsStep::DisplayName() const { return m_profile ? ProfileNameStep::ProfileDisplayName(*m_profile) : std::string(); }

SettingsStep::Guidance SettingsStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::ProfileSettingsTitle(), UiTexts::ProfileSettingsDescription(), UiTexts::ProfilesBreadcrumb());
}

void SettingsStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The profile editor is built without its activity.");
    if (!m_profile) return;
    // Read synchronously, since the rows must be complete when this method returns.
    // OnCreateButtonActions relies on m_isActive being set here to decide whether to offer the use
    // button.
    const std::string activeId = Core::PreferenceDefaults::GetCurrentProfileIdAsync(ActiveProfile()).Result();
    m_isActive = activeId == m_profile->Id;
    ActionOptions name;
    // The name is typed into the description of the row, not its title, which is why the edit
    // handler reads GetDescription.
    name.DescriptionEditable = true;
    name.DescriptionEditInputType = ProfileNameStep::NameInputType;
    AddAction(actions, NameActionId, UiTexts::ProfileNameLabel(), m_editedName, name);
    AddAction(actions, PictureActionId, UiTexts::ProfilePictureLabel(), ProfileNameStep::PictureText(m_avatar));
    AddAction(actions, PinActionId, UiTexts::ProfilePinLabel(), PinText(m_profile->HasPin));
    AddAction(actions, AgeLimitActionId, UiTexts::ProfileAgeLimitLabel(), AgeLimitText(m_profile->AgeLimit));
    for (std::size_t i = 0; i < Core::PreferenceOptions.size(); ++i) {
        ActionOptions colour;
        // The colour rows share one check set, and just the row at m_colourIndex starts checked.
        colour.CheckSetId = ColourCheckSet;
        colour.Checked = static_cast<int>(i) == m_colourIndex;
        const std::string code(Core::PreferenceOptions[i]);
        AddAction(actions, FirstColourActionId + static_cast<std::int64_t>(i), CardTexts::PreferenceOptionLabel(code), code,
                  colour);
    }
}

void SettingsStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The profile editor is built without its activity.");
    if (!m_profile) return;
    AddAction(actions, SaveActionId, UiTexts::ProfileSaveLabel());
    if (!m_isActive) AddAction(actions, UseActionId, UiTexts::ProfileUseLabel());
    // The default profile cannot be deleted here, because DeleteProfileAsync falls back to it when
    // the active profile goes.
    if (m_profile->Id != Core::DefaultProfileId) AddAction(actions, DeleteActionId, UiTexts::ProfileDeleteLabel());
}

std::int64_t SettingsStep::OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) {
    if (action && action->GetId() == NameActionId) {
        // A missing description becomes an empty name. It is accepted at this point and refused by
        // SaveAsync, so the field can be left while empty.
        m_editedName = ConfigurationValues::Trim(action->GetDescription().value_or(std::string()));
    }
    return GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(action);
}

void SettingsStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action || !m_profile) {
        GuidedStepSupportFragment::OnGuidedActionClicked(action);
        return;
    }
    const std::int64_t id = action->GetId();
    const auto colours = static_cast<std::int64_t>(Core::PreferenceOptions.size());
    auto activity = HostActivity();
    if (id == PictureActionId) {
        if (!activity || !ProfileSeams::OpenPictureList) return;
        // The picture list may report after this step is gone; the weak pointer then fails to lock
        // and the choice is dropped.
        std::weak_ptr<SettingsStep> weak = std::static_pointer_cast<SettingsStep>(shared_from_this());
        ProfileSeams::OpenPictureList(activity, m_avatar, [weak](std::optional<std::string> key) {
            if (auto self = weak.lock()) self->SetAvatar(std::move(key));
        });
        return;
    }
    if (id == AgeLimitActionId) {
        if (activity) ChooseAgeLimit();
        return;
    }
    if (id == PinActionId) {
        if (activity) Kickoff(ShowPinOptionsAsync(), ClassName);
        return;
    }
    // The upper bound follows the size of the colour table, so a longer table needs its ids kept
    // clear of the other actions. The third colour row has the id FirstColourActionId + 2 and
    // gives index 2; only SaveAsync stores it.
    if (id >= FirstColourActionId && id < FirstColourActionId + colours) {
        m_colourIndex = static_cast<int>(id - FirstColourActionId);
        return;
    }
    if (id == SaveActionId) {
        Kickoff(SaveAsync(), ClassName);
        return;
    }
    if (id == UseActionId) {
        Kickoff(UseProfileAsync(), ClassName);
        return;
    }
    if (id == DeleteActionId) {
        ConfirmDelete();
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

// Changes the edit field and the row only; the stored picture stays as it is until SaveAsync.
void SettingsStep::SetAvatar(std::optional<std::string> key) {
    m_avatar = std::move(key);
    UpdateAction(PictureActionId, std::nullopt, ProfileNameStep::PictureText(m_avatar));
}

Core::Task<> SettingsStep::SaveAsync() {
    if (!m_profile) co_return;
    auto keepAlive = shared_from_this();
    const std::string name = ReadActionValue(NameActionId, m_editedName);
    // Stops before the first write, so a blank name stores nothing and the editor stays open for
    // correction.
    if (ConfigurationValues::IsBlank(name)) {
        ShowToast(UiTexts::ProfileNameRequired());
        co_return;
    }
    const int count = static_cast<int>(Core::PreferenceOptions.size());
    // The index is held within the table before use: with five colours, 7 would become 4 and -1
    // would become 0.
    const std::string colour(Core::PreferenceOptions[static_cast<std::size_t>(std::clamp(m_colourIndex, 0, count - 1))]);
    // The comparisons below use a copy, because SetPinFlag and SetAgeLimitAsync can replace
    // m_profile while a write is awaited.
    const Core::UserProfile profile = *m_profile;
    auto preferences = Profiles();
    // Only changed values are written, one after the other. If a write throws, the earlier ones
    // remain stored, and neither the message nor the return to the list happens.
    if (name != profile.Name) {
        auto renaming = preferences->RenameProfileAsync(profile.Id, name);
        co_await renaming;
    }
    if (!SameColour(colour, profile.Colour)) {
        auto colouring = preferences->SetProfileColourAsync(profile.Id, colour);
        co_await colouring;
    }
    // Both sides are optional, so removing a picture counts as a change too and is written as
    // nullopt.
    if (m_avatar != profile.Avatar) {
        auto picturing = preferences->SetProfileAvatarAsync(profile.Id, m_avatar);
        co_await picturing;
    }
    ShowToast(UiTexts::ProfileSaved());
    PopStep();
}

Core::Task<> SettingsStep::UseProfileAsync() {
    if (!m_profile) co_return;
    auto keepAlive = shared_from_this();
    // The active id is stored before the main browse starts, so that screen opens with the new
    // profile already set. The message uses the stored name, not an unsaved edit.
    auto setting = Core::PreferenceDefaults::SetActiveProfileIdAsync(ActiveProfile(), m_profile->Id);
    co_await setting;
    ShowToast(TextFormat::Format(UiTexts::ProfileNowActive(), DisplayName()));
    ContinueToMainBrowse();
}

void SettingsStep::ConfirmDelete() {
    if (!m_profile) return;
    auto confirm = std::make_shared<ConfirmStep>();
    std::weak_ptr<SettingsStep> weak = std::static_pointer_cast<SettingsStep>(shared_from_this());
    confirm->Configure(TextFormat::Format(UiTexts::ProfileDeleteQuestion(), DisplayName()), UiTexts::ProfileDeleteLabel(),
                       [weak] {
                           // Started on the next loop turn, once the confirmation has closed, so the
                           // editor's own return to the list pops the editor.
                           auto start = [weak] {
                               // The editor may be gone by the time the posted call runs; the lock
                               // then fails and nothing is deleted.
                               if (auto self = weak.lock()) Kickoff(self->DeleteProfileAsync(), ClassName);
                           };
                           if (auto looper = Platform::Looper::Main()) {
                               looper->Post(start);
                           } else {
                               start();
                           }
                       });
    PushStep(confirm);
}

Core::Task<> SettingsStep::DeleteProfileAsync() {
    if (!m_profile) co_return;
    auto keepAlive = shared_from_this();
    // Id and name are taken before the first wait, so all later steps refer to the same profile.
    const Core::UserProfile profile = *m_profile;
    const std::string displayName = DisplayName();
    auto services = Services();
    auto context = ActiveProfile();
    auto reading = Core::PreferenceDefaults::GetCurrentProfileIdAsync(context);
    const std::string activeId = co_await reading;
    const bool wasActive = activeId == profile.Id;
    // The active id moves to the default profile before anything is removed, so it does not point
    // at a deleted profile in between.
    if (wasActive) {
        auto resetting = Core::PreferenceDefaults::SetActiveProfileIdAsync(context, std::string(Core::DefaultProfileId));
        co_await resetting;
    }
    // Library data and searches go first and the profile record last. If one of the removals
    // throws, the record still exists and the deletion can be started again.
    auto clearingHistory = services->GetRequiredService<Core::ILibraryStore>()->RemoveProfileDataAsync(profile.Id);
    co_await clearingHistory;
    auto clearingSearches = services->GetRequiredService<Core::ISearchHistoryStore>()->RemoveProfileDataAsync(profile.Id);
    co_await clearingSearches;
    auto deleting = Profiles()->DeleteProfileAsync(profile.Id);
    co_await deleting;
    ShowToast(TextFormat::Format(UiTexts::ProfileDeleted(), displayName));
    if (wasActive) {
        auto readingDefault = Profiles()->GetProfileAsync(std::string(Core::DefaultProfileId));
        const auto fallback = co_await readingDefault;
        // The default profile has just become active without anyone entering its PIN. If it has
        // one, the app restarts at the chooser instead of carrying on with that profile.
        if (fallback && fallback->HasPin) {
            RestartAtChooser();
            co_return;
        }
    }
    // The confirmation removed itself; this step returns to the list.
    PopStep();
}

Core::Task<> SettingsStep::ShowPinOptionsAsync() {
    if (!m_profile) co_return;
    auto activity = HostActivity();
    if (!activity) co_return;
    auto keepAlive = shared_from_this();
    // With a PIN the viewer chooses between changing and removing it; without one there is nothing
    // to choose and the entry of a new PIN starts directly.
    if (m_profile->HasPin) {
        std::vector<ChoiceItem> items{{EditIcon, UiTexts::ProfileChangePin(), false},
                                      {DeleteIcon, UiTexts::ProfileRemovePin(), false}};
        std::weak_ptr<SettingsStep> weak = std::static_pointer_cast<SettingsStep>(shared_from_this());
        const std::string question = TextFormat::Format(UiTexts::ProfileRemovePinQuestion(), DisplayName());
        // The index follows the order of the items above: 0 changes the PIN, 1 asks once more
        // before removing it. Reordering the items means changing these tests as well.
        Dialogs::ShowChoiceList(activity.get(), UiTexts::ProfilePinTitle(), std::move(items), [weak, question](int index) {
            auto self = weak.lock();
            if (!self) return;
            auto host = self->HostActivity();
            if (index == 0) {
                Kickoff(self->ChangePinAsync(), ClassName);
            } else if (index == 1 && host) {
                Dialogs::ShowConfirm(host.get(), UiTexts::ProfileConfirmTitle(), question, UiTexts::ProfileRemovePin(), [weak] {
                    if (auto again = weak.lock()) Kickoff(again->RemovePinAsync(), ClassName);
                });
            }
        });
        co_return;
    }
    auto setting = SetupFlows::SetPinAsync(activity, *m_profile);
    // The row changes only if the call reports that a PIN was set; on false the profile keeps its
    // former state.
    if (co_await setting) SetPinFlag(true);
}

Core::Task<> SettingsStep::ChangePinAsync() {
    if (!m_profile) co_return;
    auto activity = HostActivity();
    if (!activity) co_return;
    auto keepAlive = shared_from_this();
    auto setting = SetupFlows::SetPinAsync(activity, *m_profile);
    if (co_await setting) SetPinFlag(true);
}

Core::Task<> SettingsStep::RemovePinAsync() {
    if (!m_profile) co_return;
    auto keepAlive = shared_from_this();
    auto removing = Services()->GetRequiredService<Core::StartupCoordinator>()->RemovePinAsync(m_profile->Id);
    // The stored PIN is removed before the row changes, so an exception leaves the row showing
    // that a PIN is set.
    co_await removing;
    ShowToast(UiTexts::ProfilePinRemoved());
    SetPinFlag(false);
}

// Replaces m_profile with a changed copy instead of calling Bind, which would overwrite an unsaved
// name, picture or colour.
void SettingsStep::SetPinFlag(bool hasPin) {
    if (!m_profile) return;
    auto changed = Core::UserProfile::With(*m_profile);
    changed.HasPin = hasPin;
    m_profile = std::move(changed);
    UpdateAction(PinActionId, std::nullopt, PinText(hasPin));
}

void SettingsStep::ChooseAgeLimit() {
    if (!m_profile) return;
    auto activity = HostActivity();
    if (!activity) return;
    const auto& choices = AgeLimitChoices();
    std::vector<std::string> options;
    // Starts at the no-limit entry, which also stays selected when the stored limit is not in the
    // table, for example 10.
    int selected = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        options.push_back(AgeLimitOptionText(choices[i]));
        if (choices[i] == m_profile->AgeLimit) selected = static_cast<int>(i);
    }
    std::weak_ptr<SettingsStep> weak = std::static_pointer_cast<SettingsStep>(shared_from_this());
    Dialogs::ShowSingleChoice(activity.get(), UiTexts::ProfileAgeLimitLabel(), std::move(options), selected, [weak](int index) {
        auto self = weak.lock();
        const auto& table = AgeLimitChoices();
        // An index outside the table is ignored. With four entries, 3 gives the limit 15, while -1
        // and 4 do nothing.
        if (!self || index < 0 || index >= static_cast<int>(table.size())) return;
        Kickoff(self->SetAgeLimitAsync(table[static_cast<std::size_t>(index)]), ClassName);
    });
}

Core::Task<> SettingsStep::SetAgeLimitAsync(std::optional<std::int32_t> limit) {
    if (!m_profile) co_return;
    auto keepAlive = shared_from_this();
    auto storing = Profiles()->SetProfileAgeLimitAsync(m_profile->Id, limit);
    co_await storing;
    if (!m_profile) co_return;
    auto changed = Core::UserProfile::With(*m_profile);
    changed.AgeLimit = limit;
    m_profile = std::move(changed);
    UpdateAction(AgeLimitActionId, std::nullopt, AgeLimitText(limit));
    // Removing the limit needs no message, as the check below only matters for a profile that has
    // one.
    if (!limit) co_return;
    std::string message = TextFormat::Format(UiTexts::ProfileLimitSet(), DisplayName(), *limit);
    auto listing = Profiles()->GetProfilesAsync();
    const auto profiles = co_await listing;
    // The limit is already stored at this point, so this only adds a warning. If the one other
    // profile has no limit but also no PIN, it cannot unlock anything and the warning is appended.
    const bool unlockerExists =
        std::any_of(profiles.begin(), profiles.end(), [this](const Core::UserProfile& other) { return IsOtherUnlocker(other); });
    if (!unlockerExists) message += std::string(AgeLimitSeparator) + UiTexts::ProfileNoUnlockerWarning();
    // The activity is asked for after the waits, as it may have closed meanwhile; the limit stays
    // stored and just the message is left out.
    if (auto activity = HostActivity()) Dialogs::ShowMessage(activity.get(), UiTexts::ProfileAgeLimitLabel(), message);
}

void SettingsStep::ContinueToMainBrowse() const {
    auto activity = HostActivity();
    if (!activity) return;
    MainBrowseActivity::Start(activity.get(), true);
    activity->Finish();
}

void SettingsStep::RestartAtChooser() const {
    auto activity = HostActivity();
    if (!activity) return;
    Platform::Intent intent(activity.get(), SetupActivity::ClassName);
    // Together the flags clear the existing task before the chooser starts, so the back key cannot
    // return to screens opened under the deleted profile.
    intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
    activity->StartActivity(intent);
    activity->Finish();
}

}  // namespace Tavro::App

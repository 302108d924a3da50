/*
 * Runs a guided settings step in which the viewer enters, tests, saves or removes the three values
 * of a subtitle service account. Building the rows copies the stored values into the step's
 * fields, and a confirmed edit replaces its field without touching the store. Test and save both
 * take their input from CurrentValues, so they work on what is entered, not on what is stored. The
 * rows have to be built before the buttons, because the remove button depends on a flag set while
 * the rows are built. Clicks start the coroutines, which report back through toasts or an error
 * message.
 */
#include "app/settings/SubtitleAccountStep.h"

#include "app/host/ConfigurationValues.h"
#include "app/host/HostNames.h"
#include "app/host/MainApplication.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/library/StorageError.h"
#include "core/settings/ISettingsStore.h"
#include "platform/app/Activity.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"
#include "resources/UiTexts.h"
#include "subtitles/opensubtitles/OpenSubtitlesAccountSettings.h"
#include "subtitles/opensubtitles/OpenSubtitlesOptions.h"
#include "subtitles/opensubtitles/OpenSubtitlesProvider.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;
using Subtitles::OpenSubtitles::OpenSubtitlesProvider;
namespace Keys = Subtitles::OpenSubtitles;

// Resolved on each call, so the step keeps no reference to the store between two operations.
std::shared_ptr<Core::ISettingsStore> Store() {
    return MainApplication::RequireServices()->GetRequiredService<Core::ISettingsStore>();
}

// The stored value, "" when absent. The store completes without the main thread, so waiting here
// cannot block it for good.
std::string ReadStored(Core::ISettingsStore& store, std::string_view key) {
    // An absent key and a stored empty string both come back as "", so callers need a single
    // emptiness test.
    return store.GetValueAsync(std::string(key)).Result().value_or(std::string());
}

// Text made of spaces alone trims to "" and so counts as blank, which is why this is used on input
// instead of a plain empty() test.
bool IsBlank(const std::string& text) { return ConfigurationValues::Trim(text).empty(); }

}  // namespace

// ---- statics ----

std::string SubtitleAccountStep::OutcomeText(std::int32_t outcome) {
    switch (outcome) {
        case OpenSubtitlesProvider::AccountAccepted: return UiTexts::SubtitleAccountAccepted();
        case OpenSubtitlesProvider::AccountRefused: return UiTexts::SubtitleAccountRefused();
        // AccountNotChecked lands here together with any value that has no case of its own, so an
        // unknown outcome is not shown as accepted or refused.
        default: return UiTexts::SubtitleAccountNotChecked();
    }
}

std::string SubtitleAccountStep::DescribeSubtitleAccount() {
    auto store = Store();
    // The reads stop at the first empty value: without a stored key, the user name and the
    // password are not looked up.
    const bool complete = !ReadStored(*store, Keys::SubtitleApiKeySetting).empty() &&
                          !ReadStored(*store, Keys::SubtitleUserNameSetting).empty() &&
                          !ReadStored(*store, Keys::SubtitlePasswordSetting).empty();
    return complete ? UiTexts::SettingsSubtitleAccountSet() : UiTexts::SettingsSubtitleAccountMissing();
}

// ---- the step ----

SubtitleAccountStep::Guidance SubtitleAccountStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::SubtitleAccountTitle(), UiTexts::SubtitleAccountDescription(), UiTexts::SettingsBreadcrumb());
}

// The value goes into the row's description, which the viewer edits, while the title stays a fixed
// label.
void SubtitleAccountStep::AddEditableAction(Actions& actions, std::int64_t id, std::string title, const std::string& value,
                                            bool password) const {
    ActionOptions options;
    options.DescriptionEditable = true;
    options.DescriptionEditInputType = password ? PasswordInputType : TextInputType;
    AddAction(actions, id, std::move(title), value, options);
}

void SubtitleAccountStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The subtitle account rows are built without their activity.");
    auto store = Store();
    // Loading from the store overwrites the fields, so an edit that was confirmed but not saved is
    // dropped from them when the rows are built again.
    m_key = ReadStored(*store, Keys::SubtitleApiKeySetting);
    m_userName = ReadStored(*store, Keys::SubtitleUserNameSetting);
    m_password = ReadStored(*store, Keys::SubtitlePasswordSetting);
    // Reflects the stored values at this moment. Editing, saving and removing leave it alone; it
    // changes when the rows are next built.
    m_complete = !m_key.empty() && !m_userName.empty() && !m_password.empty();
    AddEditableAction(actions, KeyActionId, UiTexts::SubtitleAccountKeyLabel(), m_key, false);
    AddEditableAction(actions, UserNameActionId, UiTexts::SubtitleAccountUserLabel(), m_userName, false);
    AddEditableAction(actions, PasswordActionId, UiTexts::SubtitleAccountPasswordLabel(), m_password, true);
}

void SubtitleAccountStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The subtitle account buttons are built without their activity.");
    AddAction(actions, TestActionId, UiTexts::SubtitleAccountTest());
    AddAction(actions, SaveActionId, UiTexts::SubtitleAccountSave());
    AddAction(actions, WebPageActionId, UiTexts::SubtitleAccountWebPage());
    // Offered when all three values were stored as the rows were built. With a key and a user name
    // but no password, the button is left out.
    if (m_complete) AddAction(actions, RemoveActionId, UiTexts::SubtitleAccountRemove());
}

void SubtitleAccountStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        // The three account operations run as coroutines, so the click returns without waiting for
        // the network or the store.
        case TestActionId: Kickoff(TestAccountAsync(), ClassName); return;
        case SaveActionId: Kickoff(SaveAccountAsync(), ClassName); return;
        case RemoveActionId: Kickoff(RemoveAccountAsync(), ClassName); return;
        case WebPageActionId: OpenWebPage(); return;
        // Ids without a case, the three editable rows among them, keep the base class's click
        // handling.
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

std::int64_t SubtitleAccountStep::OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) {
    if (action) {
        // A row without a description yields "", so clearing a row clears its field. Trimming here
        // keeps spaces typed around a value out of the field.
        std::string value = ConfigurationValues::Trim(action->GetDescription().value_or(std::string()));
        switch (action->GetId()) {
            case KeyActionId: m_key = std::move(value); break;
            case UserNameActionId: m_userName = std::move(value); break;
            case PasswordActionId: m_password = std::move(value); break;
            default: break;
        }
    }
    // The fields are updated first; which row gets the focus next is left to the base class.
    return GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(action);
}

std::tuple<std::string, std::string, std::string> SubtitleAccountStep::CurrentValues() const {
    // All three parts are strings and callers unpack them by position, so the compiler would not
    // notice a changed order. Keep key, user name, password.
    return {ReadActionValue(KeyActionId, m_key), ReadActionValue(UserNameActionId, m_userName),
            ReadActionValue(PasswordActionId, m_password)};
}

void SubtitleAccountStep::SetTestBusy(bool busy) {
    auto button = FindButtonActionById(TestActionId);
    // The button can be missing, for instance when the test ends after the step's buttons are
    // gone; there is then nothing to update.
    if (!button) return;
    button->SetTitle(busy ? UiTexts::MetadataKeyTestBusy() : UiTexts::SubtitleAccountTest());
    button->SetEnabled(!busy);
    // Changing the action object does not redraw it. The list has to be told the position, and a
    // negative one means the button is not in the list.
    const int position = FindButtonActionPositionById(TestActionId);
    if (position >= 0) NotifyButtonActionChanged(position);
}

void SubtitleAccountStep::OpenWebPage() {
    auto activity = HostActivity();
    if (!activity) return;
    Platform::Intent intent(Platform::Intent::ActionView);
    intent.SetData(Platform::Uri::Parse(WebAddress));
    // Opens the page in a task of its own, apart from this app's screens.
    intent.SetFlags(Platform::Intent::FlagActivityNewTask);
    try {
        // A TV device may have no app that can show a web page, so that case ends in a message to
        // the viewer.
        activity->StartActivity(intent);
    } catch (const Platform::ActivityNotFoundException&) {
        ShowToast(UiTexts::SubtitleAccountNoBrowser());
    }
}

Core::Task<> SubtitleAccountStep::TestAccountAsync() {
    // Keeps the step alive across the co_await, since the viewer may leave the screen while the
    // test runs.
    auto self = std::static_pointer_cast<SubtitleAccountStep>(shared_from_this());
    // These are copies taken before the wait, so an edit made during the test does not change what
    // is being tested.
    auto [key, userName, password] = CurrentValues();
    if (IsBlank(key) || IsBlank(userName) || IsBlank(password)) {
        ShowToast(UiTexts::SubtitleAccountAllRequired());
        co_return;
    }
    ShowToast(UiTexts::SubtitleAccountTesting());
    SetTestBusy(true);
    // Starting from "not checked" means the catch block below only has to log: the outcome keeps
    // this value when the test throws.
    std::int32_t outcome = OpenSubtitlesProvider::AccountNotChecked;
    try {
        Subtitles::OpenSubtitles::OpenSubtitlesOptions options;
        options.ApiKey = key;
        options.UserName = userName;
        options.Password = password;
        options.ClientText = HostNames::SubtitleClientText;
        auto testing = OpenSubtitlesProvider::TestSubtitleAccountAsync(std::move(options));
        outcome = co_await testing;
    } catch (const std::exception&) {
        // A test that could not run reads as an account that could not be checked. Its message
        // is not logged: it might quote a value.
        LoggerFor(ClassName).Warning("The subtitle account test could not run");
    }
    // Placed after the try block so that a failed test also shows its outcome and gives the button
    // its title and enabled state back.
    ShowToast(OutcomeText(outcome));
    SetTestBusy(false);
}

Core::Task<> SubtitleAccountStep::SaveAccountAsync() {
    auto self = std::static_pointer_cast<SubtitleAccountStep>(shared_from_this());
    auto [key, userName, password] = CurrentValues();
    // One blank value ends the save before the first write, so blank input does not replace a
    // stored account.
    if (IsBlank(key) || IsBlank(userName) || IsBlank(password)) {
        ShowToast(UiTexts::SubtitleAccountAllRequired());
        co_return;
    }
    try {
        auto store = Store();
        // Each write is awaited before the next one starts, and the success text follows the
        // third, so it is not shown when one of them throws.
        auto writingKey = store->SetValueAsync(std::string(Keys::SubtitleApiKeySetting), key);
        co_await writingKey;
        auto writingUser = store->SetValueAsync(std::string(Keys::SubtitleUserNameSetting), userName);
        co_await writingUser;
        auto writingPassword = store->SetValueAsync(std::string(Keys::SubtitlePasswordSetting), password);
        co_await writingPassword;
        ShowToast(UiTexts::SubtitleAccountSaved());
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::SubtitleAccountSaveFailed(), error);
    } catch (const Core::IOException& error) {
        ShowError(UiTexts::SubtitleAccountSaveFailed(), error);
    } catch (const Core::InvalidOperationException& error) {
        ShowError(UiTexts::SubtitleAccountSaveFailed(), error);
    }
}

Core::Task<> SubtitleAccountStep::RemoveAccountAsync() {
    auto self = std::static_pointer_cast<SubtitleAccountStep>(shared_from_this());
    try {
        auto store = Store();
        auto removingKey = store->RemoveValueAsync(std::string(Keys::SubtitleApiKeySetting));
        co_await removingKey;
        auto removingUser = store->RemoveValueAsync(std::string(Keys::SubtitleUserNameSetting));
        co_await removingUser;
        auto removingPassword = store->RemoveValueAsync(std::string(Keys::SubtitlePasswordSetting));
        co_await removingPassword;
        ShowToast(UiTexts::SubtitleAccountRemoved());
        // Closes the step after the last removal has finished. A removal that throws skips this,
        // so the step stays open beneath the error message.
        PopStep();
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::SubtitleAccountRemoveFailed(), error);
    } catch (const Core::IOException& error) {
        ShowError(UiTexts::SubtitleAccountRemoveFailed(), error);
    } catch (const Core::InvalidOperationException& error) {
        ShowError(UiTexts::SubtitleAccountRemoveFailed(), error);
    }
}

}  // namespace Tavro::App

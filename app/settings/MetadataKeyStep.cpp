/*
 * Lets the viewer enter, test, save or remove the TMDb key. Building the rows reads the stored key
 * into m_key and m_hasStoredKey; the buttons are built afterwards and rely on that flag. Test and
 * save both take the key from CheckedKey, which prefers the text in the key row and falls back to
 * m_key. Saving and removing change the settings store first and then clear the metadata
 * provider's cache. Button work runs as coroutines that hold the step alive and report their
 * outcome on screen.
 */
#include "app/settings/MetadataKeyStep.h"

#include <typeinfo>

#include "app/host/ConfigurationValues.h"
#include "app/host/MainApplication.h"
#include "app/settings/SetupWizardSteps.h"
#include "core/Errors.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/library/StorageError.h"
#include "core/settings/ISettingsStore.h"
#include "metadata/fake/DemoMetadataProvider.h"
#include "metadata/tmdb/TmdbMetadataProvider.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Metadata::Tmdb::TmdbMetadataProvider;
using Resources::UiTexts;

}  // namespace

// ---- statics ----

std::optional<std::string> MetadataKeyStep::LoadStoredKey() {
    // Resolved outside the try: a failure to get the store reaches the caller, while a failed read
    // counts as no key.
    auto store = MainApplication::RequireServices()->GetRequiredService<Core::ISettingsStore>();
    try {
        // The store completes without the main thread, so waiting here cannot block it for good.
        return store->GetValueAsync(std::string(Metadata::Tmdb::TmdbApiKeySetting)).Result();
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Warning(error, "The stored TMDb key could not be read; the step shows none");
        return std::nullopt;
    }
}

// Completes quietly when the services or the provider are absent, so a save or removal still
// counts as done with no cache to clear.
Core::Task<> MetadataKeyStep::ResetMetadataAsync() {
    auto services = MainApplication::Services();
    auto provider = services ? services->GetService<Core::IMetadataProvider>() : nullptr;
    if (!provider) co_return;
    auto clearing = provider->ClearCacheAsync();
    co_await clearing;
}

std::string MetadataKeyStep::OutcomeText(std::int32_t outcome) {
    switch (outcome) {
        case TmdbMetadataProvider::KeyAccepted: return UiTexts::MetadataKeyAccepted();
        case TmdbMetadataProvider::KeyRefused: return UiTexts::MetadataKeyRefused();
        default: return UiTexts::MetadataKeyNotChecked();
    }
}

// ---- the step ----

MetadataKeyStep::Guidance MetadataKeyStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::MetadataKeyTitle(), UiTexts::MetadataKeyDescription(), UiTexts::SettingsBreadcrumb());
}

void MetadataKeyStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The TMDb key rows are built without their activity.");
    const auto stored = LoadStoredKey();
    m_key = stored.value_or(std::string());
    // A stored but empty string counts as no key: the row starts blank and no remove button is
    // added.
    m_hasStoredKey = stored && !stored->empty();
    auto provider = MainApplication::RequireServices()->GetRequiredService<Core::IMetadataProvider>();
    // Compares the exact dynamic type, so a class derived from the demo provider would not bring
    // up the note.
    if (typeid(*provider) == typeid(Metadata::Fake::DemoMetadataProvider)) {
        ActionOptions note;
        note.MultilineDescription = true;
        note.Focusable = false;
        note.Enabled = false;
        AddAction(actions, DemoNoteActionId, UiTexts::MetadataKeyDemoTitle(), UiTexts::MetadataKeyDemoDescription(), note);
    }
    ActionOptions key;
    key.DescriptionEditable = true;
    key.DescriptionEditInputType = KeyInputType;
    AddAction(actions, KeyActionId, UiTexts::MetadataKeyLabel(), m_key, key);
}

void MetadataKeyStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The TMDb key buttons are built without their activity.");
    AddAction(actions, TestActionId, UiTexts::MetadataKeyTest());
    AddAction(actions, SaveActionId, UiTexts::MetadataKeySave());
    AddAction(actions, HelpActionId, UiTexts::MetadataKeyHelp());
    // Depends on OnCreateActions having run first, since that sets the flag.
    if (m_hasStoredKey) AddAction(actions, RemoveActionId, UiTexts::MetadataKeyRemove());
}

void MetadataKeyStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        case TestActionId: Kickoff(TestKeyAsync(), ClassName); return;
        case SaveActionId: Kickoff(SaveKeyAsync(), ClassName); return;
        case RemoveActionId: Kickoff(RemoveKeyAsync(), ClassName); return;
        case HelpActionId: PushStep(std::make_shared<SetupIntroStep>()); return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

std::int64_t MetadataKeyStep::OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) {
    // Keeps the confirmed text for CurrentKey. Confirming an empty field empties m_key too, so the
    // earlier key no longer stands in for it.
    if (action && action->GetId() == KeyActionId) m_key = ConfigurationValues::Trim(action->GetDescription().value_or(std::string()));
    return GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(action);
}

std::string MetadataKeyStep::CurrentKey() const {
    auto action = FindActionById(KeyActionId);
    std::string shown = action ? ConfigurationValues::Trim(action->GetDescription().value_or(std::string())) : std::string();
    // With "abc" in m_key, a row holding " xyz " gives "xyz", while a blank or missing row gives
    // "abc".
    return shown.empty() ? m_key : shown;
}

void MetadataKeyStep::SetTestBusy(bool busy) {
    auto button = FindButtonActionById(TestActionId);
    if (!button) return;
    button->SetTitle(busy ? UiTexts::MetadataKeyTestBusy() : UiTexts::MetadataKeyTest());
    button->SetEnabled(!busy);
    const int position = FindButtonActionPositionById(TestActionId);
    // The setters change only the action object; the row is redrawn through this notification,
    // which needs a valid position.
    if (position >= 0) NotifyButtonActionChanged(position);
}

std::optional<std::string> MetadataKeyStep::CheckedKey() const {
    const std::string key = CurrentKey();
    // Tested before the form, so that a blank key gets its own message instead of the wrong-form
    // one.
    if (key.empty()) {
        ShowToast(UiTexts::MetadataKeyMissing());
        return std::nullopt;
    }
    if (!TmdbMetadataProvider::IsWellFormedKey(key)) {
        ShowToast(UiTexts::MetadataKeyWrongForm());
        return std::nullopt;
    }
    return key;
}

Core::Task<> MetadataKeyStep::TestKeyAsync() {
    // Holds a reference to the step across the co_await; without it the step could be destroyed
    // while the test runs, and the code after it would use a dead object.
    auto self = std::static_pointer_cast<MetadataKeyStep>(shared_from_this());
    const auto key = CheckedKey();
    if (!key) co_return;
    ShowToast(UiTexts::MetadataKeyTesting());
    SetTestBusy(true);
    // Stays at this value when the test throws, so the toast below then shows the not-checked
    // text.
    std::int32_t outcome = TmdbMetadataProvider::KeyNotChecked;
    try {
        auto testing = TmdbMetadataProvider::TestKeyAsync(*key);
        outcome = co_await testing;
    } catch (const std::exception&) {
        // A test that could not run reads as a key that could not be checked. Its message is not
        // logged: it might quote the key.
        LoggerFor(ClassName).Warning("The TMDb key test could not run");
    }
    ShowToast(OutcomeText(outcome));
    // Placed after the catch so that the button comes back after a failed test as well as a
    // finished one.
    SetTestBusy(false);
}

Core::Task<> MetadataKeyStep::SaveKeyAsync() {
    auto self = std::static_pointer_cast<MetadataKeyStep>(shared_from_this());
    const auto key = CheckedKey();
    if (!key) co_return;
    try {
        auto store = MainApplication::RequireServices()->GetRequiredService<Core::ISettingsStore>();
        auto writing = store->SetValueAsync(std::string(Metadata::Tmdb::TmdbApiKeySetting), *key);
        co_await writing;
        // Runs only once the key is written. Clearing earlier would let the cache fill again under
        // the old key before the new one is stored.
        auto resetting = ResetMetadataAsync();
        co_await resetting;
        ShowToast(UiTexts::MetadataKeySaved());
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::MetadataKeySaveFailed(), error);
    } catch (const Core::IOException& error) {
        ShowError(UiTexts::MetadataKeySaveFailed(), error);
    } catch (const Core::InvalidOperationException& error) {
        ShowError(UiTexts::MetadataKeySaveFailed(), error);
    }
}

// Skips CheckedKey because the text in the row does not matter here: the stored value is deleted
// whatever has been typed.
Core::Task<> MetadataKeyStep::RemoveKeyAsync() {
    auto self = std::static_pointer_cast<MetadataKeyStep>(shared_from_this());
    try {
        auto store = MainApplication::RequireServices()->GetRequiredService<Core::ISettingsStore>();
        auto removing = store->RemoveValueAsync(std::string(Metadata::Tmdb::TmdbApiKeySetting));
        co_await removing;
        auto resetting = ResetMetadataAsync();
        co_await resetting;
        ShowToast(UiTexts::MetadataKeyRemoved());
        // Reached only when both the removal and the clearing succeed; after an error the step
        // stays open.
        PopStep();
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::MetadataKeyRemoveFailed(), error);
    } catch (const Core::IOException& error) {
        ShowError(UiTexts::MetadataKeyRemoveFailed(), error);
    } catch (const Core::InvalidOperationException& error) {
        ShowError(UiTexts::MetadataKeyRemoveFailed(), error);
    }
}

}  // namespace Tavro::App

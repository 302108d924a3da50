#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::App {

// The step for the viewer's TMDb access key: enter it, test it against the service, save it or
// remove it; its help leads through the set-up wizard's intro. The key lives in the credential
// store (TmdbApiKeySetting) and never reaches the log.
class MetadataKeyStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "MetadataKeyStep";
    static constexpr std::int64_t DemoNoteActionId = 0;
    static constexpr std::int64_t KeyActionId = 1;
    static constexpr std::int64_t TestActionId = 100;
    static constexpr std::int64_t SaveActionId = 101;
    static constexpr std::int64_t RemoveActionId = 102;
    static constexpr std::int64_t HelpActionId = 103;
    // Visible text with capitals and no suggestions.
    static constexpr int KeyInputType = 0x81091;

    // The stored key, read while the step builds its rows; a failed read counts as none (logged).
    static std::optional<std::string> LoadStoredKey();
    // Empties the metadata provider's cache so the catalogue loads with the new key.
    static Core::Task<> ResetMetadataAsync();
    // The text of a key test's outcome (0 accepted, 1 refused, anything else: not checked).
    static std::string OutcomeText(std::int32_t outcome);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) override;

    // The key row's text trimmed, else the key last confirmed.
    std::string CurrentKey() const;
    // The test button shows the testing title and takes no click while a test runs.
    void SetTestBusy(bool busy);
    bool HasStoredKey() const { return m_hasStoredKey; }

    // The buttons' work. Test stores nothing; save writes the key, then clears the metadata cache;
    // remove deletes it, clears the cache and closes the step.
    Core::Task<> TestKeyAsync();
    Core::Task<> SaveKeyAsync();
    Core::Task<> RemoveKeyAsync();

private:
    // The key to use, or none after telling the viewer why not (blank, wrong form).
    std::optional<std::string> CheckedKey() const;

    std::string m_key;
    bool m_hasStoredKey = false;
};

}  // namespace Tavro::App

#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::App {

// The viewer's account of the subtitle service: access key, user name and password, entered,
// tested, saved or removed. The three values live in the credential store under the subtitle
// account keys and never reach the log.
class SubtitleAccountStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "SubtitleAccountStep";
    static constexpr std::int64_t KeyActionId = 1;
    static constexpr std::int64_t UserNameActionId = 2;
    static constexpr std::int64_t PasswordActionId = 3;
    static constexpr std::int64_t TestActionId = 100;
    static constexpr std::int64_t SaveActionId = 101;
    static constexpr std::int64_t RemoveActionId = 102;
    static constexpr std::int64_t WebPageActionId = 103;
    // Visible text without suggestions; a password.
    static constexpr int TextInputType = 0x80001;
    static constexpr int PasswordInputType = 0x81;
    static constexpr const char* WebAddress = "https://www.opensubtitles.com/";

    // The text of an account test's outcome (0 accepted, 1 refused, anything else not checked).
    static std::string OutcomeText(std::int32_t outcome);
    // "Set" when all three stored values are present and not empty, else "missing".
    static std::string DescribeSubtitleAccount();

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) override;

    // Access key, user name, password: each row's text trimmed, else the value last confirmed.
    std::tuple<std::string, std::string, std::string> CurrentValues() const;
    void SetTestBusy(bool busy);
    bool IsAccountComplete() const { return m_complete; }

    // Test stores nothing; save writes the three values one after the other; remove deletes them
    // and closes the step.
    Core::Task<> TestAccountAsync();
    Core::Task<> SaveAccountAsync();
    Core::Task<> RemoveAccountAsync();

private:
    void AddEditableAction(Actions& actions, std::int64_t id, std::string title, const std::string& value,
                           bool password) const;
    void OpenWebPage();

    std::string m_key;
    std::string m_userName;
    std::string m_password;
    bool m_complete = false;
};

}  // namespace Tavro::App

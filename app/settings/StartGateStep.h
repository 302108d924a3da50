#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::App {

// The sign-in form of the start gate: the account's e-mail (or name) and password, and the sign-in
// button. A successful sign-in keeps the session, marks the start-up signed in, starts the
// post-sign-in reminder bookkeeping and routes on (StartGateActivity::StartWithExtra). Also holds
// the start-time check for the backend's notice record (RefreshAsync).
class StartGateStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "StartGateStep";
    static constexpr std::int64_t EmailActionId = 1;
    static constexpr std::int64_t PasswordActionId = 2;
    static constexpr std::int64_t SignInActionId = 100;
    static constexpr std::int64_t PairingActionId = 101;
    static constexpr int EmailInputType = 0x21;
    static constexpr int PasswordInputType = 0x80081;
    static constexpr const char* EmailAutofillHint = "username";
    static constexpr const char* PasswordAutofillHint = "password";
    // A password shows one bullet per character, at most this many.
    static constexpr std::size_t MostMaskBullets = 12;

    // True when the backend's notice record is new to this installation: its screen opened in
    // place of the activity, which finishes. Failures reach the caller. A missing activity is an
    // argument error.
    static Core::Task<bool> RefreshAsync(std::shared_ptr<Platform::Activity> activity);
    // U+2022 once per character of the password, at most MostMaskBullets times.
    static std::string MaskPassword(std::string_view password);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) override;

    // The sign-in of the button. A press while one runs is ignored. Values never reach the log.
    Core::Task<> SignInAsync();
    bool IsSigningIn() const { return m_signingIn; }

private:
    // The value the viewer confirmed in the row, else what the row shows (a value filled by
    // autofill without an edit).
    std::string CurrentValue(std::int64_t id, const std::string& confirmed) const;

    std::string m_email;
    std::string m_password;
    bool m_signingIn = false;
};

}  // namespace Tavro::App

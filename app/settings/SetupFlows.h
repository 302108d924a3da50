#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/uikit/Dialogs.h"
#include "core/async/Task.h"
#include "core/settings/UserProfile.h"

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// Why a profile is unlocked: it selects the dialog's message only.
enum class ProfileUnlockPurpose : std::int32_t {
    Enter = 0,
    OpenSettings = 1,
};

// The dialog flows around profiles and their PINs. Each takes the activity its dialogs and toasts
// show over and ends with true when the caller may go on. PINs are checked, counted, locked out and
// stored only by the registered Core::StartupCoordinator: a PIN typed here lives in the flow's
// locals until it has been handed over, and is never logged or shown. A missing activity is an
// ArgumentNullException. Main thread; every dialog answer resumes the flow in a posted
// continuation. Failures of the PIN service and the profile store reach the caller.
class SetupFlows {
public:
    using LockoutText = Dialogs::LockoutFormat;
    using ActivityPtr = std::shared_ptr<Platform::Activity>;

    // How a PIN dialog ended: Entered carries the digits typed.
    struct PinAnswer {
        PinInputOutcome Choice = PinInputOutcome::Cancelled;
        std::string Text;
    };

    // Shows the PIN dialog and completes when it closes. The countdown runs only with a lock-out
    // above zero and a text function.
    static Core::Task<PinAnswer> AskPinAsync(ActivityPtr activity, std::string title, std::string message,
                                             std::optional<std::string> extraLabel, std::chrono::milliseconds lockout,
                                             LockoutText lockoutText);
    // Shows the masked password dialog; none when the viewer cancelled.
    static Core::Task<std::optional<std::string>> AskPasswordAsync(ActivityPtr activity, std::string title,
                                                                   std::string message);

    // A profile without a PIN opens at once; otherwise its PIN is asked until it is accepted, the
    // viewer cancels, or the forgotten-PIN proof removes it.
    static Core::Task<bool> UnlockProfileAsync(ActivityPtr activity, Core::UserProfile profile,
                                               ProfileUnlockPurpose purpose);
    // The PIN of a profile that may authorize the restricted one, asked with the leaving message.
    static Core::Task<bool> VerifyLeavingRestrictedAsync(ActivityPtr activity, Core::UserProfile restricted);
    // The PIN of any unrestricted profile with a PIN; true at once when there is none. An empty
    // message is an ArgumentException.
    static Core::Task<bool> VerifyAuthorizerPinAsync(ActivityPtr activity, Core::UserProfile restricted,
                                                     std::string message);
    // Leaving a restricted profile for one that cannot vouch asks an authorizing PIN first; then the
    // target is unlocked.
    static Core::Task<bool> SwitchProfileAsync(ActivityPtr activity, std::optional<Core::UserProfile> current,
                                               Core::UserProfile target);
    // Asks a new PIN twice and stores it; the old PIN is not asked.
    static Core::Task<bool> SetPinAsync(ActivityPtr activity, Core::UserProfile profile);
    // The forgotten PIN: the password of the signed-in stream-source account signs in again, then
    // the PIN is removed.
    static Core::Task<bool> WebshareLoginAsync(ActivityPtr activity, Core::UserProfile profile);

    // The lock-out messages: the general one, and the one after a wrong PIN.
    static std::string FormatLockoutSeconds(std::int64_t seconds);
    static std::string FormatLockoutSecondsAlt(std::int64_t seconds);
};

}  // namespace Tavro::App

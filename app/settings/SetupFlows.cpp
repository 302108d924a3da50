/*
 * Runs the PIN and password conversations around profiles as coroutines that end in a yes or no.
 * AskPinAsync and AskPasswordAsync turn a dialog's callback into a task, and the other flows await
 * them, looping or giving up on the answer. SwitchProfileAsync chains the authorizer question and
 * the target's own unlock, and UnlockProfileAsync can branch into WebshareLoginAsync when the PIN
 * is forgotten. No state is kept between calls: message, lock-out and typed text are locals of the
 * running flow, while PINs and lock-outs are looked up in the coordinator, whose answer decides
 * whether a loop ends.
 */
#include "app/settings/SetupFlows.h"

#include <typeinfo>
#include <vector>

#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "app/settings/GuidedStep.h"
#include "app/settings/ProfileNameStep.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/di/ServiceCollection.h"
#include "core/profiles/PinCheckResult.h"
#include "core/profiles/PinRules.h"
#include "core/profiles/StartupCoordinator.h"
#include "core/settings/ISettingsStore.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Activity.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareApiException.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

std::shared_ptr<Core::StartupCoordinator> Pins() {
    return MainApplication::RequireServices()->GetRequiredService<Core::StartupCoordinator>();
}

std::shared_ptr<Core::IUserPreferences> Profiles() {
    return MainApplication::RequireServices()->GetRequiredService<Core::IUserPreferences>();
}

void Toast(const SetupFlows::ActivityPtr& activity, const std::string& text, bool longDuration) {
    // A flow can outlast its screen while it awaits, so a message with nowhere to appear is
    // dropped.
    if (!activity || !activity->CanShowUi()) return;
    Platform::Toast::MakeText(activity.get(), text, longDuration ? Platform::Toast::LengthLong : Platform::Toast::LengthShort)
        ->Show();
}

void RequireActivity(const SetupFlows::ActivityPtr& activity) {
    if (!activity) throw Core::ArgumentNullException("activity");
}

// The ids of the profiles that may authorize a restricted one, in store order.
std::vector<std::string> AuthorizerIds(const std::vector<Core::UserProfile>& profiles) {
    std::vector<std::string> ids;
    for (const auto& profile : profiles) {
        // Both conditions count: an unrestricted profile without a PIN has nothing to check
        // against, and a restricted one may not vouch even if it has a PIN. Of A (unrestricted,
        // PIN), B (unrestricted, no PIN) and C (restricted, PIN), only A's id is returned.
        if (!Core::UserProfile::IsRestricted(profile) && profile.HasPin) ids.push_back(profile.Id);
    }
    return ids;
}

// The lock-out the answer imposes with the text that goes with its status.
void TakeLockout(const Core::PinCheckResult& result, std::chrono::milliseconds& lockout, SetupFlows::LockoutText& text) {
    lockout = result.LockoutRemaining;
    // Wrong means this very attempt led to the lock-out and takes the alternative wording. Any
    // other status takes the general one, which is also the wording the loops start with.
    text = result.Status == Core::PinCheckResult::Wrong ? SetupFlows::LockoutText(&SetupFlows::FormatLockoutSecondsAlt)
                                                        : SetupFlows::LockoutText(&SetupFlows::FormatLockoutSeconds);
}

}  // namespace

std::string SetupFlows::FormatLockoutSeconds(std::int64_t seconds) { return TextFormat::Format(UiTexts::ProfileLockout(), seconds); }

std::string SetupFlows::FormatLockoutSecondsAlt(std::int64_t seconds) {
    return TextFormat::Format(UiTexts::ProfileLockoutAlt(), seconds);
}

Core::Task<SetupFlows::PinAnswer> SetupFlows::AskPinAsync(ActivityPtr activity, std::string title, std::string message,
                                                          std::optional<std::string> extraLabel,
                                                          std::chrono::milliseconds lockout, LockoutText lockoutText) {
    // This function is not a coroutine, so a missing activity throws at the call itself and not
    // when the task is awaited.
    RequireActivity(activity);
    Core::TaskCompletionSource<PinAnswer> answer;
    // The callback's copy of the source and the local one share a single result, which completes
    // the returned task. TrySetResult lets the first answer stand if another follows. A dialog
    // that closes without a PIN gives an empty Text, so callers look at Choice first.
    auto onResult = [answer](PinInputOutcome outcome, std::optional<std::string> pin) mutable {
        answer.TrySetResult(PinAnswer{outcome, pin.value_or(std::string())});
    };
    // Both parts are needed for a countdown. A lock-out of 30 s with a text function passes 30 s
    // on; zero time or a null function passes neither the time nor the function.
    std::optional<std::chrono::milliseconds> remaining;
    if (lockout > std::chrono::milliseconds::zero() && lockoutText) remaining = lockout;
    Dialogs::ShowPinInput(activity.get(), std::move(title), std::move(message), std::move(onResult), std::move(extraLabel),
                          remaining, remaining ? std::move(lockoutText) : nullptr);
    return answer.GetTask();
}

Core::Task<std::optional<std::string>> SetupFlows::AskPasswordAsync(ActivityPtr activity, std::string title,
                                                                    std::string message) {
    RequireActivity(activity);
    Core::TaskCompletionSource<std::optional<std::string>> answer;
    // The optional is passed on as it comes, so the caller can tell a cancelled dialog from an
    // empty entry.
    auto onEntered = [answer](std::optional<std::string> text) mutable { answer.TrySetResult(std::move(text)); };
    Dialogs::ShowPasswordInput(activity.get(), std::move(title), std::move(message), UiTexts::ProfilePasswordHint(),
                               UiTexts::ProfilePasswordConfirm(), true, std::move(onEntered));
    return answer.GetTask();
}

Core::Task<bool> SetupFlows::UnlockProfileAsync(ActivityPtr activity, Core::UserProfile profile,
                                                ProfileUnlockPurpose purpose) {
    RequireActivity(activity);
    if (!profile.HasPin) co_return true;
    const std::string title = TextFormat::Format(UiTexts::ProfileUnlockTitle(), ProfileNameStep::ProfileDisplayName(profile));
    const std::string baseMessage = purpose == ProfileUnlockPurpose::OpenSettings ? UiTexts::ProfileUnlockSettingsMessage()
                                                                                  : UiTexts::ProfileUnlockEnterMessage();
    std::string message = baseMessage;
    auto pins = Pins();
    auto reading = pins->GetLockoutRemainingAsync(profile.Id);
    // An earlier attempt may have left a lock-out running, so it is read before the first dialog,
    // which then opens with the countdown.
    std::chrono::milliseconds lockout = co_await reading;
    LockoutText lockoutText = &SetupFlows::FormatLockoutSeconds;
    while (true) {
        auto asking = AskPinAsync(activity, title, message, UiTexts::ProfileForgotPin(), lockout, lockoutText);
        PinAnswer answer = co_await asking;
        // The value was meant for the dialog that has just closed. Only a new check result sets it
        // again, so the next dialog does not start an old countdown.
        lockout = std::chrono::milliseconds::zero();
        if (answer.Choice == PinInputOutcome::Cancelled) co_return false;
        if (answer.Choice == PinInputOutcome::Alternative) {
            auto proving = WebshareLoginAsync(activity, profile);
            // A successful proof has already removed the PIN, so there is nothing left to ask. If
            // it fails or is cancelled, the PIN dialog returns with the message it had before.
            if (co_await proving) co_return true;
            continue;
        }
        // Malformed input is turned back here and never reaches the coordinator, so it is not
        // checked as an attempt.
        if (!Core::PinRules::IsValidPin(answer.Text)) {
            message = UiTexts::ProfileInvalidPin();
            continue;
        }
        auto checking = pins->VerifyPinAsync(profile.Id, std::move(answer.Text));
        const Core::PinCheckResult result = co_await checking;
        if (result.Status == Core::PinCheckResult::Accepted) co_return true;
        // The PIN was removed meanwhile: nothing protects the profile any more.
        if (result.Status == Core::PinCheckResult::NoPin) co_return true;
        // Wrong with 30 s remaining reopens the dialog with its normal message and a 30 s
        // countdown. Wrong with zero remaining reopens it with the wrong-PIN message and no
        // countdown.
        if (result.LockoutRemaining > std::chrono::milliseconds::zero()) {
            TakeLockout(result, lockout, lockoutText);
            message = baseMessage;
        } else {
            message = UiTexts::ProfileWrongPin();
        }
    }
}

Core::Task<bool> SetupFlows::VerifyLeavingRestrictedAsync(ActivityPtr activity, Core::UserProfile restricted) {
    RequireActivity(activity);
    // The text is built first because the next call moves the profile away.
    std::string message = TextFormat::Format(UiTexts::ProfileLeavingMessage(), ProfileNameStep::ProfileDisplayName(restricted));
    auto verifying = VerifyAuthorizerPinAsync(activity, std::move(restricted), std::move(message));
    co_return co_await verifying;
}

Core::Task<bool> SetupFlows::VerifyAuthorizerPinAsync(ActivityPtr activity, Core::UserProfile restricted,
                                                      std::string message) {
    RequireActivity(activity);
    if (message.empty()) throw Core::ArgumentException("A message is required.", "message");
    auto listing = Profiles()->GetProfilesAsync();
    const auto profiles = co_await listing;
    // The candidates are gathered once, before the loop, so each attempt is checked against the
    // same ids.
    const std::vector<std::string> authorizers = AuthorizerIds(profiles);
    if (authorizers.empty()) co_return true;
    const std::string title = UiTexts::ProfileAuthorizerTitle();
    const std::string givenMessage = message;
    std::string current = givenMessage;
    auto pins = Pins();
    // The lock-out is read under the restricted profile's id, the same id that goes with each
    // check below, and not under that of an authorizer.
    auto reading = pins->GetLockoutRemainingAsync(restricted.Id);
    std::chrono::milliseconds lockout = co_await reading;
    LockoutText lockoutText = &SetupFlows::FormatLockoutSeconds;
    while (true) {
        auto asking = AskPinAsync(activity, title, current, std::nullopt, lockout, lockoutText);
        PinAnswer answer = co_await asking;
        lockout = std::chrono::milliseconds::zero();
        // No extra button is offered in this dialog, so whatever is not an entered PIN counts as a
        // refusal.
        if (answer.Choice != PinInputOutcome::Entered) co_return false;
        if (!Core::PinRules::IsValidPin(answer.Text)) {
            current = UiTexts::ProfileInvalidPin();
            continue;
        }
        auto checking = pins->VerifyAuthorizerPinAsync(restricted.Id, authorizers, std::move(answer.Text));
        const Core::PinCheckResult result = co_await checking;
        if (result.Status == Core::PinCheckResult::Accepted) co_return true;
        // No authorizer has a PIN any more: nothing can be asked.
        if (result.Status == Core::PinCheckResult::NoPin) co_return true;
        if (result.LockoutRemaining > std::chrono::milliseconds::zero()) {
            TakeLockout(result, lockout, lockoutText);
            // The caller's message comes back beside the countdown, replacing an invalid-PIN or
            // wrong-PIN text from an earlier round.
            current = givenMessage;
        } else {
            current = UiTexts::ProfileWrongPin();
        }
    }
}

Core::Task<bool> SetupFlows::SwitchProfileAsync(ActivityPtr activity, std::optional<Core::UserProfile> current,
                                                Core::UserProfile target) {
    RequireActivity(activity);
    // Picking the restricted profile that is already current is not leaving it, so no authorizer
    // is asked then.
    const bool leavingRestricted = current && Core::UserProfile::IsRestricted(*current) && current->Id != target.Id;
    // Such a target is itself an authorizer, and its PIN is asked by the unlock below, so one
    // dialog serves both purposes. Going from restricted A to unrestricted B with a PIN asks only
    // B's PIN; going to restricted C with a PIN asks an authorizer's PIN first and then C's.
    const bool targetCanVouch = !Core::UserProfile::IsRestricted(target) && target.HasPin;
    if (leavingRestricted && !targetCanVouch) {
        auto leaving = VerifyLeavingRestrictedAsync(activity, *current);
        if (!co_await leaving) co_return false;
    }
    auto unlocking = UnlockProfileAsync(activity, std::move(target), ProfileUnlockPurpose::Enter);
    co_return co_await unlocking;
}

Core::Task<bool> SetupFlows::SetPinAsync(ActivityPtr activity, Core::UserProfile profile) {
    RequireActivity(activity);
    const std::string title = TextFormat::Format(UiTexts::ProfileNewPinTitle(), ProfileNameStep::ProfileDisplayName(profile));
    auto askingFirst = AskPinAsync(activity, title, UiTexts::ProfileEnterNewPin(), std::nullopt,
                                   std::chrono::milliseconds::zero(), nullptr);
    PinAnswer first = co_await askingFirst;
    if (first.Choice != PinInputOutcome::Entered) co_return false;
    // Checked before the repeat is asked, so an unusable PIN is not typed twice. Unlike the unlock
    // loop, a bad entry ends the flow and the viewer has to start again.
    if (!Core::PinRules::IsValidPin(first.Text)) {
        Toast(activity, UiTexts::ProfileInvalidPin(), true);
        co_return false;
    }
    auto askingSecond = AskPinAsync(activity, title, UiTexts::ProfileRepeatPin(), std::nullopt,
                                    std::chrono::milliseconds::zero(), nullptr);
    PinAnswer second = co_await askingSecond;
    if (second.Choice != PinInputOutcome::Entered) co_return false;
    // Only the first entry was checked against the PIN rules; equality extends that to the second.
    // The comparison must come before first.Text is moved into the store call.
    if (second.Text != first.Text) {
        Toast(activity, UiTexts::ProfilePinsDiffer(), true);
        co_return false;
    }
    auto storing = Pins()->SetPinAsync(profile.Id, std::move(first.Text));
    co_await storing;
    Toast(activity, UiTexts::ProfilePinSet(), false);
    co_return true;
}

Core::Task<bool> SetupFlows::WebshareLoginAsync(ActivityPtr activity, Core::UserProfile profile) {
    RequireActivity(activity);
    // The cached session is preferred, and restoring one is awaited only when the cache has none.
    std::shared_ptr<Core::IStreamSourceSession> session = AppServiceCache::Session();
    if (!session) {
        auto restoring = AppService::GetSourceSessionAsync();
        session = co_await restoring;
    }
    // No session and a session without a user name both end as an empty name, which stops the flow
    // before a password is asked.
    const std::string userName = session ? session->UserName() : std::string();
    if (userName.empty()) {
        Toast(activity, UiTexts::ProfileNoAccount(), true);
        co_return false;
    }
    const std::string displayName = ProfileNameStep::ProfileDisplayName(profile);
    auto asking = AskPasswordAsync(activity, UiTexts::ProfileAccountPasswordTitle(),
                                   TextFormat::Format(UiTexts::ProfileAccountPasswordMessage(), userName, displayName));
    std::optional<std::string> password = co_await asking;
    if (!password || password->empty()) co_return false;
    auto services = MainApplication::RequireServices();
    // Stays empty when the sign-in succeeds, so it doubles as the success flag after the try
    // block. Exceptions of types not listed below are not turned into a message but reach the
    // caller.
    std::string failureType;
    try {
        auto signingIn = AppService::SignInToSourceAsync(services->GetRequiredService<Core::IStreamSource>(),
                                                         services->GetRequiredService<Core::ISettingsStore>(), userName,
                                                         std::move(*password));
        co_await signingIn;
    } catch (const Core::HttpRequestException& error) {
        failureType = Core::DemangledTypeName(typeid(error));
    } catch (const Core::InvalidOperationException& error) {
        failureType = Core::DemangledTypeName(typeid(error));
    } catch (const Core::ArgumentException& error) {
        failureType = Core::DemangledTypeName(typeid(error));
    } catch (const Sources::Webshare::WebshareApiException& error) {
        failureType = Core::DemangledTypeName(typeid(error));
    } catch (const Core::StreamSourceException& error) {
        failureType = Core::DemangledTypeName(typeid(error));
    }
    if (!failureType.empty()) {
        // The log gets the profile id and the error's type only; the error's own message, the user
        // name and the password are left out.
        GuidedStep::LoggerFor("SetupFlows")
            .Information("The account sign-in for the forgotten PIN of profile {ProfileId} failed: {ErrorType}", profile.Id,
                         failureType);
        Toast(activity, UiTexts::ProfileResetFailed(), true);
        co_return false;
    }
    // Reached only after the account accepted the password, so a cancelled or failed sign-in
    // leaves the PIN in place.
    auto removing = Pins()->RemovePinAsync(profile.Id);
    co_await removing;
    Toast(activity, TextFormat::Format(UiTexts::ProfilePinRemovedFormat(), displayName), true);
    co_return true;
}

}  // namespace Tavro::App

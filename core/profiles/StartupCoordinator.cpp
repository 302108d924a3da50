/*
 * Checks, sets and removes profile PINs and imposes lock-outs after repeated failures. Both checks
 * take m_lock, read the stored PinState, stop if a lock-out is running, and otherwise hash on a
 * background thread. A match clears the failure count; a mismatch goes through RecordFailureAsync,
 * which stores the new count and any lock-out before answering. The lock is held from the read to
 * the save, because two simultaneous wrong attempts could otherwise both read the same count and
 * be stored as one.
 */
#include "core/profiles/StartupCoordinator.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/profiles/PinRules.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

using std::chrono::milliseconds;

void RequireId(const std::string& profileId, const char* paramName) {
    if (profileId.empty()) throw ArgumentNullException(paramName);
}

PinCheckResult Result(std::int32_t status, milliseconds remaining = milliseconds(0)) {
    PinCheckResult result;
    result.Status = status;
    result.LockoutRemaining = remaining;
    return result;
}

// The PIN verified against the stored hash, off the caller's thread; a malformed PIN never matches
// (and is not hashed).
bool Matches(const IPinHasher& hasher, const std::string& pin, const std::string& storedHash) {
    if (!PinRules::IsValidPin(pin)) return false;
    return hasher.VerifyPin(pin, storedHash);
}

}  // namespace

StartupCoordinator::StartupCoordinator(std::shared_ptr<IUserPreferences> preferences, std::shared_ptr<IClock> clock,
                                       std::shared_ptr<IPinHasher> pinHasher,
                                       std::shared_ptr<LoggerFactory> loggerFactory)
    : m_preferences(std::move(preferences)),
      m_clock(clock ? std::move(clock) : Clock::Current()),
      m_hasher(std::move(pinHasher)),
      m_logger((loggerFactory ? loggerFactory : LoggerFactory::Default())->CreateLogger("StartupCoordinator")),
      m_lock(std::make_shared<AsyncSemaphore>(1)) {
    if (!m_preferences) throw ArgumentNullException("preferences");
    if (!m_hasher) throw ArgumentNullException("pinHasher");
}

// The cap covers a clock that was set back. A 30 s lock-out imposed at 12:00:00 ends at 12:00:30;
// if the clock then returns to 11:00:00, the plain difference is 3630 s, but no more than the
// stored length of 30 s is reported. A negative stored length counts as zero and so ends the
// lock-out.
milliseconds StartupCoordinator::RemainingOf(const std::optional<PinState>& state) const {
    if (!state || !state->LockedUntil) return milliseconds(0);
    const auto left = std::chrono::duration_cast<milliseconds>(*state->LockedUntil - m_clock->WallNow());
    if (left.count() <= 0) return milliseconds(0);
    const milliseconds cap = std::max(state->LockoutLength, milliseconds(0));
    return std::min(left, cap);
}

// Reads without m_lock, so the answer may be out of date by the next attempt; the checks work out
// the remaining time again for themselves.
Task<milliseconds> StartupCoordinator::GetLockoutRemainingAsync(std::string profileId,
                                                                CancellationToken cancellationToken) {
    RequireId(profileId, "profileId");
    const auto state = co_await SettingText::OnAnyThread(m_preferences->GetPinStateAsync(profileId, cancellationToken));
    co_return RemainingOf(state);
}

// The caller has to hold m_lock and pass the state it read under it. With no state the count
// starts at 1 and a state without a hash is stored, which counts failures without giving the
// profile a PIN.
Task<PinCheckResult> StartupCoordinator::RecordFailureAsync(std::string profileId, std::optional<PinState> state,
                                                            CancellationToken cancellationToken) {
    PinState updated = state.value_or(PinState{});
    // The end of a lock-out does not reset the count, so the next failure lengthens it: the fifth
    // in a row locks for 30 s, the sixth for 60 s. A negative stored count is treated as zero.
    updated.FailedAttempts = updated.FailedAttempts < 0 ? 1 : updated.FailedAttempts + 1;
    const milliseconds lockout = PinRules::LockoutAfter(updated.FailedAttempts);
    if (lockout.count() > 0) {
        updated.LockedUntil = m_clock->WallNow() + lockout;
        updated.LockoutLength = lockout;
    } else {
        updated.LockedUntil.reset();
        updated.LockoutLength = milliseconds(0);
    }
    const std::int32_t failures = updated.FailedAttempts;
    // Stored before the answer, so a restart cannot reset the count.
    co_await SettingText::OnAnyThread(m_preferences->SavePinStateAsync(profileId, updated, cancellationToken));
    if (lockout.count() > 0) {
        m_logger.Warning("Wrong PIN for profile {ProfileId}: {FailedAttempts} failures in a row, locked for {Seconds} s",
                         profileId, failures, lockout.count() / 1000);
    } else {
        m_logger.Information("Wrong PIN for profile {ProfileId}: {FailedAttempts} failures in a row", profileId,
                             failures);
    }
    // The status is Wrong even when a lock-out starts, since this PIN was checked; the next
    // attempt gets Locked.
    co_return Result(PinCheckResult::Wrong, lockout);
}

Task<PinCheckResult> StartupCoordinator::VerifyPinAsync(std::string profileId, std::string pin,
                                                        CancellationToken cancellationToken) {
    RequireId(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    co_await SettingText::OnAnyThread(m_lock->WaitAsync(cancellationToken));
    AsyncSemaphoreLease hold(m_lock);
    auto state = co_await SettingText::OnAnyThread(m_preferences->GetPinStateAsync(profileId, cancellationToken));
    const milliseconds remaining = RemainingOf(state);
    // Tested before the missing hash, because a profile without its own PIN can be locked through
    // VerifyAuthorizerPinAsync. An attempt made during a lock-out is not counted and does not
    // extend it.
    if (remaining.count() > 0) co_return Result(PinCheckResult::Locked, remaining);
    if (!state || !state->Hash) co_return Result(PinCheckResult::NoPin);

    co_await ResumeBackground();
    // A malformed PIN such as "12a4" gives false here and counts as a failure like any other wrong
    // PIN.
    const bool matched = Matches(*m_hasher, pin, *state->Hash);
    if (matched) {
        if (state->FailedAttempts != 0 || state->LockedUntil || state->LockoutLength.count() != 0) {
            // Copied from the old state to keep the hash; saving a fresh PinState would remove the
            // PIN.
            PinState reset = *state;
            reset.FailedAttempts = 0;
            reset.LockedUntil.reset();
            reset.LockoutLength = milliseconds(0);
            co_await SettingText::OnAnyThread(m_preferences->SavePinStateAsync(profileId, reset, cancellationToken));
        }
        co_return Result(PinCheckResult::Accepted);
    }
    // Once checked, the failure is stored whatever happens to the caller's token: a cancelled check
    // must not be a free attempt.
    co_return co_await RecordFailureAsync(profileId, state, CancellationToken::None());
}

// Accepts the PIN of any listed profile that is unrestricted and has one. Failures and lock-outs
// belong to the restricted profile; the authorisers' states are read for their hashes only and are
// not changed.
Task<PinCheckResult> StartupCoordinator::VerifyAuthorizerPinAsync(std::string restrictedProfileId,
                                                                  std::vector<std::string> authorizerIds,
                                                                  std::string pin,
                                                                  CancellationToken cancellationToken) {
    RequireId(restrictedProfileId, "restrictedProfileId");
    cancellationToken.ThrowIfCancellationRequested();
    co_await SettingText::OnAnyThread(m_lock->WaitAsync(cancellationToken));
    AsyncSemaphoreLease hold(m_lock);
    auto state =
        co_await SettingText::OnAnyThread(m_preferences->GetPinStateAsync(restrictedProfileId, cancellationToken));
    const milliseconds remaining = RemainingOf(state);
    if (remaining.count() > 0) co_return Result(PinCheckResult::Locked, remaining);

    // The hashes of the listed unrestricted profiles that have a PIN.
    std::vector<std::string> hashes;
    std::vector<std::string> seen;
    for (const auto& id : authorizerIds) {
        // Empty and repeated ids are passed over, so "a", "", "a", "b" looks up a and b once each
        // and no hash is checked twice.
        if (id.empty() || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        const auto profile = co_await SettingText::OnAnyThread(m_preferences->GetProfileAsync(id, cancellationToken));
        if (!profile || UserProfile::IsRestricted(*profile)) continue;
        const auto authorizerPin = co_await SettingText::OnAnyThread(m_preferences->GetPinStateAsync(id, cancellationToken));
        if (authorizerPin && authorizerPin->Hash) hashes.push_back(*authorizerPin->Hash);
    }
    // Nothing was compared, so no failure is recorded.
    if (hashes.empty()) co_return Result(PinCheckResult::NoPin);

    co_await ResumeBackground();
    bool matched = false;
    for (const auto& hash : hashes) {
        // No early exit: every authoriser is checked whatever the outcome.
        const bool match = Matches(*m_hasher, pin, hash);
        // The match is computed in a statement of its own, because matched || Matches(...) would
        // skip the remaining hashes after the first hit.
        matched = matched || match;
    }
    if (matched) {
        // Unlike in VerifyPinAsync, there may be no state at all, as the restricted profile needs
        // no PIN of its own.
        if (state && (state->FailedAttempts != 0 || state->LockedUntil || state->LockoutLength.count() != 0)) {
            PinState reset = *state;
            reset.FailedAttempts = 0;
            reset.LockedUntil.reset();
            reset.LockoutLength = milliseconds(0);
            co_await SettingText::OnAnyThread(
                m_preferences->SavePinStateAsync(restrictedProfileId, reset, cancellationToken));
        }
        co_return Result(PinCheckResult::Accepted);
    }
    co_return co_await RecordFailureAsync(restrictedProfileId, state, CancellationToken::None());
}

Task<> StartupCoordinator::SetPinAsync(std::string profileId, std::string pin, CancellationToken cancellationToken) {
    RequireId(profileId, "profileId");
    if (!PinRules::IsValidPin(pin)) throw ArgumentException("A PIN is exactly four digits.", "pin");
    cancellationToken.ThrowIfCancellationRequested();
    co_await SettingText::OnAnyThread(m_lock->WaitAsync(cancellationToken));
    AsyncSemaphoreLease hold(m_lock);
    co_await ResumeBackground();
    // Starting from an empty state also clears the failure count and any lock-out that is running.
    PinState state;
    state.Hash = m_hasher->HashPin(pin);
    co_await SettingText::OnAnyThread(m_preferences->SavePinStateAsync(profileId, state, cancellationToken));
    m_logger.Information("A PIN was set for profile {ProfileId}", profileId);
}

Task<> StartupCoordinator::RemovePinAsync(std::string profileId, CancellationToken cancellationToken) {
    RequireId(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    co_await SettingText::OnAnyThread(m_lock->WaitAsync(cancellationToken));
    AsyncSemaphoreLease hold(m_lock);
    // Saving none drops the hash, the failure count and the lock-out together.
    co_await SettingText::OnAnyThread(m_preferences->SavePinStateAsync(profileId, std::nullopt, cancellationToken));
    m_logger.Information("The PIN of profile {ProfileId} was removed", profileId);
}

}  // namespace Tavro::Core

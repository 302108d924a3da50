#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Which account reminder is due: 1 and 2 show the account's expiry date (1: within a week, 2:
// within a day), 3 offers to stop reminding (the account has no running subscription); any
// other value means no reminder.
using AccountReminderKind = std::int32_t;

// The account reminders of the start gate and their bookkeeping: which reminder was shown for
// which expiry (1 and 2 once per expiry date, 3 at most once a week) and whether the viewer asked
// to stop them. Kept in the settings.
class AccountReminder {
public:
    static constexpr AccountReminderKind None = 0;
    static constexpr AccountReminderKind ExpiresWithinWeek = 1;
    static constexpr AccountReminderKind ExpiresWithinDay = 2;
    static constexpr AccountReminderKind NotActive = 3;

    static constexpr std::string_view ShownKey = PreferenceKeys::AccountReminderShownKey;
    static constexpr std::string_view SuppressedKey = PreferenceKeys::AccountReminderSuppressedKey;

    explicit AccountReminder(std::shared_ptr<IAppSettings> settings);

    // The reminder the session's state calls for: an inactive or expired account gives 3; an
    // active one gives 2 when it expires within a day, 1 within a week, otherwise (and without an
    // expiry date) none.
    static AccountReminderKind Classify(bool isActive, std::optional<std::chrono::system_clock::time_point> expiresAt,
                                        std::chrono::system_clock::time_point now);

    // Whether the reminder is due now: never when reminders are stopped or for kinds outside 1-3;
    // kinds 1 and 2 once per expiry date; kind 3 when it was not shown in the last seven days.
    Task<bool> ShouldShowAsync(AccountReminderKind kind, std::optional<std::chrono::system_clock::time_point> expiresAt,
                               std::chrono::system_clock::time_point now,
                               CancellationToken cancellationToken = {}) const;
    // Records that the reminder was shown (the caller records before it shows it).
    Task<> MarkShownAsync(AccountReminderKind kind, std::optional<std::chrono::system_clock::time_point> expiresAt,
                          std::chrono::system_clock::time_point now, CancellationToken cancellationToken = {}) const;
    // Stops all further reminders.
    Task<> SuppressAsync(CancellationToken cancellationToken = {}) const;
    // After a sign-in: forgets which reminders were shown, so a renewed or other account is reminded
    // again; a stop request is kept. Never fails: failures are logged (nobody awaits it).
    Task<> RunPostSignInAsync(CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

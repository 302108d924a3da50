/*
 * Decides which account reminder fits the session, whether it was already shown, and records that
 * it was. Classify turns the account state into a kind; ShouldShowAsync checks that kind against
 * the stop flag and a small JSON record in the settings; MarkShownAsync updates the record. Each
 * kind has its own entry, so a week reminder does not silence the day reminder for the same expiry
 * date. The public methods hand the settings pointer to free coroutines, which keep it alive for
 * as long as they run.
 */
#include "core/settingobjects/AccountReminder.h"

#include <nlohmann/json.hpp>
#include <string>

#include "core/logging/Logger.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

using WallClock = std::chrono::system_clock;
constexpr auto Day = std::chrono::hours(24);
constexpr auto Week = std::chrono::hours(24 * 7);

// Drops fractions of a second. Stored and compared expiry dates both pass through here, so a
// sub-second difference does not count as a new date.
std::int64_t ToSeconds(WallClock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

WallClock::time_point FromSeconds(std::int64_t seconds) {
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(std::chrono::seconds(seconds)));
}

// The shown-reminder record: kind -> expiry (kinds 1, 2) or the moment shown (kind 3), in seconds.
nlohmann::json ParseShown(const std::optional<std::string>& text) {
    // Missing, malformed or non-object text all become an empty record, meaning that nothing was
    // shown yet. Parsing is told not to throw, and callers can index the result by key without
    // checking its type.
    if (!text) return nlohmann::json::object();
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return nlohmann::json::object();
    return json;
}

std::optional<std::int64_t> ShownValue(const nlohmann::json& shown, AccountReminderKind kind) {
    // Keys are the kind as decimal text, such as "2". An entry of another type is treated as
    // absent, which makes the reminder due again.
    const auto found = shown.find(std::to_string(kind));
    if (found == shown.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

Task<bool> ShouldShowCoreAsync(std::shared_ptr<IAppSettings> settings, AccountReminderKind kind,
                               std::optional<WallClock::time_point> expiresAt, WallClock::time_point now,
                               CancellationToken cancellationToken) {
    // Relies on the kinds being the consecutive numbers 1 to 3. None is 0, so a result of Classify
    // can be passed in unchecked.
    if (kind < AccountReminder::ExpiresWithinWeek || kind > AccountReminder::NotActive) co_return false;
    auto read =
        SettingText::ReadBoolAsync(settings, std::string(AccountReminder::SuppressedKey), false, cancellationToken);
    const bool suppressed = co_await SettingText::OnAnyThread(read);
    if (suppressed) co_return false;
    auto read2 = SettingText::ReadAsync(settings, std::string(AccountReminder::ShownKey), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read2);
    const auto shown = ShownValue(ParseShown(text), kind);
    if (!shown) co_return true;
    if (kind == AccountReminder::NotActive) {
        // Shown three days ago gives false, seven days ago true. A stored moment twelve hours
        // ahead is tolerated and gives false; one two days ahead gives true.
        const auto last = FromSeconds(*shown);
        // A moment in the future means the clock was set back: remind again.
        co_return now - last >= Week || last - now > Day;
    }
    // A renewed account has another expiry date, so its reminder is due again. Without a date
    // there is nothing to compare, and it is due as well.
    co_return !expiresAt || *shown != ToSeconds(*expiresAt);
}

Task<> MarkShownCoreAsync(std::shared_ptr<IAppSettings> settings, AccountReminderKind kind,
                          std::optional<WallClock::time_point> expiresAt, WallClock::time_point now,
                          CancellationToken cancellationToken) {
    if (kind < AccountReminder::ExpiresWithinWeek || kind > AccountReminder::NotActive) co_return;
    // The record is read, changed and written as a whole, so the lock has to span both read and
    // write; otherwise two overlapping updates could lose one kind's entry. The hold is created
    // only once the lock was obtained, so a cancelled wait leaves no hold behind.
    auto lock = SettingText::AcquireUpdateLockAsync(cancellationToken);
    co_await SettingText::OnAnyThread(lock);
    const SettingText::UpdateLockHold hold;
    auto read3 = SettingText::ReadAsync(settings, std::string(AccountReminder::ShownKey), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read3);
    auto shown = ParseShown(text);
    // Kind 3 is limited by time and stores the moment shown; kinds 1 and 2 store the expiry date
    // they were shown for, or the moment when there is none.
    const bool byMoment = kind == AccountReminder::NotActive || !expiresAt;
    shown[std::to_string(kind)] = ToSeconds(byMoment ? now : *expiresAt);
    auto write =
        SettingText::WriteAsync(settings, std::string(AccountReminder::ShownKey), shown.dump(), cancellationToken);
    co_await SettingText::OnAnyThread(write);
}

Task<> PostSignInCoreAsync(std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    try {
        // Writing no value clears the record for all kinds at once; the stop flag lives under its
        // own key and is not touched.
        auto write =
            SettingText::WriteAsync(settings, std::string(AccountReminder::ShownKey), std::nullopt, cancellationToken);
        co_await SettingText::OnAnyThread(write);
    } catch (const OperationCanceledException&) {
    } catch (const std::exception& error) {
        LoggerFactory::Default()
            ->CreateLogger("AccountReminder")
            .Warning(error, "Could not reset the account reminders");
    }
}

}  // namespace

AccountReminder::AccountReminder(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

AccountReminderKind AccountReminder::Classify(bool isActive, std::optional<WallClock::time_point> expiresAt,
                                              WallClock::time_point now) {
    if (!isActive) return NotActive;
    if (!expiresAt) return None;
    const auto left = *expiresAt - now;
    // The shorter limits are tested first, because an expiry within a day is also within a week.
    // Exactly 24 hours left gives 2, 30 hours give 1, and zero or less counts as expired even for
    // an active account.
    if (left <= WallClock::duration::zero()) return NotActive;
    if (left <= Day) return ExpiresWithinDay;
    if (left <= Week) return ExpiresWithinWeek;
    return None;
}

Task<bool> AccountReminder::ShouldShowAsync(AccountReminderKind kind, std::optional<WallClock::time_point> expiresAt,
                                            WallClock::time_point now, CancellationToken cancellationToken) const {
    return ShouldShowCoreAsync(m_settings, kind, expiresAt, now, cancellationToken);
}

Task<> AccountReminder::MarkShownAsync(AccountReminderKind kind, std::optional<WallClock::time_point> expiresAt,
                                       WallClock::time_point now, CancellationToken cancellationToken) const {
    return MarkShownCoreAsync(m_settings, kind, expiresAt, now, cancellationToken);
}

Task<> AccountReminder::SuppressAsync(CancellationToken cancellationToken) const {
    return SettingText::WriteBoolAsync(m_settings, std::string(SuppressedKey), true, cancellationToken);
}

Task<> AccountReminder::RunPostSignInAsync(CancellationToken cancellationToken) const {
    return PostSignInCoreAsync(m_settings, cancellationToken);
}

}  // namespace Tavro::Core

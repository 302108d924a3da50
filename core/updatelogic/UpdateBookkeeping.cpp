/*
 * Keeps update bookkeeping as decimal text in the application settings and decides from it whether
 * a check is due. Reads go through ParseInt64, so missing and malformed text both come back as no
 * value. RecordCheckAsync writes the same millisecond format that GetLastCheckAsync reads, so the
 * two must change together.
 */
#include "core/updatelogic/UpdateBookkeeping.h"

#include <charconv>
#include <string>

#include "core/Errors.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

std::optional<std::int64_t> ParseInt64(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, value);
    // The whole text has to be a number: "12x" stops before the end and gives none, as does a
    // value too large for 64 bits.
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::shared_ptr<IAppSettings> Require(std::shared_ptr<IAppSettings> settings) {
    if (!settings) throw ArgumentNullException("settings");
    return settings;
}

}  // namespace

Task<std::optional<std::chrono::system_clock::time_point>> UpdateBookkeeping::GetLastCheckAsync(
    std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    auto checked = Require(std::move(settings));
    auto read = checked->GetAsync(std::string(LastCheckKey), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    const auto value = ParseInt64(text);
    if (!value) co_return std::nullopt;
    co_return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(*value)));
}

bool UpdateBookkeeping::IsCheckDue(std::optional<std::chrono::system_clock::time_point> lastCheck,
                                   std::chrono::system_clock::time_point now) noexcept {
    if (!lastCheck) return true;
    // With a last check at 10:00, 09:59 the next day is not due and 10:00 is. The two times are
    // compared first so that each subtraction gives a non-negative age.
    if (now >= *lastCheck) return now - *lastCheck >= CheckInterval;
    // A stored time exactly 24 hours ahead is not yet due; one millisecond more makes it due.
    return *lastCheck - now > CheckInterval;
}

Task<> UpdateBookkeeping::RecordCheckAsync(std::shared_ptr<IAppSettings> settings,
                                           std::chrono::system_clock::time_point now,
                                           CancellationToken cancellationToken) {
    auto checked = Require(std::move(settings));
    // The cast drops any fraction of a millisecond, so the time read back can differ slightly from
    // now.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    auto write = checked->SetAsync(std::string(LastCheckKey), std::to_string(ms), cancellationToken);
    co_await SettingText::OnAnyThread(write);
}

Task<std::optional<std::int64_t>> UpdateBookkeeping::GetDeclinedVersionAsync(std::shared_ptr<IAppSettings> settings,
                                                                             CancellationToken cancellationToken) {
    auto checked = Require(std::move(settings));
    auto read = checked->GetAsync(std::string(DeclinedVersionKey), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    co_return ParseInt64(text);
}

}  // namespace Tavro::Core

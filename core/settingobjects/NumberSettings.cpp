/*
 * Keeps the settings that are stored as one whole number: search kind, job list length, update
 * outcome, lock delay and storage reserve. Each setter checks its value at the call and throws
 * before anything is written. The getters are lenient instead and mostly replace an unusable
 * stored number with a default, except that the lock delay is returned as stored. The storage
 * reserve needs its own reading path, since it tells "nothing stored" apart from a stored 0.
 */
#include <algorithm>
#include <string>

#include "core/Errors.h"
#include "core/settingobjects/JobListSetting.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "core/settingobjects/SearchKindSetting.h"
#include "core/settingobjects/SettingText.h"
#include "core/settingobjects/StorageReserveSetting.h"
#include "core/settingobjects/UpdateStateSetting.h"

namespace Tavro::Core {

namespace {

bool Contains(const std::vector<std::int32_t>& values, std::int32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Looks an option up by its number, not by its bytes; a number outside the table gives none.
std::optional<JobSpaceLimit> FindReserve(std::int32_t value) {
    for (const auto& option : StorageReserveSetting::Options()) {
        if (option.Value == value) return option;
    }
    return std::nullopt;
}

// "0" stands for the explicit choice of no reserve.
Task<std::optional<JobSpaceLimit>> ReadReserveAsync(std::shared_ptr<IAppSettings> settings,
                                                    CancellationToken cancellationToken) {
    auto read = SettingText::ReadAsync(std::move(settings), std::string(StorageReserveSetting::Key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    // The default is looked up in the same table, so DefaultValue has to be one of the option
    // numbers; otherwise the fallback would silently mean no reserve.
    const auto fallback = FindReserve(StorageReserveSetting::DefaultValue);
    if (!text) co_return fallback;
    const auto value = SettingText::ParseInt32(*text);
    if (!value) co_return fallback;
    // This test must come before the lookup: 0 is not in the table, so FindReserve would turn the
    // viewer's "no reserve" into the default.
    if (*value == 0) co_return std::nullopt;
    const auto option = FindReserve(*value);
    // With the present table, "5" gives the 5 GiB option, while "7" gives the fallback.
    co_return option ? option : fallback;
}

Task<bool> IsUpdateAvailableCoreAsync(std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    // The temporary setting object is destroyed at the end of this statement, before the task is
    // awaited. GetAsync must therefore go on returning a task that does not use the object itself.
    auto read = UpdateStateSetting(std::move(settings)).GetAsync(cancellationToken);
    const auto state = co_await SettingText::OnAnyThread(read);
    // Of the outcomes 0 to 2, just 2 means that an update is available; GetAsync has already
    // replaced numbers outside that range with the default.
    co_return state == 2;
}

}  // namespace

// ---- SearchKindSetting ----

SearchKindSetting::SearchKindSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::int32_t> SearchKindSetting::GetAsync(CancellationToken cancellationToken) const {
    return SettingText::ReadInt32Async(
        m_settings, std::string(Key), Default, [](std::int32_t v) { return v >= 0 && v <= MaxKind; },
        cancellationToken);
}

Task<> SearchKindSetting::SetAsync(std::int32_t value, CancellationToken cancellationToken) const {
    // The limit follows MaxKind but the message spells out 3, so both need changing together.
    if (value < 0 || value > MaxKind) throw ArgumentOutOfRangeException("value", "The kind must be 0 to 3.");
    return SettingText::WriteInt32Async(m_settings, std::string(Key), value, cancellationToken);
}

// ---- JobListSetting ----

JobListSetting::JobListSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

const std::vector<std::int32_t>& JobListSetting::Options() {
    // Setter and getter both check against this list. Taking a count out of it makes an already
    // stored one read as Default, as a stored 7 does now.
    static const std::vector<std::int32_t> options{0, 1, 3, 5, 10};
    return options;
}

Task<std::int32_t> JobListSetting::GetAsync(CancellationToken cancellationToken) const {
    return SettingText::ReadInt32Async(
        m_settings, std::string(Key), Default, [](std::int32_t v) { return Contains(Options(), v); },
        cancellationToken);
}

Task<> JobListSetting::SetAsync(std::int32_t value, CancellationToken cancellationToken) const {
    if (!Contains(Options(), value)) throw ArgumentOutOfRangeException("value", "The count is not one of the options.");
    return SettingText::WriteInt32Async(m_settings, std::string(Key), value, cancellationToken);
}

// ---- UpdateStateSetting ----

UpdateStateSetting::UpdateStateSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::int32_t> UpdateStateSetting::GetAsync(CancellationToken cancellationToken) const {
    return SettingText::ReadInt32Async(
        m_settings, std::string(Key), Default, [](std::int32_t v) { return v >= 0 && v <= 2; }, cancellationToken);
}

Task<> UpdateStateSetting::SetAsync(std::int32_t value, CancellationToken cancellationToken) const {
    if (value < 0 || value > 2) throw ArgumentOutOfRangeException("value", "The outcome must be 0 to 2.");
    return SettingText::WriteInt32Async(m_settings, std::string(Key), value, cancellationToken);
}

Task<bool> UpdateStateSetting::IsUpdateAvailableAsync(CancellationToken cancellationToken) const {
    return IsUpdateAvailableCoreAsync(m_settings, cancellationToken);
}

// ---- LockDelaySetting ----

LockDelaySetting::LockDelaySetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

const std::vector<std::int32_t>& LockDelaySetting::AllowedValues() {
    // Limits what SetAsync accepts, not what GetAsync returns.
    static const std::vector<std::int32_t> values{0, 1, 5, 15, 30, 60};
    return values;
}

std::optional<std::chrono::milliseconds> LockDelaySetting::ToDelay(std::int32_t minutes) {
    // Zero and negative numbers must give none here and not a zero-length delay, since none is the
    // form that means "do not lock".
    if (minutes <= 0) return std::nullopt;
    // For example, 5 minutes become 300000 milliseconds.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::minutes(minutes));
}

bool LockDelaySetting::ShouldLock(std::chrono::milliseconds timeInBackground,
                                  std::optional<std::chrono::milliseconds> delay, bool hasPin) {
    // The delay is tested for presence before it is dereferenced. The limit itself counts as
    // reached: with a delay of 300000 ms, 299999 ms in the background does not lock and 300000 ms
    // does.
    return hasPin && delay && *delay > std::chrono::milliseconds::zero() && timeInBackground >= *delay;
}

Task<std::int32_t> LockDelaySetting::GetAsync(CancellationToken cancellationToken) const {
    // No check is passed (nullptr), so a stored number outside AllowedValues comes back unchanged:
    // 7 stays 7, and ToDelay makes 420000 ms of it.
    return SettingText::ReadInt32Async(m_settings, std::string(Key), Default, nullptr, cancellationToken);
}

Task<> LockDelaySetting::SetAsync(std::int32_t value, CancellationToken cancellationToken) const {
    if (!Contains(AllowedValues(), value)) {
        throw ArgumentOutOfRangeException("value", "The delay is not one of the allowed values.");
    }
    return SettingText::WriteInt32Async(m_settings, std::string(Key), value, cancellationToken);
}

// ---- StorageReserveSetting ----

StorageReserveSetting::StorageReserveSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

const std::vector<JobSpaceLimit>& StorageReserveSetting::Options() {
    constexpr std::int64_t gib = 1024LL * 1024 * 1024;
    // Each entry pairs the number that is stored with its size in bytes. The sizes need 64 bits,
    // as 2 GiB is 2147483648, one more than a 32-bit signed integer holds. Zero must stay out of
    // the table because it stands for no reserve.
    static const std::vector<JobSpaceLimit> options{{1, gib}, {2, 2 * gib}, {5, 5 * gib}, {10, 10 * gib}};
    return options;
}

std::int64_t StorageReserveSetting::ToBytes(const std::optional<JobSpaceLimit>& limit) {
    if (!limit) return 0;
    // A limit built by a caller may carry negative bytes; it counts as no reserve, so the result
    // is never below 0.
    return std::max<std::int64_t>(0, limit->Bytes);
}

Task<std::optional<JobSpaceLimit>> StorageReserveSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadReserveAsync(m_settings, cancellationToken);
}

Task<> StorageReserveSetting::SetAsync(std::optional<JobSpaceLimit> limit, CancellationToken cancellationToken) const {
    // No limit is written as an explicit 0. Removing the stored text instead would bring the
    // default reserve back at the next read.
    std::int32_t value = 0;
    if (limit) {
        // Just the number is compared and stored. The caller's Bytes are ignored, and a later read
        // takes them from the Options table. The test for 0 keeps that number reserved for "none"
        // even if the table should gain such an entry.
        if (!FindReserve(limit->Value) || limit->Value == 0) {
            throw ArgumentOutOfRangeException("limit", "The reserve is not one of the options.");
        }
        value = limit->Value;
    }
    return SettingText::WriteInt32Async(m_settings, std::string(Key), value, cancellationToken);
}

}  // namespace Tavro::Core

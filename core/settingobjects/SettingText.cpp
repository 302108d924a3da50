/*
 * Turns setting values into text and back, and carries that text to and from the settings service.
 * The typed readers and writers all go through ReadAsync and WriteAsync, and each await uses
 * OnAnyThread so that no step needs the calling thread. Parsers report bad text as none, which
 * lets the typed readers substitute a default. Read-modify-write updates first await
 * AcquireUpdateLockAsync and then create an UpdateLockHold, whose destructor gives the lock back.
 */
#include "core/settingobjects/SettingText.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "core/Errors.h"

namespace Tavro::Core::SettingText {

namespace {

// One semaphore with a single slot serves all keys, so updates of different settings also wait for
// each other. It is not re-entrant: code that holds the lock must not acquire it again.
AsyncSemaphore& UpdateSemaphore() {
    static AsyncSemaphore semaphore(1);
    return semaphore;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
    // The trimmed copy must stay alive while first and last point into it.
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return std::nullopt;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // std::from_chars does not accept a leading plus sign, so it is skipped by hand; a lone "+"
    // then leaves nothing to parse and gives none.
    if (*first == '+') ++first;
    Int value{};
    const auto [end, error] = std::from_chars(first, last, value);
    // Both conditions are needed: "2147483648" fails as a 32-bit number with a range error, while
    // "12px" parses 12 without error but stops before the end.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace

// Returns the pointer so that constructors can check it inside their initialiser lists.
std::shared_ptr<IAppSettings> Require(std::shared_ptr<IAppSettings> settings) {
    if (!settings) throw ArgumentNullException("settings");
    return settings;
}

Task<std::optional<std::string>> ReadAsync(std::shared_ptr<IAppSettings> settings, std::string key,
                                           CancellationToken cancellationToken) {
    // The task is kept in a named local because OnAnyThread takes it by reference and awaits its
    // shared state.
    auto read = settings->GetAsync(std::move(key), cancellationToken);
    co_return co_await OnAnyThread(read);
}

Task<> WriteAsync(std::shared_ptr<IAppSettings> settings, std::string key, std::optional<std::string> text,
                  CancellationToken cancellationToken) {
    auto write = settings->SetAsync(std::move(key), std::move(text), cancellationToken);
    co_await OnAnyThread(write);
}

// Completing this wait takes the slot but ties it to no object; the caller must create the hold
// right afterwards, or the slot stays taken and later updates wait forever.
Task<> AcquireUpdateLockAsync(CancellationToken cancellationToken) {
    auto wait = UpdateSemaphore().WaitAsync(cancellationToken);
    co_await OnAnyThread(wait);
}

// Releases unconditionally, since the hold does not know whether the lock was acquired. A hold
// created without a completed acquire would add a second slot and let two updates overlap.
UpdateLockHold::~UpdateLockHold() { UpdateSemaphore().Release(); }

// Both loops stop where begin meets end, so text made only of white space gives an empty string.
std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::optional<bool> ParseBool(std::string_view text) {
    std::string value = Trim(text);
    // Lower-cases ASCII letters only, independent of the locale, so " TRUE " reads as true while
    // "yes" is none.
    for (char& c : value) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return std::nullopt;
}

std::string FormatBool(bool value) { return value ? "true" : "false"; }

Task<bool> ReadBoolAsync(std::shared_ptr<IAppSettings> settings, std::string key, bool defaultValue,
                         CancellationToken cancellationToken) {
    auto read = ReadAsync(std::move(settings), std::move(key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    // Unset text and unreadable text are told apart here but end in the same default.
    if (!text) co_return defaultValue;
    co_return ParseBool(*text).value_or(defaultValue);
}

Task<> WriteBoolAsync(std::shared_ptr<IAppSettings> settings, std::string key, bool value,
                      CancellationToken cancellationToken) {
    auto write = WriteAsync(std::move(settings), std::move(key), FormatBool(value), cancellationToken);
    co_await SettingText::OnAnyThread(write);
}

Task<bool> ToggleBoolAsync(std::shared_ptr<IAppSettings> settings, std::string key, bool defaultValue,
                           CancellationToken cancellationToken) {
    auto lock = AcquireUpdateLockAsync(cancellationToken);
    co_await SettingText::OnAnyThread(lock);
    // Held until the coroutine finishes, so the new value is stored before another toggle can
    // read; two toggles at once therefore cancel out instead of both storing the same value.
    const UpdateLockHold hold;
    // Settings and key are copied, not moved, because the write below needs them again. An unset
    // key with default true reads as true, so false is stored and returned.
    auto read2 = ReadBoolAsync(settings, key, defaultValue, cancellationToken);
    const bool value = !(co_await SettingText::OnAnyThread(read2));
    auto write2 = WriteBoolAsync(settings, key, value, cancellationToken);
    co_await SettingText::OnAnyThread(write2);
    co_return value;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) { return ParseInteger<std::int32_t>(text); }

std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseInteger<std::int64_t>(text); }

Task<std::int32_t> ReadInt32Async(std::shared_ptr<IAppSettings> settings, std::string key, std::int32_t defaultValue,
                                  std::function<bool(std::int32_t)> isValid, CancellationToken cancellationToken) {
    auto read3 = ReadAsync(std::move(settings), std::move(key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read3);
    if (!text) co_return defaultValue;
    const auto value = ParseInt32(*text);
    // An empty isValid is tested first, since calling an empty std::function throws.
    if (!value || (isValid && !isValid(*value))) co_return defaultValue;
    co_return *value;
}

Task<> WriteInt32Async(std::shared_ptr<IAppSettings> settings, std::string key, std::int32_t value,
                       CancellationToken cancellationToken) {
    auto write3 = WriteAsync(std::move(settings), std::move(key), std::to_string(value), cancellationToken);
    co_await SettingText::OnAnyThread(write3);
}

std::optional<std::vector<std::string>> ParseTextList(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    // An empty array is a valid, empty list, which callers can tell apart from none.
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<std::string> values;
    values.reserve(json.size());
    for (const auto& element : json) {
        // One element of another type rejects the whole list; no partial result is returned.
        if (!element.is_string()) return std::nullopt;
        values.push_back(element.get<std::string>());
    }
    return values;
}

std::string FormatTextList(const std::vector<std::string>& values) {
    // Writes compact JSON. The replace handler puts the Unicode replacement character in place of
    // invalid UTF-8, where the default handler would throw.
    return nlohmann::json(values).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<std::int32_t>> ParseInt32List(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<std::int32_t> values;
    values.reserve(json.size());
    for (const auto& element : json) {
        if (!element.is_number_integer()) return std::nullopt;
        const auto number = element.get<std::int64_t>();
        // Checked before narrowing, so 3000000000 rejects the list instead of turning into a
        // negative number.
        if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
        values.push_back(static_cast<std::int32_t>(number));
    }
    return values;
}

std::string FormatInt32List(const std::vector<std::int32_t>& values) { return nlohmann::json(values).dump(); }

}  // namespace Tavro::Core::SettingText

#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Tavro::Platform {

// The current culture (formatting) and UI culture (texts), settable at run time; "" is the
// invariant culture. They start from the system locale.
class Culture {
public:
    static std::string Current();
    static std::string CurrentUi();
    static void SetCurrent(const std::string& name);
    static void SetCurrentUi(const std::string& name);
    static std::string Invariant() { return std::string(); }
    // Two-letter language of a culture name ("cs-CZ" → "cs"; invariant → "").
    static std::string LanguageOf(const std::string& name);
    // A number with the culture's separators and the given decimals.
    static std::string FormatNumber(double value, int decimals, const std::string& culture);
    // The culture's decimal separator ("," for cs-CZ, "." for en-US and the invariant culture).
    static std::string DecimalSeparator(const std::string& culture);
    // UTF-8 text in upper case by the culture's rules ("čapek" → "ČAPEK"; "i" → "İ" in tr-TR).
    static std::string ToUpper(const std::string& text, const std::string& culture);
    // A moment in the device's local time zone with a standard one-letter pattern of the culture:
    // 'd' short date, 'D' long date, 't' short time, 'T' long time, 'g' short date and short time,
    // 'G' short date and long time. Any other letter is an argument error.
    static std::string FormatDateTime(std::chrono::system_clock::time_point at, char pattern, const std::string& culture);
    // The same for a moment in milliseconds, which reaches back to the year 1.
    static std::string FormatDateTime(std::chrono::sys_time<std::chrono::milliseconds> at, char pattern,
                                      const std::string& culture);
    // A moment in the ISO 8601 round-trip form with the local offset, written the same in every
    // culture ("2026-03-01T14:05:09.250+01:00").
    static std::string FormatRoundTrip(std::chrono::sys_time<std::chrono::milliseconds> at);
    // The moment of an ISO 8601 text with date, time and offset (or Z); none for any other text.
    static std::optional<std::chrono::sys_time<std::chrono::milliseconds>> ParseRoundTrip(const std::string& text);
    static std::string SystemCulture();
    static void ResetForTesting();
};

}  // namespace Tavro::Platform

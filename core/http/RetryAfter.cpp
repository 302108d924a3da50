/*
 * Turns a Retry-After value into a waiting time counted from a given moment. A value of digits
 * alone is a number of seconds; anything else is tried as one of three HTTP date layouts and the
 * difference to now is taken. The helpers pass failure along as an empty optional, so text that
 * fits no layout ends as nullopt, which differs from a zero wait.
 */
#include "core/http/RetryAfter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace Tavro::Core {

namespace {

using namespace std::chrono;

// Upper limit for both forms, so a distant date or a huge number cannot ask for more than a day.
constexpr auto LongestWait = hours(24);

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The conversion must use up the whole text, so "1x" is refused and not read as 1.
std::optional<int> Number(std::string_view text, std::size_t minDigits, std::size_t maxDigits) {
    if (text.size() < minDigits || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The match is exact and case-sensitive; "Jan" gives 1 and "Dec" gives 12.
std::optional<unsigned> Month(std::string_view name) {
    static constexpr std::array<std::string_view, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) return static_cast<unsigned>(i + 1);
    }
    return std::nullopt;
}

// "hh:mm:ss"
std::optional<seconds> TimeOfDay(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto h = Number(text.substr(0, 2), 2, 2);
    const auto m = Number(text.substr(3, 2), 2, 2);
    const auto s = Number(text.substr(6, 2), 2, 2);
    // Second 60 is let through for leap seconds; 23:59:60 then becomes midnight of the next day.
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
    return hours(*h) + minutes(*m) + seconds(*s);
}

std::optional<system_clock::time_point> Instant(int year, std::optional<unsigned> month, int day,
                                                std::optional<seconds> time) {
    // Month and time may arrive empty from their parsers, so callers can pass those results on
    // unchecked.
    if (!month || !time) return std::nullopt;
    const year_month_day date{std::chrono::year(year), std::chrono::month(*month),
                              std::chrono::day(static_cast<unsigned>(day))};
    // Refuses days the calendar does not have, such as 30 February.
    if (!date.ok()) return std::nullopt;
    return sys_days(date) + *time;
}

// Runs of spaces count as one separator, which the layout with a padded day ("Nov  6") needs. The
// words are views into the given text and must not outlive it.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const auto end = std::min(text.find(' '), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

// The number of words and the shape of the first one choose the layout. The weekday's name is not
// compared with the date.
std::optional<system_clock::time_point> HttpDate(std::string_view text) {
    const auto words = Words(text);
    if (words.size() == 6 && words[0].size() == 4 && words[0].back() == ',' && words[5] == "GMT") {
        // Sun, 06 Nov 1994 08:49:37 GMT
        const auto day = Number(words[1], 2, 2);
        const auto year = Number(words[3], 4, 4);
        if (!day || !year) return std::nullopt;
        return Instant(*year, Month(words[2]), *day, TimeOfDay(words[4]));
    }
    if (words.size() == 4 && words[0].size() > 4 && words[0].back() == ',' && words[3] == "GMT") {
        // Sunday, 06-Nov-94 08:49:37 GMT
        const auto date = words[1];
        if (date.size() != 9 || date[2] != '-' || date[6] != '-') return std::nullopt;
        const auto day = Number(date.substr(0, 2), 2, 2);
        const auto shortYear = Number(date.substr(7, 2), 2, 2);
        if (!day || !shortYear) return std::nullopt;
        // Two-digit years below 70 belong to the 2000s: 69 gives 2069, 70 gives 1970 and 94 gives
        // 1994.
        const int year = *shortYear < 70 ? 2000 + *shortYear : 1900 + *shortYear;
        return Instant(year, Month(date.substr(3, 3)), *day, TimeOfDay(words[2]));
    }
    if (words.size() == 5 && words[0].size() == 3) {
        // Sun Nov  6 08:49:37 1994
        const auto day = Number(words[2], 1, 2);
        // This layout has the year last and names no time zone; the time is taken as UTC like the
        // others.
        const auto year = Number(words[4], 4, 4);
        if (!day || !year) return std::nullopt;
        return Instant(*year, Month(words[1]), *day, TimeOfDay(words[3]));
    }
    return std::nullopt;
}

}  // namespace

std::optional<milliseconds> ParseRetryAfter(std::string_view value, system_clock::time_point now) {
    const std::string_view text = Trim(value);
    if (text.empty()) return std::nullopt;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Ten or more digits skip the conversion, so its range cannot be exceeded.
        if (text.size() > 9) return LongestWait;
        // "120" gives 120000 ms; "100000" is above the 86400 seconds of a day and gives the limit.
        return std::min<milliseconds>(seconds(std::stoll(std::string(text))), LongestWait);
    }
    const auto at = HttpDate(text);
    if (!at) return std::nullopt;
    // A moment that has already passed means no wait, never a negative one.
    if (*at <= now) return milliseconds::zero();
    return std::min<milliseconds>(duration_cast<milliseconds>(*at - now), LongestWait);
}

}  // namespace Tavro::Core

/*
 * Turns an account answer into a session object. FromUserData first decides whether the account is
 * active, and only then looks for an end: in the date text, which ParsePragueTime converts from
 * local time to UTC, or else in the number of days left.
 */
#include "sources/webshare/WebshareSession.h"

#include <charconv>

namespace Tavro::Sources::Webshare {

using namespace std::chrono;

namespace {

bool ReadNumber(std::string_view text, std::size_t at, std::size_t length, int& out) {
    if (at + length > text.size()) return false;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + length, out);
    // A match that stops early is refused too: "1x" yields 1 but leaves a character unread.
    return error == std::errc() && end == begin + length;
}

// 01:00 UTC on the last Sunday of the month: when EU summer time starts (March) and ends (October).
sys_seconds LastSundayOneUtc(int year, unsigned month) {
    const year_month_weekday_last lastSunday{std::chrono::year{year} / month / Sunday[last]};
    return sys_days{lastSunday} + hours{1};
}

}  // namespace

WebshareSession::WebshareSession(std::string userName, bool isActive, std::optional<system_clock::time_point> expiresAt)
    : m_userName(std::move(userName)), m_isActive(isActive), m_expiresAt(expiresAt) {}

std::optional<system_clock::time_point> WebshareSession::ParsePragueTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    if (!ReadNumber(text, 0, 4, y) || !ReadNumber(text, 5, 2, mo) || !ReadNumber(text, 8, 2, d) ||
        !ReadNumber(text, 11, 2, h) || !ReadNumber(text, 14, 2, mi) || !ReadNumber(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    // Reads the local digits as if they were UTC; the offset is taken off once the season is
    // known.
    const sys_seconds asUtc = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
    // Central European Time is UTC+1, summer time UTC+2; an hour that occurs twice counts as summer.
    const sys_seconds asSummer = asUtc - hours{2};
    // On 27 October 2024, 02:30 gives 00:30 here and is still summer; 03:00 gives 01:00, so winter
    // time applies and the result is 02:00 UTC.
    const bool summer = asSummer >= LastSundayOneUtc(y, 3) && asSummer < LastSundayOneUtc(y, 10);
    return summer ? asSummer : asUtc - hours{1};
}

WebshareSession WebshareSession::FromUserData(const UserDataResponse& data, std::string fallbackUserName,
                                              system_clock::time_point now) {
    // An explicit Vip value wins, even false with days left; the days decide only when it is
    // missing.
    const bool active = data.Vip.value_or(data.VipDays > 0);
    std::optional<system_clock::time_point> expires;
    if (active) {
        expires = ParsePragueTime(data.VipUntil);
        // With no readable date, 30 days left means now plus 30 times 24 hours; with neither, an
        // active session has no end.
        if (!expires && data.VipDays > 0) expires = now + days{data.VipDays};
    }
    return WebshareSession(data.UserName.empty() ? std::move(fallbackUserName) : data.UserName, active, expires);
}

}  // namespace Tavro::Sources::Webshare

/*
 * Keeps two process-wide culture names behind one mutex and formats numbers, text and moments
 * through Qt's locales. The formatting methods do not read the stored names: a caller passes a
 * culture in, and it becomes a locale just for that call. Moments travel as milliseconds since the
 * epoch and turn into local time only when written. The round-trip pair uses no culture, so its
 * text can be stored and read back under another one.
 */
#include "platform/os/Culture.h"

#include <QDateTime>
#include <QLocale>

#include <mutex>
#include <optional>

#include "core/Errors.h"

namespace Tavro::Platform {

namespace {
std::mutex g_mutex;
// No value means the system locale is followed; an empty string is a real choice, the invariant
// culture. That is why these are optionals and not plain strings.
std::optional<std::string> g_current, g_ui;

QLocale LocaleOf(const std::string& name) {
    // The empty name has to be caught here, as it stands for the invariant culture, which maps to
    // Qt's C locale.
    if (name.empty()) return QLocale::c();
    return QLocale(QString::fromStdString(name));
}
}  // namespace

std::string Culture::SystemCulture() {
    QLocale system = QLocale::system();
    // A system locale of C is reported as the invariant culture's empty name, so it takes the same
    // path through LocaleOf.
    if (system.language() == QLocale::C) return std::string();
    return system.bcp47Name().toStdString();
}

std::string Culture::Current() {
    std::lock_guard lock(g_mutex);
    // SystemCulture runs under the lock, so it must not take g_mutex itself. Its answer is not
    // stored, so it is asked for again on each call until a culture is set.
    return g_current ? *g_current : SystemCulture();
}

std::string Culture::CurrentUi() {
    std::lock_guard lock(g_mutex);
    return g_ui ? *g_ui : SystemCulture();
}

void Culture::SetCurrent(const std::string& name) {
    std::lock_guard lock(g_mutex);
    g_current = name;
}

void Culture::SetCurrentUi(const std::string& name) {
    std::lock_guard lock(g_mutex);
    g_ui = name;
}

std::string Culture::LanguageOf(const std::string& name) {
    // Both separators are accepted and the first one cuts: "zh-Hant-TW" gives "zh" and "pt_BR"
    // gives "pt". A name without a separator comes back whole.
    const auto dash = name.find_first_of("-_");
    return dash == std::string::npos ? name : name.substr(0, dash);
}

std::string Culture::FormatNumber(double value, int decimals, const std::string& culture) {
    QLocale locale = LocaleOf(culture);
    // Without this option Qt would group the thousands. With it, 1234.5 with two decimals becomes
    // "1234,50" in cs-CZ.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals).toStdString();
}

std::string Culture::DecimalSeparator(const std::string& culture) {
    return LocaleOf(culture).decimalPoint().toStdString();
}

std::string Culture::ToUpper(const std::string& text, const std::string& culture) {
    return LocaleOf(culture).toUpper(QString::fromStdString(text)).toStdString();
}

std::string Culture::FormatDateTime(std::chrono::system_clock::time_point at, char pattern, const std::string& culture) {
    // The cast picks the millisecond overload and drops any finer fraction.
    return FormatDateTime(std::chrono::time_point_cast<std::chrono::milliseconds>(at), pattern, culture);
}

std::string Culture::FormatDateTime(std::chrono::sys_time<std::chrono::milliseconds> at, char pattern,
                                    const std::string& culture) {
    const auto millis = at.time_since_epoch().count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    const QLocale locale = LocaleOf(culture);
    // The invariant culture writes month/day/year and a 24-hour clock.
    const bool invariant = culture.empty();
    const QString shortDate = invariant ? QStringLiteral("MM/dd/yyyy") : locale.dateFormat(QLocale::ShortFormat);
    const QString longDate = invariant ? QStringLiteral("dddd, dd MMMM yyyy") : locale.dateFormat(QLocale::LongFormat);
    const QString shortTime = invariant ? QStringLiteral("HH:mm") : locale.timeFormat(QLocale::ShortFormat);
    const QString longTime = invariant ? QStringLiteral("HH:mm:ss") : locale.timeFormat(QLocale::LongFormat);
    QString format;
    // The combined patterns join the culture's own parts with one space; for the invariant culture
    // 'g' gives text such as "03/01/2026 14:05".
    switch (pattern) {
        case 'd': format = shortDate; break;
        case 'D': format = longDate; break;
        case 't': format = shortTime; break;
        case 'T': format = longTime; break;
        case 'g': format = shortDate + QLatin1Char(' ') + shortTime; break;
        case 'G': format = shortDate + QLatin1Char(' ') + longTime; break;
        default: throw Core::ArgumentException("Unknown date and time pattern.", "pattern");
    }
    // Formatting through the locale, not through QDateTime, puts day and month names in the
    // culture's language.
    return locale.toString(local, format).toStdString();
}

std::string Culture::FormatRoundTrip(std::chrono::sys_time<std::chrono::milliseconds> at) {
    const auto millis = at.time_since_epoch().count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    // Qt writes no offset for a plain local time, so the same moment is rebuilt with a fixed one.
    // The offset is the one valid at that moment, so summer and winter dates each get their own.
    const QDateTime withOffset = QDateTime::fromMSecsSinceEpoch(millis, Qt::OffsetFromUTC, local.offsetFromUtc());
    std::string text = withOffset.toString(Qt::ISODateWithMs).toStdString();
    // The offset is always written as digits, also for UTC.
    if (!text.empty() && text.back() == 'Z') text.replace(text.size() - 1, 1, "+00:00");
    return text;
}

std::optional<std::chrono::sys_time<std::chrono::milliseconds>> Culture::ParseRoundTrip(const std::string& text) {
    const QString q = QString::fromStdString(text).trimmed();
    // Only a full date-time with its offset names one moment.
    const bool hasTime = q.size() > 10 && q[10] == QLatin1Char('T');
    // An offset such as "+01:00" fills the last six characters, so its sign is at size - 6: index
    // 19 of the 25 in "2026-03-01T14:05:09+01:00". An offset without the colon fails this test.
    // Text with no offset must be refused because Qt would read it as local time, making the
    // result depend on the device's zone.
    const bool hasOffset = q.endsWith(QLatin1Char('Z')) || (q.size() > 6 && (q[q.size() - 6] == QLatin1Char('+') ||
                                                                             q[q.size() - 6] == QLatin1Char('-')));
    if (!hasTime || !hasOffset) return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(q, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(parsed.toMSecsSinceEpoch()));
}

void Culture::ResetForTesting() {
    std::lock_guard lock(g_mutex);
    g_current.reset();
    g_ui.reset();
}

}  // namespace Tavro::Platform

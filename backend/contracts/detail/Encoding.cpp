/*
 * Converts between bytes, text and time points for the wire records: base64url, hex,
 * percent-encoding, UTF-8 code point counts and ISO 8601 date-times. The functions keep no state
 * and share only small character helpers. Decoding and parsing report bad input as an empty
 * optional instead of throwing, which leaves the reaction to the caller;
 * PairingSessionAnswer::Parse, for one, turns it into a JsonFormatException.
 */
#include "backend/contracts/detail/Encoding.h"

#include <cstdio>

namespace Tavro::BackendServices::Contracts::detail {

namespace {

constexpr char UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int UrlValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at `at`.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    // Because a range past the end gives none, ParseDateTime can ask for fixed positions without
    // measuring the text first.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string Base64UrlEncode(const std::uint8_t* data, std::size_t size) {
    std::string text;
    // This is the exact length without padding: 1 byte gives 2 characters, 2 give 3, 3 give 4 and
    // 4 give 6.
    text.reserve((size * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned value = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        text += UrlAlphabet[(value >> 18) & 63];
        text += UrlAlphabet[(value >> 12) & 63];
        text += UrlAlphabet[(value >> 6) & 63];
        text += UrlAlphabet[value & 63];
    }
    // One leftover byte fills two characters, the second padded with four zero bits: 0xFF becomes
    // "_w". Two leftover bytes fill three characters with two zero bits at the end. No '=' is
    // written.
    if (size - i == 1) {
        const unsigned value = unsigned(data[i]) << 16;
        text += UrlAlphabet[(value >> 18) & 63];
        text += UrlAlphabet[(value >> 12) & 63];
    } else if (size - i == 2) {
        const unsigned value = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8);
        text += UrlAlphabet[(value >> 18) & 63];
        text += UrlAlphabet[(value >> 12) & 63];
        text += UrlAlphabet[(value >> 6) & 63];
    }
    return text;
}

std::string Base64UrlEncode(const std::vector<std::uint8_t>& bytes) { return Base64UrlEncode(bytes.data(), bytes.size()); }

std::optional<std::vector<std::uint8_t>> Base64UrlDecode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A single leftover character carries only 6 bits, too few for a byte, so no encoder produces
    // this length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const int digit = UrlValue(c);
        if (digit < 0) return std::nullopt;
        // Older bits are left to shift out at the top, which is well defined for unsigned; at most
        // the low 12 bits are still needed.
        value = (value << 6) | unsigned(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((value >> bits) & 0xFF));
        }
    }
    // The unused low bits of the last character must be zero (one text per byte sequence).
    if (bits > 0 && (value & ((1u << bits) - 1)) != 0) return std::nullopt;
    return bytes;
}

std::string HexEncode(const std::uint8_t* data, std::size_t size) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += Digits[data[i] >> 4];
        text += Digits[data[i] & 15];
    }
    return text;
}

// The length counts characters, not bytes, so a 32-byte digest needs 64. Upper case is accepted
// too, although HexEncode writes lower case.
bool IsHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!IsDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F')) return false;
    }
    return true;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Without the cast, a signed char above 0x7F would give a negative index into Digits. Each
        // byte is escaped on its own, so "é" in UTF-8 becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            out += c;
        } else {
            out += '%';
            out += Digits[byte >> 4];
            out += Digits[byte & 15];
        }
    }
    return out;
}

std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx; counting all others counts each
        // character once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::size_t CodePointPrefixBytes(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // This is the first byte of the character after the wanted prefix, so a cut here never
            // splits one: "aéb" with count 2 gives 3. A shorter text falls through to its full
            // size.
            if (seen == count) return i;
            ++seen;
        }
    }
    return text.size();
}

std::optional<std::chrono::system_clock::time_point> ParseDateTime(std::string_view text) {
    using namespace std::chrono;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // These indexes are in range because the seconds were read from positions 17 and 18.
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    std::size_t at = 19;
    nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t first = at;
        std::int64_t value = 0;
        std::int64_t scale = 1'000'000'000;
        while (at < text.size() && IsDigit(text[at])) {
            // Each digit adds its share of a second in nanoseconds: ".25" gives 200,000,000 +
            // 50,000,000. Digits after the ninth are consumed but dropped.
            if (scale > 1) {
                scale /= 10;
                value += (text[at] - '0') * scale;
            }
            ++at;
        }
        if (at == first) return std::nullopt;
        fraction = nanoseconds(value);
    }
    if (at >= text.size()) return std::nullopt;
    minutes offset{0};
    if (text[at] == 'Z' || text[at] == 'z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        const auto offsetHours = Digits(text, at + 1, 2), offsetMinutes = Digits(text, at + 4, 2);
        // The offset needs its colon: "+01:30" passes and "+0130" does not.
        if (!offsetHours || !offsetMinutes || at + 3 >= text.size() || text[at + 3] != ':' || *offsetHours > 23 ||
            *offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = hours(*offsetHours) + minutes(*offsetMinutes);
        if (text[at] == '-') offset = -offset;
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    // ok() refuses dates such as 30 February. Second 60 is let through for leap seconds and lands
    // on the start of the next minute.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    const auto local = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) + fraction;
    // Local time is ahead of UTC by the offset, hence the subtraction: 10:00+02:00 becomes 08:00
    // UTC.
    return time_point_cast<system_clock::duration>(local - offset);
}

std::string FormatDateTime(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    // floor rounds down before 1970 as well, so the time of day below is never negative.
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss<nanoseconds> time{duration_cast<nanoseconds>(instant - day)};
    char text[48];
    // The fraction is written in seven digits of 100 ns, so a quarter second prints as .2500000
    // and finer parts are cut. ParseDateTime can read the result back.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%07lld+00:00", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()),
                  static_cast<long long>(time.subseconds().count() / 100));
    return text;
}

}  // namespace Tavro::BackendServices::Contracts::detail

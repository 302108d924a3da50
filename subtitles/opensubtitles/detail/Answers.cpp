/*
 * Turns the JSON bodies of the service's answers into the provider's own structs, reads times out
 * of tokens and text, and orders search results. Bodies are parsed without exceptions and read
 * through small tolerant field readers, so a missing or oddly typed field becomes an empty, absent
 * or default value. The log-in, search and download parsers yield none when the part they cannot
 * do without is absent, whereas the failure parser hands back whatever it could read. Text meant
 * for display or messages passes through one cleaning function. The functions share no state;
 * ranking is a separate step that callers run on the parsed list.
 */
#include "subtitles/opensubtitles/detail/Answers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

namespace Tavro::Subtitles::OpenSubtitles::detail {
namespace {

using Json = nlohmann::json;

// The false argument turns off the library's exceptions: malformed text comes back as a discarded
// value, which becomes none here.
std::optional<Json> ParseJson(const std::string& body) {
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// JSON null counts as missing, and so does any field of a non-object, so callers can chain lookups
// without checking types first. The pointer refers into the given object and is valid only while
// that object lives unchanged.
const Json* Member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Integers are accepted too, so an id sent as 123 or as "123" reads the same. Other types give an
// empty string, which callers treat as absent.
std::string Text(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (value == nullptr) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    return {};
}

std::optional<std::int64_t> Integer(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    // Fractions are cut toward zero (12.9 gives 12). The range test comes first because converting
    // an out-of-range double to an integer is undefined.
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (number >= static_cast<double>(std::numeric_limits<std::int64_t>::min()) &&
            number <= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    if (value->is_string()) {
        const std::string text = value->get<std::string>();
        // At most 18 characters means at most 18 digits, which always fit 64 bits, so std::stoll
        // below cannot throw for range. The price is that a 19-digit number is refused even if it
        // would fit.
        if (text.empty() || text.size() > 18) return std::nullopt;
        std::size_t start = text[0] == '-' ? 1 : 0;
        // A lone "-" has no digits, and std::stoll would throw on it.
        if (start == text.size()) return std::nullopt;
        for (std::size_t i = start; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        }
        return std::stoll(text);
    }
    return std::nullopt;
}

std::optional<double> Number(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    return std::nullopt;
}

// A missing field is false. Strings count as true only when exactly "true" or "1", with case
// mattering.
bool Flag(const Json& object, const char* name) {
    const Json* value = Member(object, name);
    if (value == nullptr) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
    if (value->is_string()) return value->get<std::string>() == "true" || value->get<std::string>() == "1";
    return false;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Accepts both the URL and the standard alphabet, with or without padding; decoding stops at the
// first '=', and any other character gives none.
std::optional<std::string> Base64UrlDecode(const std::string& text) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '-' || c == '+') value = 62;
        else if (c == '_' || c == '/') value = 63;
        else if (c == '=') break;
        else return std::nullopt;
        // Each character adds six bits, and a byte is taken from the top as soon as eight are
        // waiting. "TWE" (19, 22, 4): after 'W' twelve bits are held, giving 'M' with four left;
        // after 'E' ten are held, giving 'a' with two left, which are dropped. Old bits shift out
        // of the unsigned buffer harmlessly, since the mask reads only the newest ones.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// One subtitle entry of a search answer; none when it has no usable file.
std::optional<OpenSubtitlesSubtitle> ReadEntry(const Json& entry) {
    const Json* attributes = Member(entry, "attributes");
    if (attributes == nullptr || !attributes->is_object()) return std::nullopt;
    const Json* files = Member(*attributes, "files");
    if (files == nullptr || !files->is_array()) return std::nullopt;

    // The first part of a multi-part subtitle (lowest cd_number) stands for the entry.
    const Json* chosen = nullptr;
    std::int64_t chosenPart = std::numeric_limits<std::int64_t>::max();
    for (const auto& file : *files) {
        const auto id = Integer(file, "file_id");
        // A file without a positive id is passed over, so a later part can still stand for the
        // entry.
        if (!id || *id <= 0) continue;
        const std::int64_t part = Integer(file, "cd_number").value_or(1);
        // The null test lets the first usable file in whatever its part number. The strict
        // comparison keeps the earlier file on a tie, and a file without cd_number counts as part
        // 1.
        if (chosen == nullptr || part < chosenPart) {
            chosen = &file;
            chosenPart = part;
        }
    }
    if (chosen == nullptr) return std::nullopt;

    OpenSubtitlesSubtitle subtitle;
    // Holds a value, because only files whose file_id was read successfully can be chosen.
    subtitle.FileId = *Integer(*chosen, "file_id");
    subtitle.FileName = CleanMessage(Text(*chosen, "file_name"));
    subtitle.SubtitleId = Text(*attributes, "subtitle_id");
    if (subtitle.SubtitleId.empty()) subtitle.SubtitleId = Text(entry, "id");
    subtitle.Language = CleanMessage(Text(*attributes, "language"));
    subtitle.HashMatch = Flag(*attributes, "moviehash_match");
    subtitle.FromTrusted = Flag(*attributes, "from_trusted");
    subtitle.HearingImpaired = Flag(*attributes, "hearing_impaired");
    subtitle.AiTranslated = Flag(*attributes, "ai_translated");
    subtitle.MachineTranslated = Flag(*attributes, "machine_translated");
    subtitle.DownloadCount = std::max<std::int64_t>(0, Integer(*attributes, "download_count").value_or(0));
    subtitle.Fps = Number(*attributes, "fps");

    // The name falls back from release to file name, then the feature's movie name, then its
    // title, and last to the file id, so it is never empty.
    subtitle.DisplayName = CleanMessage(Text(*attributes, "release"));
    if (subtitle.DisplayName.empty()) subtitle.DisplayName = subtitle.FileName;
    if (subtitle.DisplayName.empty()) {
        if (const Json* feature = Member(*attributes, "feature_details")) {
            subtitle.DisplayName = CleanMessage(Text(*feature, "movie_name"));
            if (subtitle.DisplayName.empty()) subtitle.DisplayName = CleanMessage(Text(*feature, "title"));
        }
    }
    if (subtitle.DisplayName.empty()) subtitle.DisplayName = "Subtitle " + std::to_string(subtitle.FileId);
    return subtitle;
}

}  // namespace

// Each run of control characters becomes at most one space ("a\r\nb" gives "a b"), which keeps the
// result on one line. Ordinary double spaces stay, bytes from 0x80 up pass unchanged, and the ends
// are trimmed after the cut, so a space left at the cut goes too.
std::string CleanMessage(const std::string& text) {
    std::string clean;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            if (!clean.empty() && clean.back() != ' ') clean.push_back(' ');
            continue;
        }
        clean.push_back(c);
    }
    constexpr std::size_t limit = 300;
    if (clean.size() > limit) {
        // The limit counts bytes. If a three-byte character starts at byte 299, byte 300 is a
        // continuation byte, so the cut moves back to 299 and the whole character is dropped.
        std::size_t cut = limit;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    while (!clean.empty() && clean.front() == ' ') clean.erase(clean.begin());
    return clean;
}

// Only the token is required; BaseHost is empty when the answer names no host, and is lower-cased
// so that it can be compared directly.
std::optional<LoginAnswer> ParseLogin(const std::string& body) {
    const auto json = ParseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    LoginAnswer answer;
    answer.Token = Text(*json, "token");
    if (answer.Token.empty()) return std::nullopt;
    answer.BaseHost = Lower(Text(*json, "base_url"));
    return answer;
}

// None means the body was not a search answer; an empty list means it was one without usable
// entries. A bad entry is skipped and does not fail the rest.
std::optional<std::vector<OpenSubtitlesSubtitle>> ParseSearch(const std::string& body) {
    const auto json = ParseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    const Json* data = Member(*json, "data");
    if (data == nullptr || !data->is_array()) return std::nullopt;
    std::vector<OpenSubtitlesSubtitle> subtitles;
    std::set<std::int64_t> seen;
    for (const auto& entry : *data) {
        auto subtitle = ReadEntry(entry);
        // Entries sharing a file id are reduced to the first one, in the order the service sent
        // them.
        if (subtitle && seen.insert(subtitle->FileId).second) subtitles.push_back(std::move(*subtitle));
    }
    return subtitles;
}

std::optional<DownloadAnswer> ParseDownload(const std::string& body) {
    const auto json = ParseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    DownloadAnswer answer;
    answer.Link = Text(*json, "link");
    if (answer.Link.empty()) return std::nullopt;
    answer.Remaining = Integer(*json, "remaining");
    return answer;
}

ServiceFailure ParseFailure(const std::string& body) {
    ServiceFailure failure;
    const auto json = ParseJson(body);
    if (!json || !json->is_object()) return failure;
    failure.Message = CleanMessage(Text(*json, "message"));
    // The errors list is consulted only when message is blank. Its strings are joined with "; "
    // and then cleaned as a whole, so the length limit covers the joined text.
    if (failure.Message.empty()) {
        if (const Json* errors = Member(*json, "errors"); errors != nullptr && errors->is_array()) {
            for (const auto& error : *errors) {
                if (!error.is_string()) continue;
                if (!failure.Message.empty()) failure.Message += "; ";
                failure.Message += error.get<std::string>();
            }
            failure.Message = CleanMessage(failure.Message);
        }
    }
    failure.Remaining = Integer(*json, "remaining");
    failure.ResetText = CleanMessage(Text(*json, "reset_time"));
    failure.ResetAt = ParseUtcTime(Text(*json, "reset_time_utc"));
    return failure;
}

// Takes the payload between the first two dots, decodes it and reads "exp" as seconds since the
// Unix epoch. A token of any other shape, or an exp that is not positive, gives none.
std::optional<std::chrono::system_clock::time_point> TokenExpiry(const std::string& token) {
    const auto first = token.find('.');
    if (first == std::string::npos) return std::nullopt;
    const auto second = token.find('.', first + 1);
    if (second == std::string::npos) return std::nullopt;
    const auto payload = Base64UrlDecode(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    const auto json = ParseJson(*payload);
    if (!json) return std::nullopt;
    const auto exp = Integer(*json, "exp");
    if (!exp || *exp <= 0) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::seconds(*exp));
}

std::optional<std::chrono::system_clock::time_point> ParseUtcTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // %n stores how many characters were consumed but is not counted in the return value, hence
    // six and not seven.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6) {
        return std::nullopt;
    }
    std::string rest = text.substr(static_cast<std::size_t>(used));
    // Fractions of a second are dropped: ".123Z" leaves "Z".
    if (!rest.empty() && rest[0] == '.') {
        std::size_t digits = 1;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
        rest = rest.substr(digits);
    }
    // Text without a zone is taken as UTC; any other offset is refused, not converted.
    if (rest != "Z" && rest != "+00:00" && rest != "") return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // date.ok() rejects days such as 30 February. Second 60 is let through for leap seconds and
    // rolls into the next minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

void RankSubtitles(std::vector<OpenSubtitlesSubtitle>& subtitles, const std::vector<std::string>& wantedLanguages) {
    // The rank is the position in the wanted list, or the list's size when absent: with "en", "de"
    // wanted, "EN" ranks 0 and "fr" ranks 2. Only the subtitle's code is lower-cased, so the
    // wanted codes must already be in lower case. With an empty list all rank equal.
    const auto languageRank = [&](const OpenSubtitlesSubtitle& subtitle) {
        const std::string code = Lower(subtitle.Language);
        const auto it = std::find(wantedLanguages.begin(), wantedLanguages.end(), code);
        return static_cast<std::size_t>(it - wantedLanguages.begin());
    };
    const auto translationRank = [](const OpenSubtitlesSubtitle& subtitle) {
        return subtitle.MachineTranslated ? 2 : subtitle.AiTranslated ? 1 : 0;
    };
    // Each criterion decides only when all earlier ones are equal, so a hash match in an unwanted
    // language still precedes a wanted language without one. The stable sort leaves full ties in
    // their incoming order.
    std::stable_sort(subtitles.begin(), subtitles.end(), [&](const auto& a, const auto& b) {
        if (a.HashMatch != b.HashMatch) return a.HashMatch;
        const auto la = languageRank(a), lb = languageRank(b);
        if (la != lb) return la < lb;
        if (a.FromTrusted != b.FromTrusted) return a.FromTrusted;
        const int ta = translationRank(a), tb = translationRank(b);
        if (ta != tb) return ta < tb;
        return a.DownloadCount > b.DownloadCount;
    });
}

}  // namespace Tavro::Subtitles::OpenSubtitles::detail

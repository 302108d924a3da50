/*
 * Turns a search request into sorted name and value fields, and those into a query string.
 * BuildSearchFields picks one criterion from the ids and the title, adds season, episode, file
 * hash and languages, and gives up when nothing searchable is left. EncodeQuery keeps the order it
 * receives, so the canonical order rests on the sort at the end of BuildSearchFields. Requests
 * that differ only in ASCII case, outer blanks or language order end in the same query.
 */
#include "subtitles/opensubtitles/detail/SearchQuery.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace Tavro::Subtitles::OpenSubtitles::detail {
namespace {

// In bytes, counted after trimming; applies to the title only.
constexpr std::size_t MaxQueryLength = 200;

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    // Blank text must leave here: substr throws when asked to start at npos.
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string AsciiLower(std::string text) {
    // The inner cast matters: where char is signed, bytes above 127 are negative, and tolower is
    // undefined for those.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool AllDigits(const std::string& text) {
    // all_of is true for an empty range, hence the separate check.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Letters, then optionally '-' and letters: "en", "pt-br", "zh-tw", "az-zb".
bool IsLanguageCode(const std::string& code) {
    const auto dash = code.find('-');
    // Without a dash the length is npos, so the whole code becomes the first part.
    const std::string first = code.substr(0, dash);
    const std::string second = dash == std::string::npos ? std::string() : code.substr(dash + 1);
    const auto letters = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](unsigned char c) { return c >= 'a' && c <= 'z'; });
    };
    if (first.size() < 2 || first.size() > 3 || !letters(first)) return false;
    if (dash == std::string::npos) return true;
    // The size check rejects "pt-", whose empty second part would pass as letters. In "zh-tw-x"
    // the second part is "tw-x", which fails on its dash.
    return second.size() >= 2 && second.size() <= 4 && letters(second);
}

bool IsHexHash(const std::string& text) {
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

std::vector<std::string> NormalizeLanguages(const std::vector<std::string>& languages) {
    std::vector<std::string> codes;
    for (const auto& language : languages) {
        std::string code = AsciiLower(Trim(language));
        std::replace(code.begin(), code.end(), '_', '-');
        if (code == "pt") code = "pt-br";
        if (code == "zh") code = "zh-cn";
        if (!IsLanguageCode(code)) continue;
        // First appearance wins and order is kept: "PT", "en", "pt_BR" gives "pt-br", "en".
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    return codes;
}

std::optional<std::string> PlainNumber(const std::string& id) {
    const std::string text = Trim(id);
    if (!AllDigits(text)) return std::nullopt;
    const auto first = text.find_first_not_of('0');
    // Only zeros: not a usable id.
    if (first == std::string::npos) return std::nullopt;
    std::string digits = text.substr(first);
    // Counted without leading zeros; 18 digits still fit a signed 64-bit integer.
    if (digits.size() > 18) return std::nullopt;  // beyond any id the service keeps
    return digits;
}

std::optional<std::string> ImdbNumber(const std::string& id) {
    std::string text = AsciiLower(Trim(id));
    if (text.rfind("tt", 0) == 0) text = text.substr(2);
    return PlainNumber(text);
}

std::optional<std::vector<Core::FormField>> BuildSearchFields(const Core::SubtitleSearchRequest& request) {
    std::vector<Core::FormField> fields;
    const bool episode = request.Season.has_value() || request.Episode.has_value();

    // An unreadable id counts as absent, so the choice below falls through to the next source:
    // "abc" as primary id leads to the secondary id, then to the title.
    const auto imdb = request.PrimaryId ? ImdbNumber(*request.PrimaryId) : std::nullopt;
    const auto tmdb = request.SecondaryId ? PlainNumber(*request.SecondaryId) : std::nullopt;
    bool criterion = false;
    if (imdb) {
        fields.emplace_back(episode ? "parent_imdb_id" : "imdb_id", *imdb);
        criterion = true;
    } else if (tmdb) {
        fields.emplace_back(episode ? "parent_tmdb_id" : "tmdb_id", *tmdb);
        criterion = true;
    } else if (request.Title) {
        std::string query = AsciiLower(Trim(*request.Title));
        if (query.size() > MaxQueryLength) query.resize(MaxQueryLength);
        if (!query.empty()) {
            fields.emplace_back("query", query);
            criterion = true;
            if (!episode && request.Year && *request.Year >= 1870 && *request.Year <= 2200) {
                fields.emplace_back("year", std::to_string(*request.Year));
            }
        }
    }
    // Zero is a valid season or episode number. Neither number sets the criterion, so a request
    // with nothing else yields none.
    if (request.Season && *request.Season >= 0) fields.emplace_back("season_number", std::to_string(*request.Season));
    if (request.Episode && *request.Episode >= 0) fields.emplace_back("episode_number", std::to_string(*request.Episode));

    // A malformed hash is left out without failing the search; a good one is enough to search by
    // alone.
    if (request.FileHash && IsHexHash(Trim(*request.FileHash))) {
        fields.emplace_back("moviehash", AsciiLower(Trim(*request.FileHash)));
        criterion = true;
    }
    if (!criterion) return std::nullopt;

    std::vector<std::string> languages = NormalizeLanguages(request.Languages);
    std::sort(languages.begin(), languages.end());
    if (!languages.empty()) {
        std::string joined;
        for (const auto& code : languages) joined += (joined.empty() ? "" : ",") + code;
        fields.emplace_back("languages", joined);
    }

    // No name is added twice, so the unstable sort still gives one fixed order.
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return fields;
}

std::string EncodeQuery(const std::vector<Core::FormField>& fields) {
    std::string query;
    for (const auto& [name, value] : fields) {
        std::string encoded = Core::FormUrlEncoding::Encode(value);
        if (name == "languages") {
            // Language codes hold only letters and dashes, so each encoded comma is a separator:
            // "cs%2Cen" becomes "cs,en".
            for (std::size_t at = encoded.find("%2C"); at != std::string::npos; at = encoded.find("%2C", at + 1)) {
                encoded.replace(at, 3, ",");
            }
        }
        if (!query.empty()) query += '&';
        query += Core::FormUrlEncoding::Encode(name) + "=" + encoded;
    }
    return query;
}

}  // namespace Tavro::Subtitles::OpenSubtitles::detail

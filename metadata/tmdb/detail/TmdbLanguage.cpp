/*
 * Turns a catalogue language into the language fields of an API request and checks content codes.
 * ToRequestLanguage starts from English defaults, splits the text at its separators and replaces
 * the defaults only once the first part proves usable, so malformed text is not an error there.
 * NormalizeContentCode is strict instead and throws on it.
 */
#include "metadata/tmdb/detail/TmdbLanguage.h"

#include <string_view>
#include <vector>

#include "core/Errors.h"

namespace Tavro::Metadata::Tmdb::detail {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool AllLetters(std::string_view text) {
    for (char c : text) {
        if (!IsLetter(c)) return false;
    }
    return true;
}

// Empty parts are kept, so "" gives one empty part and "cs-" gives "cs" and "".
std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '-' || text[i] == '_') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

RequestLanguage ToRequestLanguage(const std::optional<std::string>& language) {
    RequestLanguage result;
    result.BaseLanguage = "en";
    result.VideoLanguages = "en,null";
    if (!language) return result;
    const auto parts = Parts(*language);
    if (parts.empty() || parts[0].size() < 2 || parts[0].size() > 3 || !AllLetters(parts[0])) return result;

    std::string base;
    for (char c : parts[0]) base.push_back(Lower(c));
    std::optional<std::string> region;
    // The first two-letter part after the base is the region, which skips a script: "zh-Hant-TW"
    // gives "zh" and "TW", so Language becomes "zh-TW".
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 2 && AllLetters(parts[i])) {
            region = std::string{Upper(parts[i][0]), Upper(parts[i][1])};
            break;
        }
    }
    result.BaseLanguage = base;
    result.Language = region ? base + "-" + *region : base;
    result.Region = region;
    // English is already in the fallback list, so "en" must not be put in front a second time.
    result.VideoLanguages = base == "en" ? "en,null" : base + ",en,null";
    return result;
}

std::optional<std::string> NormalizeContentCode(const std::optional<std::string>& contentCode) {
    if (!contentCode || contentCode->empty()) return std::nullopt;
    if (contentCode->size() != 2 || !AllLetters(*contentCode)) {
        throw Core::ArgumentException("The content code must be two letters.", "contentCode");
    }
    return std::string{Upper((*contentCode)[0]), Upper((*contentCode)[1])};
}

}  // namespace Tavro::Metadata::Tmdb::detail

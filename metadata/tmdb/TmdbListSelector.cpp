/*
 * Builds the texts that name a provider list and reads them back into their parts. The builders
 * join the numbers, codes and ids as given, while Parse checks ranges and letters and is the one
 * place that refuses a text. Parse tries the three prefixes with a free id first and only then
 * splits at slashes, because such an id may contain slashes itself. A refused text yields nullopt,
 * not an exception.
 */
#include "metadata/tmdb/TmdbListSelector.h"

#include <charconv>
#include <vector>

namespace Tavro::Metadata::Tmdb {

namespace {

// Accepts digits only, so signs and spaces are refused and the result is never negative. Nine
// digits at most, 999999999, always fit into 32 bits, which is why the from_chars result needs no
// check. Leading zeros pass: "007" is 7.
std::optional<std::int32_t> ParseNumber(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Two ASCII letters, upper-cased; none otherwise.
std::optional<std::string> ParseCode(std::string_view text) {
    if (text.size() != 2) return std::nullopt;
    std::string code;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return std::nullopt;
        code.push_back(c);
    }
    return code;
}

// A missing or empty code adds no slash: "row/1" stays as it is, while the code DE makes it
// "row/1/DE".
std::string WithCode(std::string text, const std::optional<std::string>& contentCode) {
    if (contentCode && !contentCode->empty()) text += "/" + *contentCode;
    return text;
}

// Keeps empty parts, so "row//DE" gives "row", "" and "DE", and the empty number is refused later.
// Even empty text gives one part, so Parse may read parts[0] unasked. The views point into the
// caller's text.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

std::string TmdbListSelector::Featured(std::int32_t kind) { return "featured/" + std::to_string(kind); }

std::string TmdbListSelector::SecondFeatured(std::int32_t kind, std::optional<std::string> contentCode) {
    return WithCode("second-featured/" + std::to_string(kind), contentCode);
}

std::string TmdbListSelector::Row(std::int32_t number, std::optional<std::string> contentCode) {
    return WithCode("row/" + std::to_string(number), contentCode);
}

std::string TmdbListSelector::FilmCategory(std::int32_t categoryId, std::int32_t listMode) {
    return "films/genre/" + std::to_string(categoryId) + "/" + std::to_string(listMode);
}

std::string TmdbListSelector::SeriesCategory(std::int32_t categoryId, std::int32_t listMode) {
    return "series/genre/" + std::to_string(categoryId) + "/" + std::to_string(listMode);
}

std::string TmdbListSelector::Related(std::string titleId) { return "related/" + titleId; }
std::string TmdbListSelector::Group(std::string groupId) { return "group/" + groupId; }
std::string TmdbListSelector::Credit(std::string creditId) { return "credit/" + creditId; }

std::optional<TmdbListSelector> TmdbListSelector::Parse(std::string_view text) {
    // The grid lists carry an id that may hold any character after the first slash.
    const std::pair<std::string_view, Kind> grids[] = {
        {"related/", Kind::Related}, {"group/", Kind::Group}, {"credit/", Kind::Credit}};
    for (const auto& [prefix, kind] : grids) {
        if (text.starts_with(prefix)) {
            std::string key(text.substr(prefix.size()));
            // A known prefix settles the matter: "group/" with nothing after it is refused here
            // and not tried against the other forms.
            if (key.empty()) return std::nullopt;
            TmdbListSelector selector;
            selector.ListKind = kind;
            selector.Key = std::move(key);
            return selector;
        }
    }

    const auto parts = Split(text);
    TmdbListSelector selector;
    if (parts[0] == "featured" && parts.size() == 2) {
        auto kind = ParseNumber(parts[1]);
        // Only the upper bound needs a test, since ParseNumber yields no negative numbers.
        if (!kind || *kind > 1) return std::nullopt;
        selector.ListKind = Kind::Featured;
        selector.Number = *kind;
        return selector;
    }
    if ((parts[0] == "second-featured" || parts[0] == "row") && (parts.size() == 2 || parts.size() == 3)) {
        auto number = ParseNumber(parts[1]);
        const bool second = parts[0] == "second-featured";
        if (!number) return std::nullopt;
        if (second ? *number > 1 : (*number < 1 || *number > 6)) return std::nullopt;
        if (parts.size() == 3) {
            // Only rows 1 and 3 take a code: "row/3/de" passes, "row/2/de" is refused.
            if (!second && *number != 1 && *number != 3) return std::nullopt;
            selector.ContentCode = ParseCode(parts[2]);
            // A third part must be a valid code; "row/1/" has an empty one and is refused rather
            // than read as "row/1".
            if (!selector.ContentCode) return std::nullopt;
        }
        selector.ListKind = second ? Kind::SecondFeatured : Kind::Row;
        selector.Number = *number;
        return selector;
    }
    if ((parts[0] == "films" || parts[0] == "series") && parts.size() == 4 && parts[1] == "genre") {
        auto id = ParseNumber(parts[2]);
        auto mode = ParseNumber(parts[3]);
        // The category id is not compared with any list of genres; any number of up to nine digits
        // passes, while the mode must be 0, 1 or 2.
        if (!id || !mode || *mode > 2) return std::nullopt;
        selector.ListKind = parts[0] == "films" ? Kind::FilmCategory : Kind::SeriesCategory;
        selector.Number = *id;
        selector.Mode = *mode;
        return selector;
    }
    return std::nullopt;
}

}  // namespace Tavro::Metadata::Tmdb

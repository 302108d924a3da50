/*
 * Turns film, series and episode ids into one string each, and such strings back into a kind with
 * its numbers. The builders and Parse use the same prefix constants, so a changed prefix alters
 * both directions together, and strings handed out in the old form no longer parse. Parse takes
 * the whole string or nothing: a bad number yields none instead of a partly filled value.
 */
#include "metadata/tmdb/TmdbTitleId.h"

#include <charconv>
#include <limits>

#include "core/catalogue/CatalogueIdPrefix.h"

namespace Tavro::Metadata::Tmdb {

namespace {

constexpr std::string_view FilmPrefix = "movie:";
constexpr std::string_view SeriesPart = "tv:";
constexpr std::string_view EpisodePrefix = "episode:";

std::string SeriesPrefix() { return std::string(Core::CatalogueIdPrefix) + std::string(SeriesPart); }

// Digits only (no sign, no spaces), within the range of T.
template <class T>
std::optional<T> ParseDigits(std::string_view text) {
    // The largest std::int64_t has 19 digits, so longer text is refused even when it is only
    // padded with zeros. A 19-digit number can still overflow, which from_chars reports as an
    // error below.
    if (text.empty() || text.size() > 19) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string TmdbTitleId::Film(std::int64_t id) { return std::string(FilmPrefix) + std::to_string(id); }

std::string TmdbTitleId::Series(std::int64_t id) { return SeriesPrefix() + std::to_string(id); }

std::string TmdbTitleId::ForEpisode(std::int64_t seriesId, std::int32_t season, std::int32_t episode) {
    return std::string(EpisodePrefix) + std::to_string(seriesId) + ":" + std::to_string(season) + ":" +
           std::to_string(episode);
}

std::optional<std::int64_t> TmdbTitleId::ParsePlainId(std::string_view text) {
    auto id = ParseDigits<std::int64_t>(text);
    // ParseDigits already refuses a minus sign, so in effect this rejects zero: "movie:0" yields
    // none.
    if (!id || *id <= 0) return std::nullopt;
    return id;
}

std::optional<TmdbTitleId> TmdbTitleId::Parse(std::string_view text) {
    if (text.starts_with(FilmPrefix)) {
        auto id = ParsePlainId(text.substr(FilmPrefix.size()));
        if (!id) return std::nullopt;
        return TmdbTitleId{Kind::Film, *id, 0, 0};
    }
    const std::string seriesPrefix = SeriesPrefix();
    if (text.starts_with(seriesPrefix)) {
        auto id = ParsePlainId(text.substr(seriesPrefix.size()));
        if (!id) return std::nullopt;
        return TmdbTitleId{Kind::Series, *id, 0, 0};
    }
    if (text.starts_with(EpisodePrefix)) {
        std::string_view rest = text.substr(EpisodePrefix.size());
        const auto first = rest.find(':');
        if (first == std::string_view::npos) return std::nullopt;
        const auto second = rest.find(':', first + 1);
        if (second == std::string_view::npos) return std::nullopt;
        auto id = ParsePlainId(rest.substr(0, first));
        // For "1399:1:2" first is 4 and second is 6, so this takes one character at position 5,
        // "1". Season and episode may be 0, unlike the id. A further colon ends up in the episode
        // text and fails its digit check.
        auto season = ParseDigits<std::int32_t>(rest.substr(first + 1, second - first - 1));
        auto episode = ParseDigits<std::int32_t>(rest.substr(second + 1));
        if (!id || !season || !episode) return std::nullopt;
        return TmdbTitleId{Kind::Episode, *id, *season, *episode};
    }
    return std::nullopt;
}

std::string TmdbTitleId::ToString() const {
    switch (TitleKind) {
        case Kind::Film: return Film(Id);
        case Kind::Series: return Series(Id);
        case Kind::Episode: return ForEpisode(Id, Season, Episode);
    }
    return {};
}

}  // namespace Tavro::Metadata::Tmdb

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Metadata::Tmdb {

// The catalogue title ids the TMDb provider hands out, and their parsing:
//   film     "movie:<tmdb id>"                       e.g. "movie:603"
//   series   CatalogueIdPrefix + "tv:<tmdb id>"      e.g. "ct:tv:1399" (series have a details page)
//   episode  "episode:<series id>:<season>:<episode>" e.g. "episode:1399:1:2"
// Group ids are TMDb collection ids and credit ids TMDb person ids, both as plain digits.
struct TmdbTitleId {
    enum class Kind { Film, Series, Episode };

    Kind TitleKind = Kind::Film;
    std::int64_t Id = 0;          // the film's or the series' TMDb id
    std::int32_t Season = 0;      // episodes only
    std::int32_t Episode = 0;     // episodes only

    static std::string Film(std::int64_t id);
    static std::string Series(std::int64_t id);
    static std::string ForEpisode(std::int64_t seriesId, std::int32_t season, std::int32_t episode);

    // The id's parts, or none when the text is not one of the forms above.
    static std::optional<TmdbTitleId> Parse(std::string_view text);
    // A positive TMDb id written as plain digits (group and credit ids), or none.
    static std::optional<std::int64_t> ParsePlainId(std::string_view text);

    std::string ToString() const;

    bool operator==(const TmdbTitleId&) const = default;
};

}  // namespace Tavro::Metadata::Tmdb

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/TitleEpisode.h"
#include "core/search/ParsedTitle.h"

namespace Tavro::Core {

// Which neighbouring episodes and seasons a parsed file name has; "last" holds only when the
// catalogue title says so.
class EpisodeNavigation {
public:
    // True when the title's episode record knows the season's episode count and the parsed
    // episode is at or beyond it.
    static bool IsLastEpisode(const ParsedTitle& parsed, const std::optional<CatalogTitle>& title);
    // True when the parsed episode is above 1.
    static bool HasPreviousEpisode(const ParsedTitle& parsed);
    // True when the title knows its season count and the parsed season is at or beyond it.
    static bool IsLastSeason(const ParsedTitle& parsed, const std::optional<CatalogTitle>& title);
};

// The player's next-episode search: Outcome 1 with QueryText (search for it), 2 when the
// episode is known to be the last one (nothing to search), 0 when there is nothing to do.
struct NextEpisodeQueryResult {
    std::int32_t Outcome = 0;
    std::optional<std::string> QueryText;

    bool operator==(const NextEpisodeQueryResult&) const = default;
};

class NextEpisodeQuery {
public:
    // `episode` is the title details' episode record and `seasonCount` the series' season count,
    // each when known. After the last episode of a season that is not the last season, the query
    // names the first episode of the next season.
    static NextEpisodeQueryResult Build(const ParsedTitle& parsed, const std::optional<TitleEpisode>& episode,
                                        std::optional<std::int32_t> seasonCount, std::string_view streamName);
};

}  // namespace Tavro::Core

#pragma once

// TMDb answers as catalogue records (internal). Items without an id, of another media type
// (people in mixed lists) or of an unusable shape are left out; a missing envelope (the
// "results", "genres", "episodes" list or a details answer's id) is a malformed answer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/CatalogSection.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/TitleIdentifiers.h"
#include "core/trailers/TrailerVideo.h"
#include "metadata/tmdb/detail/TmdbImages.h"
#include "metadata/tmdb/detail/TmdbJson.h"
#include "metadata/tmdb/detail/TmdbLanguage.h"

namespace Tavro::Metadata::Tmdb::detail {

using GenreNames = std::map<std::int64_t, std::string>;

enum class MediaKind { Film, Series };

struct MappingContext {
    ImageAddresses Images{};
    GenreNames FilmGenres{};
    GenreNames SeriesGenres{};
    std::int32_t MaxCredits = 12;
};

// The year of a "YYYY-MM-DD" date; none for "" or null.
std::optional<std::int32_t> YearOf(const Json& object, std::string_view name);

// A genre list answer as id -> name (empty when it has no usable list).
GenreNames ReadGenreNames(const Json& answer);
// A genre list answer as categories in the API's order.
std::vector<Core::CatalogSection> MapCategories(const Json& answer);

// One movie or TV list item; `defaultKind` applies when the item has no media_type.
std::optional<Core::CatalogTitle> MapListItem(const Json& item, MediaKind defaultKind, const MappingContext& context);
// The "results" of a paged answer, without the title `excludeId` and without repeats.
std::vector<Core::CatalogTitle> MapPage(const Json& answer, MediaKind defaultKind, const MappingContext& context,
                                        const std::string& excludeId = {});

Core::CatalogTitleVariant MapFilmDetails(const Json& answer, const MappingContext& context);
Core::CatalogTitleVariant MapSeriesDetails(const Json& answer, const MappingContext& context);
// The episodes of a season answer, in episode order, shown under the series' names and artwork.
std::vector<Core::CatalogTitle> MapSeasonEpisodes(const Json& answer, std::int64_t seriesId,
                                                  const Core::CatalogTitleVariant& series,
                                                  const MappingContext& context);
// A collection's films by release date (undated last).
std::vector<Core::CatalogTitle> MapCollection(const Json& answer, const MappingContext& context);
// A person's titles (cast and crew), each once, most popular first.
std::vector<Core::CatalogTitle> MapPersonCredits(const Json& answer, const MappingContext& context);

// The trailers and teasers of a videos object ({results: [...]}), best first.
std::vector<Core::TrailerVideo> MapVideos(const Json& videos, const RequestLanguage& language);
// From a details answer with appended external_ids.
Core::TitleIdentifiers MapIdentifiers(const Json& details, std::int64_t tmdbId);

}  // namespace Tavro::Metadata::Tmdb::detail

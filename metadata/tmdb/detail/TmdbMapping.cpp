/*
 * Maps parsed JSON answers to catalogue titles, sections, credits, trailers and identifiers. List
 * items go through MapListItem, which settles kind and id and then fills the shared fields through
 * BaseVariant; the film and series details mappers use BaseVariant too and add runtime, credits
 * and genres. Season episodes are built separately, from the episode and the already mapped
 * series. Where an order is needed, elements are sorted through pointers into the answer, and of
 * repeated titles the first is kept. Nothing is remembered between calls: genre names, image
 * addresses and the credit limit arrive in MappingContext.
 */
#include "metadata/tmdb/detail/TmdbMapping.h"

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

#include "metadata/tmdb/TmdbTitleId.h"

namespace Tavro::Metadata::Tmdb::detail {

using Core::CatalogTitle;
using Core::CatalogTitleVariant;

namespace {

std::optional<std::int64_t> PositiveId(const Json& object) {
    auto id = Int(object, "id");
    if (!id || *id <= 0) return std::nullopt;
    return id;
}

std::optional<std::int32_t> PositiveInt32(const Json& object, std::string_view name) {
    auto value = Int32(object, name);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

// The first non-empty text among the members.
std::string FirstText(const Json& object, std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        auto text = Text(object, name);
        if (text && !text->empty()) return *text;
    }
    return {};
}

// An average or a vote count of 0 is read as no votes, so no rating is given instead of a rating
// of zero. An item without a vote_count is judged by its average alone.
std::optional<Core::TitleRatings> RatingsOf(const Json& object) {
    auto average = Number(object, "vote_average");
    auto count = Int(object, "vote_count");
    if (!average || *average <= 0 || (count && *count <= 0)) return std::nullopt;
    Core::TitleRatings ratings;
    ratings.Fallback = *average;
    return ratings;
}

// Keeps the order of the item's ids and drops ids the map does not know, so an empty map gives no
// genres and not an error.
std::vector<std::string> GenresById(const Json& item, const GenreNames& names) {
    std::vector<std::string> genres;
    const Json* ids = Array(item, "genre_ids");
    if (ids == nullptr) return genres;
    for (const auto& id : *ids) {
        if (!id.is_number_integer()) continue;
        auto found = names.find(id.get<std::int64_t>());
        if (found != names.end() && !found->second.empty()) genres.push_back(found->second);
    }
    return genres;
}

std::vector<std::string> GenresByObject(const Json& details) {
    std::vector<std::string> genres;
    const Json* list = Array(details, "genres");
    if (list == nullptr) return genres;
    for (const auto& genre : *list) {
        auto name = Text(genre, "name");
        if (name && !name->empty()) genres.push_back(*name);
    }
    return genres;
}

// The fields movie and TV items share; names and dates depend on the kind.
CatalogTitleVariant BaseVariant(const Json& item, MediaKind kind, std::int64_t id, const MappingContext& context) {
    CatalogTitleVariant variant;
    if (kind == MediaKind::Film) {
        variant.Id = TmdbTitleId::Film(id);
        variant.Name = FirstText(item, {"title", "name", "original_title", "original_name"});
        const std::string original = FirstText(item, {"original_title", "original_name"});
        // Set only when it differs from the shown name: title "Matrix" with original_title "The
        // Matrix" gives the alternative "The Matrix", while an equal pair gives none.
        if (!original.empty() && original != variant.Name) variant.AlternativeName = original;
        variant.Year = YearOf(item, "release_date");
    } else {
        variant.Id = TmdbTitleId::Series(id);
        variant.Name = FirstText(item, {"name", "original_name"});
        const std::string original = TextOr(item, "original_name");
        if (!original.empty() && original != variant.Name) variant.AlternativeName = original;
        variant.Year = YearOf(item, "first_air_date");
    }
    variant.Description = TextOr(item, "overview");
    variant.PosterUri = context.Images.Poster(item);
    variant.BackdropUri = context.Images.Backdrop(item);
    variant.Ratings = RatingsOf(item);
    return variant;
}

// Cast in billing order, then the film's directors or the series' creators; each person once.
std::vector<Core::TitleCredit> CreditsOf(const Json& details, MediaKind kind, std::int32_t maxCredits) {
    std::vector<Core::TitleCredit> credits;
    std::set<std::int64_t> seen;
    // The limit and the set of seen ids are shared by the cast and the crew or creators added
    // later, so a long cast can use up every place. The id is inserted last in the test, so an
    // entry without a name does not block a later one with the same id.
    auto add = [&](const Json& person) {
        if (static_cast<std::int32_t>(credits.size()) >= maxCredits) return;
        auto id = PositiveId(person);
        auto name = Text(person, "name");
        if (!id || !name || name->empty() || !seen.insert(*id).second) return;
        credits.push_back(Core::TitleCredit{std::to_string(*id), *name});
    };
    const Json* creditsObject = Object(details, "credits");
    if (creditsObject != nullptr) {
        if (const Json* cast = Array(*creditsObject, "cast")) {
            std::vector<const Json*> ordered;
            for (const auto& person : *cast) ordered.push_back(&person);
            // Orders 2, 0, 1 put the second person first, then the third, then the first. A
            // missing order counts as the largest number and goes last, and the stable sort keeps
            // the answer's order among equal values.
            std::stable_sort(ordered.begin(), ordered.end(), [](const Json* a, const Json* b) {
                return Int(*a, "order").value_or(std::numeric_limits<std::int64_t>::max()) <
                       Int(*b, "order").value_or(std::numeric_limits<std::int64_t>::max());
            });
            for (const Json* person : ordered) add(*person);
        }
    }
    if (kind == MediaKind::Film) {
        if (creditsObject != nullptr) {
            if (const Json* crew = Array(*creditsObject, "crew")) {
                for (const auto& person : *crew) {
                    if (TextOr(person, "job") == "Director") add(person);
                }
            }
        }
    } else if (const Json* creators = Array(details, "created_by")) {
        for (const auto& person : *creators) add(person);
    }
    return credits;
}

// An absent or null media_type takes the default kind, so lists of a single kind can leave it out.
// A different text, such as "person", gives none, which makes MapListItem drop the item.
std::optional<MediaKind> KindOf(const Json& item, MediaKind defaultKind) {
    const Json* type = Member(item, "media_type");
    if (type == nullptr || type->is_null()) return defaultKind;
    if (!type->is_string()) return std::nullopt;
    const auto text = type->get<std::string>();
    if (text == "movie") return MediaKind::Film;
    if (text == "tv") return MediaKind::Series;
    return std::nullopt;
}

std::vector<CatalogTitle> MapItems(const Json& items, MediaKind defaultKind, const MappingContext& context,
                                   const std::string& excludeId) {
    std::vector<CatalogTitle> titles;
    std::set<std::string> seen;
    for (const auto& item : items) {
        auto title = MapListItem(item, defaultKind, context);
        if (!title) continue;
        const std::string id = title->Id();
        if (id == excludeId || !seen.insert(id).second) continue;
        titles.push_back(std::move(*title));
    }
    return titles;
}

// A sort key for "YYYY-MM-DD" dates: the text, or none when empty.
std::optional<std::string> DateOf(const Json& item, std::initializer_list<std::string_view> names) {
    std::string date = FirstText(item, names);
    if (date.empty()) return std::nullopt;
    return date;
}

int TypeRank(const std::string& type) { return type == "Trailer" ? 0 : 1; }

}  // namespace

// Reads four digits by hand and demands that the text end there or go on with '-': "1999-03-30"
// and "1999" give 1999, "19990330" gives none. Year 0000 counts as none.
std::optional<std::int32_t> YearOf(const Json& object, std::string_view name) {
    auto date = Text(object, name);
    if (!date || date->size() < 4) return std::nullopt;
    std::int32_t year = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = (*date)[static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return std::nullopt;
        year = year * 10 + (c - '0');
    }
    if (date->size() > 4 && (*date)[4] != '-') return std::nullopt;
    if (year == 0) return std::nullopt;
    return year;
}

// When an id repeats, the last name wins here, while MapCategories keeps the first.
GenreNames ReadGenreNames(const Json& answer) {
    GenreNames names;
    const Json* genres = Array(answer, "genres");
    if (genres == nullptr) return names;
    for (const auto& genre : *genres) {
        auto id = Int(genre, "id");
        auto name = Text(genre, "name");
        if (id && name && !name->empty()) names[*id] = *name;
    }
    return names;
}

// A missing list is an error here, while ReadGenreNames accepts it and returns an empty map.
std::vector<Core::CatalogSection> MapCategories(const Json& answer) {
    std::vector<Core::CatalogSection> sections;
    std::set<std::int32_t> seen;
    for (const auto& genre : RequiredArray(answer, "genres")) {
        auto id = Int32(genre, "id");
        auto name = Text(genre, "name");
        if (!id || !name || name->empty() || !seen.insert(*id).second) continue;
        sections.push_back(Core::CatalogSection{*name, *id});
    }
    return sections;
}

// Gives none for an unknown media_type, an id that is not positive or an item without a name.
// Callers drop such items, so one bad element does not spoil a whole page.
std::optional<CatalogTitle> MapListItem(const Json& item, MediaKind defaultKind, const MappingContext& context) {
    if (!item.is_object()) return std::nullopt;
    auto kind = KindOf(item, defaultKind);
    auto id = PositiveId(item);
    if (!kind || !id) return std::nullopt;
    CatalogTitleVariant variant = BaseVariant(item, *kind, *id, context);
    if (variant.Name.empty()) return std::nullopt;
    // Films and series have separate genre maps, so the ids must be looked up in the one of the
    // item's own kind.
    variant.Genres = GenresById(item, *kind == MediaKind::Film ? context.FilmGenres : context.SeriesGenres);
    return CatalogTitle({std::move(variant)});
}

std::vector<CatalogTitle> MapPage(const Json& answer, MediaKind defaultKind, const MappingContext& context,
                                  const std::string& excludeId) {
    return MapItems(RequiredArray(answer, "results"), defaultKind, context, excludeId);
}

CatalogTitleVariant MapFilmDetails(const Json& answer, const MappingContext& context) {
    auto id = PositiveId(answer);
    // The id is dereferenced right below, so ThrowMalformed must not return.
    if (!id) ThrowMalformed("film details without an id");
    CatalogTitleVariant variant = BaseVariant(answer, MediaKind::Film, *id, context);
    variant.RuntimeMinutes = PositiveInt32(answer, "runtime");
    variant.Genres = GenresByObject(answer);
    variant.Credits = CreditsOf(answer, MediaKind::Film, context.MaxCredits);
    if (const Json* collection = Object(answer, "belongs_to_collection")) {
        auto groupId = PositiveId(*collection);
        auto name = Text(*collection, "name");
        if (groupId && name && !name->empty()) variant.Group = Core::TitleGroup{std::to_string(*groupId), *name};
    }
    return variant;
}

CatalogTitleVariant MapSeriesDetails(const Json& answer, const MappingContext& context) {
    auto id = PositiveId(answer);
    if (!id) ThrowMalformed("series details without an id");
    CatalogTitleVariant variant = BaseVariant(answer, MediaKind::Series, *id, context);
    // Takes the first positive runtime that fits 32 bits: [0, 60, 45] gives 60. If there is none,
    // the runtime of the last aired episode stands in, and it may be unknown too.
    if (const Json* runtimes = Array(answer, "episode_run_time")) {
        for (const auto& runtime : *runtimes) {
            if (runtime.is_number_integer() && runtime.get<std::int64_t>() > 0 &&
                runtime.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
                variant.RuntimeMinutes = static_cast<std::int32_t>(runtime.get<std::int64_t>());
                break;
            }
        }
    }
    if (!variant.RuntimeMinutes) {
        if (const Json* last = Object(answer, "last_episode_to_air")) variant.RuntimeMinutes = PositiveInt32(*last, "runtime");
    }
    variant.Genres = GenresByObject(answer);
    variant.Credits = CreditsOf(answer, MediaKind::Series, context.MaxCredits);
    // The reported count is used when it is 0 or more. Otherwise the seasons list is counted
    // without season 0: entries 0 and 1 give a count of 1. Without a list the count is 0, so
    // SeasonCount is always set.
    variant.SeasonCount = Int32(answer, "number_of_seasons");
    if (!variant.SeasonCount || *variant.SeasonCount < 0) {
        std::int32_t count = 0;
        if (const Json* seasons = Array(answer, "seasons")) {
            for (const auto& season : *seasons) {
                if (PositiveInt32(season, "season_number")) ++count;
            }
        }
        variant.SeasonCount = count;
    }
    return variant;
}

// Works in two passes: the first picks the usable episodes, the second builds a title for each.
// Each record carries the total, which is known only after the filtering.
std::vector<CatalogTitle> MapSeasonEpisodes(const Json& answer, std::int64_t seriesId,
                                            const CatalogTitleVariant& series, const MappingContext& context) {
    const Json& episodes = RequiredArray(answer, "episodes");
    const auto seasonOfAnswer = Int32(answer, "season_number");
    const auto seasonPoster = context.Images.Poster(answer);

    struct Item {
        // Points into the answer, which must stay unchanged until the titles are built.
        const Json* Episode;
        std::int32_t Season;
        std::int32_t Number;
    };
    std::vector<Item> items;
    std::set<std::int32_t> seen;
    for (const auto& episode : episodes) {
        auto number = Int32(episode, "episode_number");
        auto season = Int32(episode, "season_number");
        if (!season) season = seasonOfAnswer;
        // Number 0 and season 0 are accepted. The insert stands last, so an entry rejected for its
        // season does not use up its number.
        if (!number || *number < 0 || !season || *season < 0 || !seen.insert(*number).second) continue;
        items.push_back(Item{&episode, *season, *number});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.Number < b.Number; });

    // Counts the kept episodes, not the highest number: episodes 1, 2 and 5 give a total of 3.
    const auto total = static_cast<std::int32_t>(items.size());
    std::vector<CatalogTitle> titles;
    for (const auto& item : items) {
        const Json& episode = *item.Episode;
        CatalogTitleVariant variant;
        variant.Id = TmdbTitleId::ForEpisode(seriesId, item.Season, item.Number);
        variant.Name = series.Name;
        variant.AlternativeName = series.AlternativeName;
        variant.Description = TextOr(episode, "overview");
        // The season's poster goes before the one of the series. The backdrop works the same way
        // with the episode's still, so artwork is missing only if both sources lack it.
        variant.PosterUri = seasonPoster ? seasonPoster : series.PosterUri;
        variant.BackdropUri = context.Images.Still(episode);
        if (!variant.BackdropUri) variant.BackdropUri = series.BackdropUri;
        variant.Year = series.Year;
        variant.RuntimeMinutes = PositiveInt32(episode, "runtime");
        Core::TitleEpisode record;
        record.Season = item.Season;
        record.Episode = item.Number;
        const std::string name = TextOr(episode, "name");
        if (!name.empty()) record.Name = name;
        record.RuntimeMinutes = variant.RuntimeMinutes;
        record.Total = total;
        variant.Episode = record;
        variant.Genres = series.Genres;
        variant.Ratings = RatingsOf(episode);
        titles.push_back(CatalogTitle({std::move(variant)}));
    }
    return titles;
}

std::vector<CatalogTitle> MapCollection(const Json& answer, const MappingContext& context) {
    const Json& parts = RequiredArray(answer, "parts");
    std::vector<const Json*> ordered;
    for (const auto& part : parts) ordered.push_back(&part);
    // A dated film goes before an undated one, and two undated films compare as equal, so the
    // stable sort leaves them in the answer's order. The dates are compared as text, which works
    // because year, month and day have fixed widths.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Json* a, const Json* b) {
        auto da = DateOf(*a, {"release_date"});
        auto db = DateOf(*b, {"release_date"});
        if (da && db) return *da < *db;
        return da.has_value() && !db.has_value();
    });
    // MapItems walks a JSON array, so the sorted elements are copied into a new one; the answer
    // itself stays as it was.
    Json sorted = Json::array();
    for (const Json* part : ordered) sorted.push_back(*part);
    return MapItems(sorted, MediaKind::Film, context, {});
}

std::vector<CatalogTitle> MapPersonCredits(const Json& answer, const MappingContext& context) {
    const Json* cast = Array(answer, "cast");
    const Json* crew = Array(answer, "crew");
    if (cast == nullptr && crew == nullptr) ThrowMalformed("a person's credits without 'cast' or 'crew'");
    std::vector<const Json*> items;
    for (const Json* list : {cast, crew}) {
        if (list == nullptr) continue;
        for (const auto& item : *list) items.push_back(&item);
    }
    // Sorting comes before repeats are dropped, so the most popular entry of a title is the one
    // kept. Popularities 30, 80 and 5 in the cast and 80 in the crew give 80, 80, 30, 5; if both
    // 80s are the same title, three titles remain. A missing popularity counts as 0.
    std::stable_sort(items.begin(), items.end(), [](const Json* a, const Json* b) {
        return Number(*a, "popularity").value_or(0.0) > Number(*b, "popularity").value_or(0.0);
    });
    Json sorted = Json::array();
    for (const Json* item : items) sorted.push_back(*item);
    // Credits always carry media_type; an item without one is left out.
    std::vector<CatalogTitle> titles;
    std::set<std::string> seen;
    for (const auto& item : sorted) {
        if (Text(item, "media_type").value_or("").empty()) continue;
        auto title = MapListItem(item, MediaKind::Film, context);
        if (title && seen.insert(title->Id()).second) titles.push_back(std::move(*title));
    }
    return titles;
}

std::vector<Core::TrailerVideo> MapVideos(const Json& videos, const RequestLanguage& language) {
    struct Candidate {
        Core::TrailerVideo Video;
        // Compared from left to right, lower first: site, type, official, language. So an official
        // YouTube trailer in a foreign language, (0, 0, 0, 2), still beats an official YouTube
        // teaser in the wanted one, (0, 1, 0, 0).
        std::tuple<int, int, int, int> Rank;
        std::string Published;
    };
    std::vector<Candidate> candidates;
    const Json* results = Array(videos, "results");
    if (results == nullptr) return {};
    for (const auto& item : *results) {
        const std::string site = TextOr(item, "site");
        const std::string key = TextOr(item, "key");
        const std::string type = TextOr(item, "type");
        if (site.empty() || key.empty() || (type != "Trailer" && type != "Teaser")) continue;
        const bool official = Bool(item, "official");
        const std::string videoLanguage = TextOr(item, "iso_639_1");
        // With the base language "cs", a Czech video ranks 0, an English one 1 and others,
        // including those without a language, 2. With the base "en", English gets 0 and rank 1
        // does not occur.
        const int languageRank = videoLanguage == language.BaseLanguage ? 0 : videoLanguage == "en" ? 1 : 2;

        Core::TrailerVideo video;
        video.SiteName = site;
        video.Key = key;
        const std::string name = TextOr(item, "name");
        if (!name.empty()) video.DisplayName = name;
        Json data = Json::object();
        data["type"] = type;
        data["official"] = official;
        if (!videoLanguage.empty()) data["language"] = videoLanguage;
        if (auto published = Text(item, "published_at")) data["published_at"] = *published;
        video.Data = data.dump();
        candidates.push_back(Candidate{std::move(video),
                                       {site == "YouTube" ? 0 : 1, TypeRank(type), official ? 0 : 1, languageRank},
                                       TextOr(item, "published_at")});
    }
    // Within one rank the newest comes first; a video without a date has the empty text and goes
    // last.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.Rank != b.Rank) return a.Rank < b.Rank;
        return a.Published > b.Published;  // ISO 8601 UTC texts sort by time
    });
    std::vector<Core::TrailerVideo> list;
    for (auto& candidate : candidates) list.push_back(std::move(candidate.Video));
    return list;
}

// The imdb_id in external_ids is tried first and the top-level one only if that gave nothing.
// PrimaryId stays empty when neither has one; SecondaryId is always set.
Core::TitleIdentifiers MapIdentifiers(const Json& details, std::int64_t tmdbId) {
    Core::TitleIdentifiers identifiers;
    identifiers.SecondaryId = std::to_string(tmdbId);
    if (const Json* external = Object(details, "external_ids")) identifiers.PrimaryId = TextOr(*external, "imdb_id");
    if (identifiers.PrimaryId.empty()) identifiers.PrimaryId = TextOr(details, "imdb_id");
    return identifiers;
}

}  // namespace Tavro::Metadata::Tmdb::detail

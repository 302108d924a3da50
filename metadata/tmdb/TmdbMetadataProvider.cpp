/*
 * Answers catalogue, detail, search and remembered-match calls, mostly by sending requests through
 * TmdbApi and mapping the JSON answers to CatalogTitle values. The public methods turn early
 * failures into faulted tasks and pass on to functions that hold the shared ProviderState. Paged
 * lists become a ListQuery and meet in PagedListAsync; details, seasons and grids have their own
 * paths but use the same mapping context. Calls that take a language note it in the state, and
 * calls without one use the last noted. The static key test works apart from this, through a
 * registry of its own.
 */
#include "metadata/tmdb/TmdbMetadataProvider.h"

#include <ctime>
#include <mutex>
#include <utility>

#include "core/catalogue/MetadataMatchKey.h"
#include "metadata/tmdb/TmdbListSelector.h"
#include "metadata/tmdb/TmdbTitleId.h"
#include "metadata/tmdb/detail/TitleJson.h"
#include "metadata/tmdb/detail/TmdbAccessKey.h"
#include "metadata/tmdb/detail/TmdbApi.h"
#include "metadata/tmdb/detail/TmdbLanguage.h"
#include "metadata/tmdb/detail/TmdbMapping.h"

namespace Tavro::Metadata::Tmdb {

using Core::CancellationToken;
using Core::CatalogTitle;
using Core::Task;
using detail::Json;
using detail::MappingContext;
using detail::MediaKind;
using detail::QueryFields;
using detail::RequestLanguage;
using detail::TmdbApi;
using Answer = TmdbApi::Answer;
using TitleList = std::vector<CatalogTitle>;
using Language = std::optional<std::string>;

namespace detail {

// Held by shared_ptr and passed by value into the coroutines, so a request still running keeps it
// alive after the provider is gone. The first four fields are filled by the constructor and only
// read afterwards; LastLanguage is the one that changes, and Mutex guards it.
struct ProviderState {
    std::shared_ptr<TmdbApi> Api;
    std::shared_ptr<Core::ISettingsStore> MatchStore;
    TmdbMetadataProviderOptions Options;
    Core::Logger Log;

    std::mutex Mutex;
    Language LastLanguage;

    // The latest call wins, whichever screen it came from. A missing language is stored as well
    // and replaces an earlier one.
    void NoteLanguage(const Language& language) {
        std::lock_guard lock(Mutex);
        LastLanguage = language;
    }
    // Returns a copy made under the lock, so the caller can go on using it while another call
    // notes a new language.
    Language RecentLanguage() {
        std::lock_guard lock(Mutex);
        return LastLanguage;
    }
};

}  // namespace detail

namespace {

using State = std::shared_ptr<detail::ProviderState>;

// The last page that is asked for: page 500 is still requested, page 501 gives an empty list
// without a request.
constexpr std::int32_t LastPage = 500;
// Keeps the remembered matches apart from other entries, since the match store may be the settings
// store itself.
constexpr std::string_view MatchKeyPrefix = "tmdb.match/";

// ---- arguments ----

void RequireText(const std::string& value, const char* paramName) {
    if (value.empty()) throw Core::ArgumentException("The value must not be empty.", paramName);
}

// Both ends are allowed: with 0 and 2, the values 0, 1 and 2 pass and 3 throws.
void RequireRange(std::int32_t value, std::int32_t min, std::int32_t max, const char* paramName) {
    if (value < min || value > max) throw Core::ArgumentOutOfRangeException(paramName);
}

void RequirePage(std::int32_t page) {
    if (page < 1) throw Core::ArgumentOutOfRangeException("page", "The page must be at least 1.");
}

// A missing year passes, as the year is only an optional filter of the search.
void RequireYear(const std::optional<std::int32_t>& year) {
    if (year && (*year < 1000 || *year > 9999)) {
        throw Core::ArgumentOutOfRangeException("year", "The year must be from 1000 to 9999.");
    }
}

std::string TrimText(const std::string& text) { return detail::TrimKey(text); }

// Runs `start` and hands back its task; a failure while starting (an argument error, a cancelled
// token) becomes a faulted task too, so that callers meet every failure in the same place.
template <class Start>
auto Guarded(Start start) -> decltype(start()) {
    using Result = typename decltype(start())::ValueType;
    // The callers' lambdas capture by reference. That holds because start runs to its return in
    // here, while the public method's parameters still exist, and the coroutines it calls take
    // their arguments by value. A lambda that was itself a coroutine would outlive what it
    // captured.
    try {
        return start();
    } catch (...) {
        return Task<>::FromException<Result>(std::current_exception());
    }
}

// ---- helpers ----

std::string Today(const State& s) {
    // Takes the time from the provider's own clock, so a clock given in the options decides the
    // date too. The date is that of UTC, written like "2024-03-09". gmtime_r fills the local
    // variable instead of a buffer shared between threads.
    const std::time_t now = std::chrono::system_clock::to_time_t(s->Api->Clock()->WallNow());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// Without a language the field is left out altogether, not sent empty.
QueryFields LanguageQuery(const RequestLanguage& language) {
    QueryFields query;
    if (language.Language) query.emplace_back("language", *language.Language);
    return query;
}

// Both tasks to completion, then the first failure or both results; nothing left unobserved.
template <class A, class B>
Task<std::pair<A, B>> BothAsync(Task<A> first, Task<B> second) {
    // Both tasks are awaited to their end before either failure is looked at; throwing after the
    // first would leave the second running with nobody to see its result.
    co_await first.WhenCompleted();
    co_await second.WhenCompleted();
    const std::exception_ptr firstError = first.Exception();
    const std::exception_ptr secondError = second.Exception();
    // When both have failed, the first task's error is the one the caller sees, so the order of
    // the arguments decides which error is reported.
    if (firstError) std::rethrow_exception(firstError);
    if (secondError) std::rethrow_exception(secondError);
    co_return std::pair<A, B>(first.Result(), second.Result());
}

// A reference answer (configuration, genres) that the lists can do without: failures other than
// cancellation and a key error leave it out.
Task<Answer> OptionalAnswerAsync(State s, std::string path, QueryFields query, detail::AnswerShape shape,
                                 CancellationToken token) {
    try {
        // The path is passed without a move because the warning below still needs it. The await
        // stays inside the try block, since a failure of the request surfaces there.
        Task<Answer> getting = s->Api->GetAsync(path, std::move(query), shape, s->Options.ReferenceCacheTime, token);
        co_return co_await getting;
    } catch (const Core::OperationCanceledException&) {
        // Handlers are tried in order, so this one and the next must stand before the general one,
        // which would turn a cancelled call into a result with parts left out.
        throw;
    } catch (const TmdbAccessKeyException&) {
        // A key error is passed on with its type, so that the caller can tell it from other
        // failures and ask for the key.
        throw;
    } catch (const std::exception& error) {
        s->Log.Warning(error, "TMDb {Path} could not be read; going on without it", path);
    }
    // A null answer stands for "not available"; ContextAsync tests each of its answers for it.
    co_return nullptr;
}

// Image addresses and genre names for mapping.
Task<MappingContext> ContextAsync(State s, RequestLanguage language, CancellationToken token) {
    using detail::AnswerShape;
    // The configuration is asked for without a language, the genre names with one. As all three
    // requests go through OptionalAnswerAsync, an ordinary failure of one costs only its part of
    // the context.
    Task<Answer> configuration = OptionalAnswerAsync(s, "/configuration", {}, AnswerShape::Object, token);
    Task<Answer> filmGenres =
        OptionalAnswerAsync(s, "/genre/movie/list", LanguageQuery(language), AnswerShape::Genres, token);
    Task<Answer> seriesGenres =
        OptionalAnswerAsync(s, "/genre/tv/list", LanguageQuery(language), AnswerShape::Genres, token);
    // The pairs are nested because BothAsync joins two tasks at a time: answers.first is the
    // configuration, answers.second.first the film genres and answers.second.second the series
    // genres.
    Task<std::pair<Answer, Answer>> genres = BothAsync(filmGenres, seriesGenres);
    Task<std::pair<Answer, std::pair<Answer, Answer>>> all = BothAsync(configuration, genres);
    const auto answers = co_await all;

    MappingContext context;
    // Without a configuration answer the built-in fallback supplies the image settings, so titles
    // can still be given image addresses. Missing genre answers leave their part of the context at
    // its default.
    const auto config = answers.first ? detail::ImageConfig::FromAnswer(*answers.first) : detail::ImageConfig::Fallback();
    context.Images = detail::ImageAddresses(config, s->Options.PosterWidth, s->Options.BackdropWidth,
                                            s->Options.StillWidth);
    if (answers.second.first) context.FilmGenres = detail::ReadGenreNames(*answers.second.first);
    if (answers.second.second) context.SeriesGenres = detail::ReadGenreNames(*answers.second.second);
    context.MaxCredits = s->Options.MaxCredits;
    co_return context;
}

// ---- paged lists ----

struct ListQuery {
    // Describes a list without what depends on the call: PagedListAsync adds the language, the
    // region and the page. Fields should therefore hold none of these, or they would be sent
    // twice. Kind tells the mapping whether the items are films or series.
    std::string Path;
    MediaKind Kind = MediaKind::Film;
    QueryFields Fields{};
    bool UsesRegion = false;
};

ListQuery Simple(std::string path, MediaKind kind, bool usesRegion = false) {
    return ListQuery{std::move(path), kind, {}, usesRegion};
}

// Puts the adult filter ahead of the given fields and picks the path by kind. Film queries also
// ask for the region, series queries don't. Genre 18 for films becomes /discover/movie with
// include_adult=false and with_genres=18.
ListQuery Discover(MediaKind kind, QueryFields fields) {
    const bool film = kind == MediaKind::Film;
    fields.insert(fields.begin(), {"include_adult", "false"});
    return ListQuery{film ? "/discover/movie" : "/discover/tv", kind, std::move(fields), film};
}

// Lists titles by country of origin. The vote minimum is sent only when given; it matters when
// sorting by average, where a title with a handful of high votes could otherwise lead the list.
ListQuery Regional(MediaKind kind, const std::string& code, const char* sortBy, const char* minimumVotes = nullptr) {
    QueryFields fields{{"sort_by", sortBy}, {"with_origin_country", code}};
    if (minimumVotes != nullptr) fields.emplace_back("vote_count.gte", minimumVotes);
    return Discover(kind, std::move(fields));
}

// Expects 0 for films or 1 for series. The public method checks this with RequireRange, and a
// selector has been checked by Parse.
ListQuery FeaturedQuery(std::int32_t kind) {
    return kind == 0 ? Simple("/trending/movie/week", MediaKind::Film) : Simple("/trending/tv/week", MediaKind::Series);
}

// A content code changes the list itself, not just a filter: with one, the most popular titles
// from that country replace those in cinemas or on the air.
ListQuery SecondFeaturedQuery(std::int32_t kind, const std::optional<std::string>& code) {
    const MediaKind media = kind == 0 ? MediaKind::Film : MediaKind::Series;
    if (code) return Regional(media, *code, "popularity.desc");
    return kind == 0 ? Simple("/movie/now_playing", MediaKind::Film, true) : Simple("/tv/on_the_air", MediaKind::Series);
}

// Rows 1, 4 and 6 hold series, rows 2, 3 and 5 films. Only rows 1 and 3 look at the code. The
// default branch is row 6; callers pass 1 to 6, so no other number arrives there.
ListQuery RowQuery(std::int32_t row, const std::optional<std::string>& code) {
    switch (row) {
        case 1: return code ? Regional(MediaKind::Series, *code, "popularity.desc") : Simple("/tv/popular", MediaKind::Series);
        case 2: return Simple("/movie/popular", MediaKind::Film, true);
        case 3:
            // With a code this row sorts by average vote and asks for at least 50 votes; row 1
            // sorts by popularity and needs no such minimum.
            return code ? Regional(MediaKind::Film, *code, "vote_average.desc", "50")
                        : Simple("/movie/top_rated", MediaKind::Film, true);
        case 4: return Simple("/tv/top_rated", MediaKind::Series);
        case 5: return Simple("/movie/upcoming", MediaKind::Film, true);
        default: return Simple("/tv/airing_today", MediaKind::Series);
    }
}

// Mode 0 sorts by popularity, mode 1 by average vote and mode 2 by date. The mode has been checked
// before, so the default branch stands for 2. The id goes into the query as given.
ListQuery CategoryQuery(const State& s, MediaKind kind, std::int32_t categoryId, std::int32_t listMode) {
    const bool film = kind == MediaKind::Film;
    QueryFields fields{{"with_genres", std::to_string(categoryId)}};
    switch (listMode) {
        case 0: fields.emplace_back("sort_by", "popularity.desc"); break;
        case 1:
            fields.emplace_back("sort_by", "vote_average.desc");
            // Without a minimum number of votes, sorting by average would favour titles that only
            // a few people have rated.
            fields.emplace_back("vote_count.gte", "200");
            break;
        default:
            // Newest first, but only what is out already.
            fields.emplace_back("sort_by", film ? "primary_release_date.desc" : "first_air_date.desc");
            // The bound is today's date, included, so titles with a later date don't fill the top
            // of the list. Films and series use different field names for both the sorting and the
            // bound.
            fields.emplace_back(film ? "primary_release_date.lte" : "first_air_date.lte", Today(s));
            break;
    }
    return Discover(kind, std::move(fields));
}

// The common path of the paged lists: checks the page, completes the query, gets the mapping
// context together with the page and maps the items. excludeId is a title id to leave out of the
// result; only RelatedAsync passes one.
Task<TitleList> PagedListAsync(State s, ListQuery list, Language language, std::int32_t page, std::string excludeId,
                               CancellationToken token) {
    token.ThrowIfCancellationRequested();
    if (page > LastPage) co_return TitleList();
    const RequestLanguage requestLanguage = detail::ToRequestLanguage(language);
    QueryFields query = LanguageQuery(requestLanguage);
    query.insert(query.end(), list.Fields.begin(), list.Fields.end());
    // The region is sent only if the list uses it and the language supplied one. The finished
    // order is language, the list's own fields, region, page.
    if (list.UsesRegion && requestLanguage.Region) query.emplace_back("region", *requestLanguage.Region);
    query.emplace_back("page", std::to_string(page));

    Task<MappingContext> context = ContextAsync(s, requestLanguage, token);
    Task<Answer> answer =
        s->Api->GetAsync(list.Path, std::move(query), detail::AnswerShape::Page, s->Options.ListCacheTime, token);
    // The context comes first, so if both fail, its error is reported. Only cancellation and key
    // errors are passed on by the reference requests, so an ordinary list failure still reaches
    // the caller.
    Task<std::pair<MappingContext, Answer>> both = BothAsync(context, answer);
    const auto [mapping, page1] = co_await both;
    // A null answer counts as an empty list, so callers need not tell it from a page without
    // items.
    if (!page1) co_return TitleList();
    co_return detail::MapPage(*page1, list.Kind, mapping, excludeId);
}

// ---- details ----

Task<Answer> DetailsAsync(State s, MediaKind kind, std::int64_t id, RequestLanguage language, CancellationToken token) {
    // TitleDetailsAsync, SeasonEpisodesAsync and RecentDetailsAsync all build their request here,
    // so the same kind, id and language give the same path and fields whichever of them asks. Film
    // 603 gives "/movie/603".
    const std::string path = (kind == MediaKind::Film ? "/movie/" : "/tv/") + std::to_string(id);
    QueryFields query = LanguageQuery(language);
    // One request brings what the title screen, the subtitle search and the trailer action need.
    query.emplace_back("append_to_response", "credits,external_ids,videos");
    // Videos have a language filter of their own; VideoLanguages can name more than the one
    // language the texts are asked for in.
    query.emplace_back("include_video_language", language.VideoLanguages);
    return s->Api->GetAsync(path, std::move(query), detail::AnswerShape::Details, s->Options.DetailsCacheTime, token);
}

// Asks for a whole season in one request. Season 0 is a valid number here and gives a path ending
// in "/season/0".
Task<Answer> SeasonAsync(State s, std::int64_t seriesId, std::int32_t season, RequestLanguage language,
                         CancellationToken token) {
    const std::string path = "/tv/" + std::to_string(seriesId) + "/season/" + std::to_string(season);
    return s->Api->GetAsync(path, LanguageQuery(language), detail::AnswerShape::Season, s->Options.DetailsCacheTime,
                            token);
}

// Loads one film or series in full. Unlike the list items, the result is built from the details
// answer, and the kind must match the id, since it selects both the path and the mapping.
Task<std::optional<CatalogTitle>> TitleDetailsAsync(State s, MediaKind kind, std::int64_t id, Language language,
                                                    CancellationToken token) {
    const RequestLanguage requestLanguage = detail::ToRequestLanguage(language);
    Task<MappingContext> context = ContextAsync(s, requestLanguage, token);
    Task<Answer> details = DetailsAsync(s, kind, id, requestLanguage, token);
    Task<std::pair<MappingContext, Answer>> both = BothAsync(context, details);
    const auto [mapping, answer] = co_await both;
    // No answer means no such title: the caller gets nullopt, while failed requests arrive as
    // exceptions.
    if (!answer) co_return std::nullopt;
    Core::CatalogTitleVariant variant = kind == MediaKind::Film ? detail::MapFilmDetails(*answer, mapping)
                                                                : detail::MapSeriesDetails(*answer, mapping);
    co_return CatalogTitle({std::move(variant)});
}

// Needs two answers besides the context: the season with its episodes, and the series details,
// from which the series part given to each mapping is made.
Task<TitleList> SeasonEpisodesAsync(State s, std::int64_t seriesId, std::int32_t season, Language language,
                                    CancellationToken token) {
    const RequestLanguage requestLanguage = detail::ToRequestLanguage(language);
    Task<MappingContext> context = ContextAsync(s, requestLanguage, token);
    Task<Answer> series = DetailsAsync(s, MediaKind::Series, seriesId, requestLanguage, token);
    Task<Answer> episodes = SeasonAsync(s, seriesId, season, requestLanguage, token);
    Task<std::pair<Answer, Answer>> answers = BothAsync(series, episodes);
    Task<std::pair<MappingContext, std::pair<Answer, Answer>>> all = BothAsync(context, answers);
    const auto [mapping, pair] = co_await all;
    // If either is missing the list is empty; episodes are not returned without their series.
    if (!pair.first || !pair.second) co_return TitleList();
    const Core::CatalogTitleVariant seriesVariant = detail::MapSeriesDetails(*pair.first, mapping);
    co_return detail::MapSeasonEpisodes(*pair.second, seriesId, seriesVariant, mapping);
}

// Finds one episode by loading its whole season through SeasonEpisodesAsync and searching the
// result, so it costs the same requests as listing the season.
Task<std::optional<CatalogTitle>> EpisodeAsync(State s, std::int64_t seriesId, std::int32_t season,
                                               std::int32_t episode, Language language, CancellationToken token) {
    Task<TitleList> loading = SeasonEpisodesAsync(s, seriesId, season, language, token);
    const TitleList episodes = co_await loading;
    for (const auto& title : episodes) {
        const auto record = title.Episode();
        // Compares the episode number stored in the title, not its place in the list, so gaps in
        // the numbering do no harm. Titles without an episode record are passed over.
        if (record && record->Episode == episode) co_return title;
    }
    co_return std::nullopt;
}

// Sends each kind of id to its loader. In an episode id, the field Id holds the number of the
// series, and Season and Episode name the rest.
Task<std::optional<CatalogTitle>> TitleByIdAsync(State s, TmdbTitleId id, Language language, CancellationToken token) {
    switch (id.TitleKind) {
        case TmdbTitleId::Kind::Film: return TitleDetailsAsync(s, MediaKind::Film, id.Id, language, token);
        case TmdbTitleId::Kind::Series: return TitleDetailsAsync(s, MediaKind::Series, id.Id, language, token);
        case TmdbTitleId::Kind::Episode: return EpisodeAsync(s, id.Id, id.Season, id.Episode, language, token);
    }
    // Reached only by a value outside the three kinds; it keeps every path returning a task.
    return Task<>::FromResult(std::optional<CatalogTitle>());
}

// The details answer of a film or series id, or of an episode's series, in the recent language.
Task<std::optional<std::pair<std::int64_t, Answer>>> RecentDetailsAsync(State s, std::string titleId,
                                                                        CancellationToken token) {
    // Serves the calls that have no language parameter, LookUpTitleAsync and GetTitleLinksAsync.
    // It reads the last noted language but notes none itself.
    token.ThrowIfCancellationRequested();
    const auto id = TmdbTitleId::Parse(titleId);
    if (!id) co_return std::nullopt;
    // Everything but a film counts as a series, because an episode id carries its series' number.
    // For an episode the caller therefore gets the details of the series.
    const MediaKind kind = id->TitleKind == TmdbTitleId::Kind::Film ? MediaKind::Film : MediaKind::Series;
    Task<Answer> loading = DetailsAsync(s, kind, id->Id, detail::ToRequestLanguage(s->RecentLanguage()), token);
    Answer answer = co_await loading;
    if (!answer) co_return std::nullopt;
    // The number goes along with the answer because IdentifiersAsync passes both to the mapping.
    co_return std::make_pair(id->Id, std::move(answer));
}

// ---- grids ----

Task<TitleList> RelatedAsync(State s, std::string titleId, Language language, std::int32_t page,
                             CancellationToken token) {
    // Lists the recommendations for a title. Recommendations exist for films and series, so an
    // episode id leads to those of its series.
    token.ThrowIfCancellationRequested();
    const auto id = TmdbTitleId::Parse(titleId);
    // Text that is no title id gives an empty list, not an error; the public method has already
    // refused empty text.
    if (!id) co_return TitleList();
    const bool film = id->TitleKind == TmdbTitleId::Kind::Film;
    ListQuery list = Simple((film ? "/movie/" : "/tv/") + std::to_string(id->Id) + "/recommendations",
                            film ? MediaKind::Film : MediaKind::Series);
    // The seed is rebuilt from the number instead of using the given text. For an episode id that
    // makes it the id of the series, which is what could turn up in a list of series.
    const std::string seed = film ? TmdbTitleId::Film(id->Id) : TmdbTitleId::Series(id->Id);
    Task<TitleList> loading = PagedListAsync(s, std::move(list), language, page, seed, token);
    co_return co_await loading;
}

// An unpaged grid answer (a collection, a person's credits) mapped by `map`.
template <class Map>
Task<TitleList> UnpagedGridAsync(State s, std::string path, detail::AnswerShape shape, Language language,
                                 std::int32_t page, Map map, CancellationToken token) {
    token.ThrowIfCancellationRequested();
    // The whole grid arrives in a single answer, which counts as page 1. Later pages are empty, so
    // a caller that keeps asking for more comes to an end.
    if (page > 1) co_return TitleList();
    const RequestLanguage requestLanguage = detail::ToRequestLanguage(language);
    Task<MappingContext> context = ContextAsync(s, requestLanguage, token);
    Task<Answer> answer =
        s->Api->GetAsync(path, LanguageQuery(requestLanguage), shape, s->Options.DetailsCacheTime, token);
    Task<std::pair<MappingContext, Answer>> both = BothAsync(context, answer);
    const auto [mapping, grid] = co_await both;
    if (!grid) co_return TitleList();
    // The mapping runs before the coroutine ends, while the answer and the context it refers to
    // are still held here.
    co_return map(*grid, mapping);
}

// Shows the titles of a collection. The id must be a plain number, not a title id with its kind.
Task<TitleList> GroupAsync(State s, std::string groupId, Language language, std::int32_t page,
                           CancellationToken token) {
    const auto id = TmdbTitleId::ParsePlainId(groupId);
    if (!id) {
        // The other path checks the token in UnpagedGridAsync; this check makes a cancelled call
        // fail here too instead of returning an empty list.
        token.ThrowIfCancellationRequested();
        return Task<>::FromResult(TitleList());
    }
    return UnpagedGridAsync(s, "/collection/" + std::to_string(*id), detail::AnswerShape::Collection, language, page,
                            [](const Json& answer, const MappingContext& context) {
                                return detail::MapCollection(answer, context);
                            },
                            token);
}

// Shows a person's film and series credits in one grid. It works like GroupAsync, with another
// path, answer shape and mapping, and an id that is no plain number likewise gives an empty list.
Task<TitleList> CreditAsync(State s, std::string creditId, Language language, std::int32_t page,
                            CancellationToken token) {
    const auto id = TmdbTitleId::ParsePlainId(creditId);
    if (!id) {
        token.ThrowIfCancellationRequested();
        return Task<>::FromResult(TitleList());
    }
    return UnpagedGridAsync(s, "/person/" + std::to_string(*id) + "/combined_credits", detail::AnswerShape::Credits,
                            language, page,
                            [](const Json& answer, const MappingContext& context) {
                                return detail::MapPersonCredits(answer, context);
                            },
                            token);
}

// Leads a parsed selector to the same functions the direct list methods use, so a first page and
// its later pages come from the same query. It notes no language; its callers decide which one
// applies.
Task<TitleList> SelectorListAsync(State s, TmdbListSelector selector, Language language, std::int32_t page,
                                  CancellationToken token) {
    using Kind = TmdbListSelector::Kind;
    switch (selector.ListKind) {
        // The empty braces are the excludeId: these lists leave out no title. Number needs no
        // check here, as Parse has limited it for each kind of list.
        case Kind::Featured: return PagedListAsync(s, FeaturedQuery(selector.Number), language, page, {}, token);
        case Kind::SecondFeatured:
            return PagedListAsync(s, SecondFeaturedQuery(selector.Number, selector.ContentCode), language, page, {},
                                  token);
        case Kind::Row:
            return PagedListAsync(s, RowQuery(selector.Number, selector.ContentCode), language, page, {}, token);
        case Kind::FilmCategory:
            return PagedListAsync(s, CategoryQuery(s, MediaKind::Film, selector.Number, selector.Mode), language, page,
                                  {}, token);
        case Kind::SeriesCategory:
            return PagedListAsync(s, CategoryQuery(s, MediaKind::Series, selector.Number, selector.Mode), language,
                                  page, {}, token);
        case Kind::Related: return RelatedAsync(s, selector.Key, language, page, token);
        case Kind::Group: return GroupAsync(s, selector.Key, language, page, token);
        case Kind::Credit: return CreditAsync(s, selector.Key, language, page, token);
    }
    // Every kind has its case above; this return serves only a value outside the enumeration.
    return Task<>::FromResult(TitleList());
}

// Turns a refused selector into an argument error. The error names "listSelector", the parameter
// of both public methods that call this.
TmdbListSelector ParseSelector(const std::string& text) {
    auto selector = TmdbListSelector::Parse(text);
    if (!selector) throw Core::ArgumentException("The text is not a TMDb list selector.", "listSelector");
    return *selector;
}

// ---- search ----

bool IsAlphaNumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An IMDb title id ("tt" and 7 to 10 digits, standing alone) anywhere in the text.
std::optional<std::string> FindImdbId(const std::string& text) {
    for (std::size_t at = text.find("tt"); at != std::string::npos; at = text.find("tt", at + 1)) {
        // An id must not continue a longer word: in "butt1234567" the "tt" follows a "u" and is
        // skipped. The search then goes on one character further, so a later id in the same text
        // is still found.
        if (at > 0 && IsAlphaNumeric(text[at - 1])) continue;
        std::size_t end = at + 2;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        const std::size_t digits = end - at - 2;
        // Too few or too many digits, or a letter right after them, rule the match out: "tt123"
        // and "tt0133093x" fail, while "see tt0133093 (film)" gives "tt0133093".
        if (digits < 7 || digits > 10 || (end < text.size() && IsAlphaNumeric(text[end]))) continue;
        return text.substr(at, end - at);
    }
    return std::nullopt;
}

// A TMDb page address (".../movie/603-the-matrix", ".../tv/1399") as a title id.
std::optional<TmdbTitleId> FindTmdbPage(const std::string& text) {
    const auto host = text.find("themoviedb.org/");
    if (host == std::string::npos) return std::nullopt;
    // 15 is the length of "themoviedb.org/". What follows must begin directly with "movie/" or
    // "tv/"; any other page of the site counts as no title.
    std::string_view rest = std::string_view(text).substr(host + 15);
    TmdbTitleId::Kind kind;
    if (rest.starts_with("movie/")) {
        kind = TmdbTitleId::Kind::Film;
        rest.remove_prefix(6);
    } else if (rest.starts_with("tv/")) {
        kind = TmdbTitleId::Kind::Series;
        rest.remove_prefix(3);
    } else {
        return std::nullopt;
    }
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // Only the digits at the start are read, so "603-the-matrix" gives 603 and whatever follows in
    // the address is ignored.
    auto id = TmdbTitleId::ParsePlainId(rest.substr(0, digits));
    if (!id) return std::nullopt;
    // Season and episode are 0 because the id names a film or a series; a longer address to a
    // single episode leads to its series.
    return TmdbTitleId{kind, *id, 0, 0};
}

// The service sorts what it finds for an IMDb id into one array per type. A film search reads only
// the film array; a series search reads the series and then the episodes.
Task<TitleList> FindByImdbIdAsync(State s, MediaKind kind, std::string imdbId, Language language,
                                  CancellationToken token) {
    const RequestLanguage requestLanguage = detail::ToRequestLanguage(language);
    QueryFields query = LanguageQuery(requestLanguage);
    query.emplace_back("external_source", "imdb_id");
    Task<MappingContext> context = ContextAsync(s, requestLanguage, token);
    Task<Answer> answer = s->Api->GetAsync("/find/" + imdbId, std::move(query), detail::AnswerShape::Object,
                                           s->Options.DetailsCacheTime, token);
    Task<std::pair<MappingContext, Answer>> both = BothAsync(context, answer);
    const auto [mapping, found] = co_await both;
    TitleList titles;
    if (!found) co_return titles;
    if (kind == MediaKind::Film) {
        if (const Json* films = detail::Array(*found, "movie_results")) {
            for (const auto& item : *films) {
                // Items that can't be mapped are left out, and the rest of the list stays.
                if (auto title = detail::MapListItem(item, MediaKind::Film, mapping)) titles.push_back(std::move(*title));
            }
        }
        co_return titles;
    }
    if (const Json* series = detail::Array(*found, "tv_results")) {
        for (const auto& item : *series) {
            if (auto title = detail::MapListItem(item, MediaKind::Series, mapping)) titles.push_back(std::move(*title));
        }
    }
    // An episode's IMDb id names that episode of its series.
    std::vector<std::tuple<std::int64_t, std::int32_t, std::int32_t>> episodes;
    if (const Json* results = detail::Array(*found, "tv_episode_results")) {
        for (const auto& item : *results) {
            auto show = detail::Int(item, "show_id");
            auto season = detail::Int32(item, "season_number");
            auto number = detail::Int32(item, "episode_number");
            // All three numbers must be present. The series number must be positive, but season
            // and episode may be 0, since TMDb keeps specials in season 0.
            if (show && *show > 0 && season && *season >= 0 && number && *number >= 0) {
                episodes.emplace_back(*show, *season, *number);
            }
        }
    }
    for (const auto& [show, season, number] : episodes) {
        // The episodes are loaded one after the other, each through its season, and one that its
        // season doesn't list is dropped. A failed request ends the whole search.
        Task<std::optional<CatalogTitle>> loading = EpisodeAsync(s, show, season, number, language, token);
        auto episode = co_await loading;
        if (episode) titles.push_back(std::move(*episode));
    }
    co_return titles;
}

// Serves both searches. The text is tried as this provider's own title id, as a page address and
// as an IMDb id, in this order; only when none fits is it sent as a text search.
Task<TitleList> SearchAsync(State s, MediaKind kind, std::string text, std::optional<std::int32_t> year,
                            std::int32_t page, Language language, CancellationToken token) {
    // Arguments are checked before the language is noted, so a refused or cancelled call leaves
    // the remembered language as it was. The exceptions end up in the returned task, as this is a
    // coroutine.
    RequirePage(page);
    RequireYear(year);
    token.ThrowIfCancellationRequested();
    s->NoteLanguage(language);
    const std::string query = TrimText(text);
    // Text of nothing but blanks gives an empty list without a request.
    if (query.empty() || page > LastPage) co_return TitleList();

    // A title named directly: by this provider's id or a TMDb page address.
    auto direct = TmdbTitleId::Parse(query);
    if (!direct) direct = FindTmdbPage(query);
    if (direct) {
        // A film search accepts only film ids, a series search both series and episode ids. An id
        // of the wrong kind gives an empty list and is not searched for as text.
        const bool wanted = kind == MediaKind::Film ? direct->TitleKind == TmdbTitleId::Kind::Film
                                                    : direct->TitleKind != TmdbTitleId::Kind::Film;
        // A directly named title is the whole result, so it stands on page 1 and later pages are
        // empty. The year plays no part here or in the IMDb branch below.
        if (!wanted || page > 1) co_return TitleList();
        Task<std::optional<CatalogTitle>> loading = TitleByIdAsync(s, *direct, language, token);
        auto title = co_await loading;
        TitleList titles;
        if (title) titles.push_back(std::move(*title));
        co_return titles;
    }
    if (auto imdbId = FindImdbId(query)) {
        if (page > 1) co_return TitleList();
        Task<TitleList> finding = FindByImdbIdAsync(s, kind, *imdbId, language, token);
        co_return co_await finding;
    }

    const bool film = kind == MediaKind::Film;
    // The language, the region and the page are missing here because PagedListAsync adds them. The
    // trimmed text is sent, not the one typed.
    QueryFields fields{{"query", query}, {"include_adult", "false"}};
    if (year) fields.emplace_back("year", std::to_string(*year));
    ListQuery list{film ? "/search/movie" : "/search/tv", kind, std::move(fields), film};
    Task<TitleList> searching = PagedListAsync(s, std::move(list), language, page, {}, token);
    co_return co_await searching;
}

// ---- remembered titles ----

std::string MatchKey(const std::string& sourceId, const std::string& fileKey) {
    // Reading, writing and removing a match all build their key here, so the three agree. Changing
    // the form would leave matches already stored unreachable.
    return std::string(MatchKeyPrefix) + detail::PercentEncode(sourceId) + "/" + detail::PercentEncode(fileKey);
}

// ---- key check ----

// The client of the static key test: held only weakly when a provider registered its own (the
// provider's owner decides its lifetime), strongly when registered through UseKeyTestClient.
struct KeyTestClient {
    // Guards the three fields below, which are replaced together, so a reader gets a client and an
    // address from the same registration.
    std::mutex Mutex;
    std::shared_ptr<Core::IHttpClient> Strong;
    std::weak_ptr<Core::IHttpClient> Weak;
    std::string BaseAddress;
};

// Declared ahead because the constructor calls it before its definition further down.
void RegisterKeyTestClient(std::shared_ptr<Core::IHttpClient> client, std::string baseAddress, bool strong);

// The registry is created at the first call, which C++ makes safe between threads, and so doesn't
// depend on the order in which static objects are set up.
KeyTestClient& KeyTestRegistry() {
    static KeyTestClient registry;
    return registry;
}

// The static key test has no provider and thus no logger from the options, so it uses the default
// factory.
Core::Logger StaticLogger() { return Core::LoggerFactory::Default()->CreateLogger("TmdbMetadataProvider"); }

// True when a 2xx key check answer does not say "success": false.
bool CheckSucceeded(const Core::HttpResponse& response) {
    // The last argument turns parse exceptions off, so a body that is no JSON doesn't throw here.
    const Json body = Json::parse(response.Body, nullptr, false);
    const Json* success = detail::Member(body, "success");
    // Only an explicit false counts as a failure; a missing member or one that is no boolean
    // leaves the 2xx status to decide.
    return success == nullptr || !success->is_boolean() || success->get<bool>();
}

}  // namespace

// ---- construction ----

TmdbMetadataProvider::TmdbMetadataProvider(std::shared_ptr<Core::ISettingsStore> settingsStore,
                                           std::optional<std::string> configurationValue,
                                           std::shared_ptr<Core::IHttpClient> httpClient,
                                           TmdbMetadataProviderOptions options) {
    // A constructor has no task to carry an error, so bad arguments are thrown directly and no
    // provider comes into being.
    if (!settingsStore) throw Core::ArgumentNullException("settingsStore");
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    detail::ApiSettings settings;
    settings.BaseAddress = detail::NormalizeBaseAddress(options.BaseAddress, "options");
    settings.RequestTimeout = options.RequestTimeout;
    settings.MaxRetryWait = options.MaxRetryWait;
    settings.MaxAnswerBytes = options.MaxAnswerBytes;
    // Zero is refused along with negative values, as every request would have to end at once.
    if (settings.RequestTimeout.count() <= 0) {
        throw Core::ArgumentOutOfRangeException("options", "The request time-out must be positive.");
    }

    auto loggerFactory = options.LoggerFactory ? options.LoggerFactory : Core::LoggerFactory::Default();
    // Even the default factory may be missing; a null logger then takes the messages, so the other
    // code can log without asking.
    Core::Logger logger = loggerFactory ? loggerFactory->CreateLogger("TmdbMetadataProvider") : Core::Logger::Null();
    auto clock = options.Clock ? options.Clock : Core::Clock::Current();

    m_state = std::make_shared<detail::ProviderState>();
    // Without a match store of its own, the provider keeps remembered titles in the same store as
    // the access key.
    m_state->MatchStore = options.MatchStore ? options.MatchStore : settingsStore;
    // A missing configuration value is handed to MakeAccessKey as empty text. The API also gets
    // the settings store, from which a stored key can be read later.
    m_state->Api = std::make_shared<TmdbApi>(httpClient, settingsStore,
                                             detail::MakeAccessKey(configurationValue.value_or(std::string())),
                                             settings, logger, clock, options.MaxCachedAnswers);
    m_state->Log = logger;
    // The options are moved only here, because the lines above still read single fields from them.
    m_state->Options = std::move(options);
    // Makes this client the one for the static key test, in place of any registered before,
    // including one from UseKeyTestClient. It is held weakly, so the registry doesn't keep it
    // alive.
    RegisterKeyTestClient(std::move(httpClient), settings.BaseAddress, false);
}

TmdbMetadataProvider::~TmdbMetadataProvider() = default;

// ---- key step ----

bool TmdbMetadataProvider::IsWellFormedKey(std::string key) { return detail::IsWellFormedKey(key); }

namespace {

void RegisterKeyTestClient(std::shared_ptr<Core::IHttpClient> client, std::string baseAddress, bool strong) {
    auto& registry = KeyTestRegistry();
    std::lock_guard lock(registry.Mutex);
    // Weak must be set first: the next line may move the client away, and the weak reference would
    // then be empty. A weak registration also clears Strong and so releases a client held until
    // now.
    registry.Weak = client;
    registry.Strong = strong ? std::move(client) : nullptr;
    registry.BaseAddress = std::move(baseAddress);
}

}  // namespace

// Holds the client strongly, so the key can be tested before a provider exists, even if the caller
// keeps no reference. Errors are thrown directly, as there is no task to carry them.
void TmdbMetadataProvider::UseKeyTestClient(std::shared_ptr<Core::IHttpClient> httpClient, std::string baseAddress) {
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    RegisterKeyTestClient(std::move(httpClient), detail::NormalizeBaseAddress(std::move(baseAddress), "baseAddress"),
                          true);
}

Task<std::int32_t> TmdbMetadataProvider::TestKeyAsync(std::string key, CancellationToken cancellationToken) {
    return Guarded([&] {
        // Client and address are copied out inside the inner block, so the lock is free again
        // before the request starts and a new registration doesn't have to wait for the network.
        std::shared_ptr<Core::IHttpClient> client;
        std::string baseAddress;
        {
            auto& registry = KeyTestRegistry();
            std::lock_guard lock(registry.Mutex);
            // Weak is set for both kinds of registration, so this one lookup serves them both. It
            // gives null when nothing was registered or the client has since been destroyed.
            client = registry.Weak.lock();
            baseAddress = registry.BaseAddress;
        }
        if (!client) throw Core::InvalidOperationException("No HTTP client is registered for the TMDb key test.");
        return TestKeyAsync(std::move(key), std::move(client), std::move(baseAddress), cancellationToken);
    });
}

// Tests a key with the given client without storing it or touching the registry. Its three results
// are KeyAccepted, KeyRefused and KeyNotChecked, the last when the service gave no verdict on the
// key.
Task<std::int32_t> TmdbMetadataProvider::TestKeyAsync(std::string key, std::shared_ptr<Core::IHttpClient> httpClient,
                                                      std::string baseAddress, CancellationToken cancellationToken) {
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    detail::ApiSettings settings;
    settings.BaseAddress = detail::NormalizeBaseAddress(std::move(baseAddress), "baseAddress");
    cancellationToken.ThrowIfCancellationRequested();
    // A key of the wrong form is refused without a request. This check also allows the next line
    // to take the value out of the optional unasked.
    if (!detail::IsWellFormedKey(key)) co_return KeyRefused;
    const detail::AccessKey accessKey = *detail::MakeAccessKey(key);
    const Core::Logger logger = StaticLogger();

    Core::HttpResponse response;
    bool reached = true;
    try {
        Task<Core::HttpResponse> exchange =
            detail::ExchangeAsync(httpClient, settings, logger, "/authentication", {}, accessKey, cancellationToken);
        response = co_await exchange;
    } catch (const Core::HttpRequestException&) {
        reached = false;  // logged by the exchange
    }
    if (!reached) co_return KeyNotChecked;
    if (response.IsSuccessStatusCode()) co_return CheckSucceeded(response) ? KeyAccepted : KeyRefused;
    if (response.StatusCode == 401) co_return KeyRefused;
    // Statuses such as 429 or 500 say nothing about the key, so it is not called refused.
    co_return KeyNotChecked;
}

// ---- IMetadataProvider ----

Task<TitleList> TmdbMetadataProvider::GetCategoryTitlesAsync(std::int32_t categoryId, Language language,
                                                             std::int32_t listMode,
                                                             CancellationToken cancellationToken) {
    return Guarded([&] {
        // The mode is checked before the language is noted, so a refused call changes nothing.
        RequireRange(listMode, 0, 2, "listMode");
        m_state->NoteLanguage(language);
        // Always the first page; later ones come through GetMoreTitlesAsync with the selector that
        // FilmCategory builds from the same id and mode.
        return PagedListAsync(m_state, CategoryQuery(m_state, MediaKind::Film, categoryId, listMode), language, 1, {},
                              cancellationToken);
    });
}

namespace {

// Reads the genres as the subject of the call, not as a reference. It therefore goes straight to
// GetAsync, and a failure reaches the caller, where OptionalAnswerAsync would leave the genres
// out.
Task<std::vector<Core::CatalogSection>> CategoriesAsync(State s, std::string path, Language language,
                                                        CancellationToken token) {
    token.ThrowIfCancellationRequested();
    s->NoteLanguage(language);
    Task<Answer> loading = s->Api->GetAsync(path, LanguageQuery(detail::ToRequestLanguage(language)),
                                            detail::AnswerShape::Genres, s->Options.ReferenceCacheTime, token);
    const Answer answer = co_await loading;
    if (!answer) co_return std::vector<Core::CatalogSection>();
    co_return detail::MapCategories(*answer);
}

}  // namespace

Task<std::vector<Core::CatalogSection>> TmdbMetadataProvider::GetCategoriesAsync(Language language,
                                                                                CancellationToken cancellationToken) {
    return Guarded([&] {
        return CategoriesAsync(m_state, "/genre/movie/list", language, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetOtherCategoryTitlesAsync(std::int32_t categoryId, Language language,
                                                                  std::int32_t listMode,
                                                                  CancellationToken cancellationToken) {
    return Guarded([&] {
        // The series counterpart of GetCategoryTitlesAsync, with the same modes; only the kind
        // differs, and with it the path and the names of the date fields.
        RequireRange(listMode, 0, 2, "listMode");
        m_state->NoteLanguage(language);
        return PagedListAsync(m_state, CategoryQuery(m_state, MediaKind::Series, categoryId, listMode), language, 1, {},
                              cancellationToken);
    });
}

Task<std::vector<Core::CatalogSection>> TmdbMetadataProvider::GetOtherCategoriesAsync(
    Language language, CancellationToken cancellationToken) {
    return Guarded([&] {
        return CategoriesAsync(m_state, "/genre/tv/list", language, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetListScreenTitlesAsync(std::string listSelector, Language language,
                                                               CancellationToken cancellationToken) {
    return Guarded([&] {
        // The selector is read before the language is noted, so a text that is no selector fails
        // without side effects. Moving the result on is fine, as it is used only once.
        TmdbListSelector selector = ParseSelector(listSelector);
        m_state->NoteLanguage(language);
        return SelectorListAsync(m_state, std::move(selector), language, 1, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetMoreTitlesAsync(std::string listSelector, std::int32_t page,
                                                         CancellationToken cancellationToken) {
    return Guarded([&] {
        RequirePage(page);
        TmdbListSelector selector = ParseSelector(listSelector);
        // This call has no language parameter and takes the last noted one, so page 2 comes in the
        // language of page 1 as long as no call with another language came between.
        return SelectorListAsync(m_state, std::move(selector), m_state->RecentLanguage(), page, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetFeaturedListAsync(std::int32_t kind, Language language,
                                                           CancellationToken cancellationToken) {
    return Guarded([&] {
        // Kind 0 lists films and 1 series, the same two values that Parse allows in
        // "featured/<kind>".
        RequireRange(kind, 0, 1, "kind");
        m_state->NoteLanguage(language);
        return PagedListAsync(m_state, FeaturedQuery(kind), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetSecondFeaturedListAsync(Language language, std::int32_t kind,
                                                                 std::optional<std::string> contentCode,
                                                                 CancellationToken cancellationToken) {
    return Guarded([&] {
        RequireRange(kind, 0, 1, "kind");
        // The code comes straight from the caller here. On the way through a selector, Parse has
        // already brought it to two upper-case letters.
        const auto code = detail::NormalizeContentCode(contentCode);
        m_state->NoteLanguage(language);
        return PagedListAsync(m_state, SecondFeaturedQuery(kind, code), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetRowList1Async(Language language, std::optional<std::string> contentCode,
                                                       CancellationToken cancellationToken) {
    return Guarded([&] {
        const auto code = detail::NormalizeContentCode(contentCode);
        m_state->NoteLanguage(language);
        // The code decides between the generally popular series and those from one country; later
        // pages need a selector with the same code to continue the same list.
        return PagedListAsync(m_state, RowQuery(1, code), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetRowList2Async(Language language, CancellationToken cancellationToken) {
    return Guarded([&] {
        m_state->NoteLanguage(language);
        // This row takes no content code, so none is passed. The films in it can depend on the
        // region of the language.
        return PagedListAsync(m_state, RowQuery(2, std::nullopt), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetRowList3Async(Language language, std::optional<std::string> contentCode,
                                                       CancellationToken cancellationToken) {
    return Guarded([&] {
        const auto code = detail::NormalizeContentCode(contentCode);
        m_state->NoteLanguage(language);
        // With a code, this row turns from the service's own list of top films into a search by
        // country and average vote.
        return PagedListAsync(m_state, RowQuery(3, code), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetRowList4Async(Language language, CancellationToken cancellationToken) {
    return Guarded([&] {
        m_state->NoteLanguage(language);
        // A list of series, for which no region is sent, so only the language affects the result.
        return PagedListAsync(m_state, RowQuery(4, std::nullopt), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetRowList5Async(Language language, CancellationToken cancellationToken) {
    return Guarded([&] {
        m_state->NoteLanguage(language);
        // Upcoming films depend on the region as well, which PagedListAsync takes from the
        // language.
        return PagedListAsync(m_state, RowQuery(5, std::nullopt), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetRowList6Async(Language language, CancellationToken cancellationToken) {
    return Guarded([&] {
        m_state->NoteLanguage(language);
        // Row 6 is the default branch of RowQuery.
        return PagedListAsync(m_state, RowQuery(6, std::nullopt), language, 1, {}, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetGridTitlesAsync(std::string titleId, Language language,
                                                         CancellationToken cancellationToken) {
    return Guarded([&] {
        // Empty text is an argument error, while text that is no title id gives an empty list from
        // RelatedAsync.
        RequireText(titleId, "titleId");
        m_state->NoteLanguage(language);
        return RelatedAsync(m_state, std::move(titleId), language, 1, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetGridTitles2Async(std::string groupId, Language language,
                                                          CancellationToken cancellationToken) {
    return Guarded([&] {
        RequireText(groupId, "groupId");
        m_state->NoteLanguage(language);
        // Goes to the same function as the selector "group/<group id>", so both ways show the same
        // titles.
        return GroupAsync(m_state, std::move(groupId), language, 1, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetGridTitles3Async(std::string creditId, Language language,
                                                          CancellationToken cancellationToken) {
    return Guarded([&] {
        RequireText(creditId, "creditId");
        m_state->NoteLanguage(language);
        // The id is a person's plain number; CreditAsync turns it into the request for that
        // person's credits.
        return CreditAsync(m_state, std::move(creditId), language, 1, cancellationToken);
    });
}

namespace {

Task<std::optional<CatalogTitle>> RememberedAsync(State s, std::string sourceId, std::string fileKey,
                                                  CancellationToken token) {
    // These checks run inside the coroutine, so a failure is stored in the task. The store is not
    // touched until both texts and the token have passed.
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    token.ThrowIfCancellationRequested();
    Task<std::optional<std::string>> reading = s->MatchStore->GetValueAsync(MatchKey(sourceId, fileKey), token);
    const std::optional<std::string> stored = co_await reading;
    if (!stored) co_return std::nullopt;
    auto title = detail::DecodeTitle(*stored);
    // The stored text "null" counts as no title without a message. Any other text that can't be
    // decoded is logged and then treated the same way, so the caller isn't stopped by a damaged
    // entry.
    if (!title && *stored != "null") s->Log.Warning("A remembered title match could not be read; it counts as none");
    co_return title;
}

Task<> RememberAsync(State s, std::string sourceId, std::string fileKey, std::optional<CatalogTitle> title,
                     CancellationToken token) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    token.ThrowIfCancellationRequested();
    // A missing title is encoded and written too, not removed; taking an entry out is left to
    // ForgetAsync. An earlier match under the same key is replaced.
    Task<> writing = s->MatchStore->SetValueAsync(MatchKey(sourceId, fileKey), detail::EncodeTitle(title), token);
    co_await writing;
}

Task<> ForgetAsync(State s, std::string sourceId, std::string fileKey, std::string kind, CancellationToken token) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    // Only one kind is accepted, and the check comes before the removal, so a call meant for
    // another kind of entry deletes nothing.
    if (kind != Core::MetadataMatchKey) throw Core::ArgumentException("The kind must be MetadataMatchKey.", "kind");
    token.ThrowIfCancellationRequested();
    Task<> removing = s->MatchStore->RemoveValueAsync(MatchKey(sourceId, fileKey), token);
    co_await removing;
}

Task<bool> CheckAccessOfAsync(State s, CancellationToken token) {
    token.ThrowIfCancellationRequested();
    Task<std::optional<detail::AccessKey>> reading = s->Api->ReadKeyAsync(token);
    const auto key = co_await reading;
    // Without a key the answer is false at once and no request is sent.
    if (!key) co_return false;
    Task<Core::HttpResponse> checking = s->Api->SendAsync("/authentication", {}, *key, token);
    const Core::HttpResponse response = co_await checking;
    if (response.IsSuccessStatusCode()) co_return CheckSucceeded(response);
    if (response.StatusCode == 401) co_return false;
    // Only success and 401 say something about the key. Any other status is thrown with its
    // number, unlike in TestKeyAsync, which reports it as "not checked".
    throw Core::HttpRequestException("TMDb answered " + std::to_string(response.StatusCode) + " to the key check.",
                                     response.StatusCode);
}

}  // namespace

Task<std::optional<CatalogTitle>> TmdbMetadataProvider::GetRememberedTitleAsync(std::string sourceId,
                                                                                std::string fileKey,
                                                                                CancellationToken cancellationToken) {
    return Guarded([&] {
        // The parameters are moved into the coroutine, which owns them from then on and may run on
        // after this method has returned.
        return RememberedAsync(m_state, std::move(sourceId), std::move(fileKey), cancellationToken);
    });
}

Task<> TmdbMetadataProvider::RememberTitleAsync(std::string sourceId, std::string fileKey,
                                                std::optional<CatalogTitle> title,
                                                CancellationToken cancellationToken) {
    return Guarded([&] {
        return RememberAsync(m_state, std::move(sourceId), std::move(fileKey), std::move(title), cancellationToken);
    });
}

Task<bool> TmdbMetadataProvider::CheckAccessAsync(CancellationToken cancellationToken) {
    // Tests the key the provider would use now, where the static TestKeyAsync tests one handed to
    // it.
    return Guarded([&] {
        return CheckAccessOfAsync(m_state, cancellationToken);
    });
}

Task<> TmdbMetadataProvider::ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey, std::string kind,
                                                        CancellationToken cancellationToken) {
    return Guarded([&] {
        return ForgetAsync(m_state, std::move(sourceId), std::move(fileKey), std::move(kind), cancellationToken);
    });
}

namespace {

Task<std::optional<CatalogTitle>> SeriesAsync(State s, std::string titleId, Language language,
                                              CancellationToken token) {
    RequireText(titleId, "titleId");
    token.ThrowIfCancellationRequested();
    s->NoteLanguage(language);
    const auto id = TmdbTitleId::Parse(titleId);
    // Film and episode ids give nullopt as well, although an episode id names its series; this
    // call takes series ids only.
    if (!id || id->TitleKind != TmdbTitleId::Kind::Series) co_return std::nullopt;
    Task<std::optional<CatalogTitle>> loading = TitleDetailsAsync(s, MediaKind::Series, id->Id, language, token);
    co_return co_await loading;
}

Task<TitleList> EpisodesAsync(State s, std::string titleId, std::int32_t season, Language language,
                              CancellationToken token) {
    RequireText(titleId, "titleId");
    // Season 0 is allowed, as it holds the specials. An argument error comes before the language
    // is noted.
    if (season < 0) throw Core::ArgumentOutOfRangeException("season", "The season must not be negative.");
    token.ThrowIfCancellationRequested();
    s->NoteLanguage(language);
    const auto id = TmdbTitleId::Parse(titleId);
    // An id of another kind gives an empty list, the same result as a season that has no answer.
    if (!id || id->TitleKind != TmdbTitleId::Kind::Series) co_return TitleList();
    Task<TitleList> loading = SeasonEpisodesAsync(s, id->Id, season, language, token);
    co_return co_await loading;
}

}  // namespace

Task<std::optional<CatalogTitle>> TmdbMetadataProvider::GetSeriesAsync(std::string titleId, Language language,
                                                                       CancellationToken cancellationToken) {
    return Guarded([&] {
        return SeriesAsync(m_state, std::move(titleId), language, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::GetSeasonEpisodesAsync(std::string titleId, std::int32_t season,
                                                             Language language, CancellationToken cancellationToken) {
    return Guarded([&] {
        return EpisodesAsync(m_state, std::move(titleId), season, language, cancellationToken);
    });
}

Task<> TmdbMetadataProvider::ClearCacheAsync(CancellationToken cancellationToken) {
    return Guarded([&] {
        // Checked first, so a cancelled call leaves the cache as it was. The clearing itself is
        // done before the method returns, hence the completed task. Remembered titles are not part
        // of this cache and stay.
        cancellationToken.ThrowIfCancellationRequested();
        m_state->Api->ClearCache();
        return Task<>::CompletedTask();
    });
}

// ---- IMetadataLookup ----

Task<TitleList> TmdbMetadataProvider::SearchFilmsAsync(std::string text, std::optional<std::int32_t> year,
                                                       std::int32_t page, Language language,
                                                       CancellationToken cancellationToken) {
    return Guarded([&] {
        // Page and year are checked in SearchAsync, so both searches follow the same rules.
        return SearchAsync(m_state, MediaKind::Film, std::move(text), year, page, language, cancellationToken);
    });
}

Task<TitleList> TmdbMetadataProvider::SearchSeriesAsync(std::string text, std::optional<std::int32_t> year,
                                                        std::int32_t page, Language language,
                                                        CancellationToken cancellationToken) {
    return Guarded([&] {
        // Differs from the film search only in the kind, but that also lets episode ids and the
        // IMDb ids of episodes lead to a result.
        return SearchAsync(m_state, MediaKind::Series, std::move(text), year, page, language, cancellationToken);
    });
}

namespace {

Task<std::optional<CatalogTitle>> TitleMediaAsync(State s, std::string titleId, Language language,
                                                  CancellationToken token) {
    RequireText(titleId, "titleId");
    token.ThrowIfCancellationRequested();
    s->NoteLanguage(language);
    const auto id = TmdbTitleId::Parse(titleId);
    if (!id) co_return std::nullopt;
    // Takes all three kinds of id. An episode comes by way of its season, a film or series from
    // its details.
    Task<std::optional<CatalogTitle>> loading = TitleByIdAsync(s, *id, language, token);
    co_return co_await loading;
}

// Has no language parameter and notes none; RecentDetailsAsync supplies the last noted one and
// also checks the token.
Task<std::optional<Core::TitleIdentifiers>> IdentifiersAsync(State s, std::string titleId, CancellationToken token) {
    RequireText(titleId, "titleId");
    Task<std::optional<std::pair<std::int64_t, Answer>>> loading = RecentDetailsAsync(s, titleId, token);
    const auto details = co_await loading;
    if (!details) co_return std::nullopt;
    // For an episode id these are the identifiers of its series, since both the answer and the
    // number are those of the series.
    co_return detail::MapIdentifiers(*details->second, details->first);
}

Task<std::vector<Core::TrailerVideo>> LinksAsync(State s, std::string titleId, CancellationToken token) {
    RequireText(titleId, "titleId");
    Task<std::optional<std::pair<std::int64_t, Answer>>> loading = RecentDetailsAsync(s, titleId, token);
    const auto details = co_await loading;
    if (!details) co_return std::vector<Core::TrailerVideo>();
    // The videos came along with the details through append_to_response, so no second request is
    // needed. An answer without them gives an empty list.
    const Json* videos = detail::Object(*details->second, "videos");
    if (videos == nullptr) co_return std::vector<Core::TrailerVideo>();
    co_return detail::MapVideos(*videos, detail::ToRequestLanguage(s->RecentLanguage()));
}

Task<std::optional<CatalogTitle>> EpisodeByKeyAsync(State s, std::string seriesKey, std::int32_t season,
                                                    std::int32_t episode, Language language, CancellationToken token) {
    RequireText(seriesKey, "seriesKey");
    if (season < 0) throw Core::ArgumentOutOfRangeException("season", "The season must not be negative.");
    if (episode < 0) throw Core::ArgumentOutOfRangeException("episode", "The episode must not be negative.");
    token.ThrowIfCancellationRequested();
    s->NoteLanguage(language);
    const auto id = TmdbTitleId::Parse(seriesKey);
    // Accepts a series id or the id of any of its episodes. From the latter only the series number
    // is used; season and episode come from the arguments.
    if (!id || id->TitleKind == TmdbTitleId::Kind::Film) co_return std::nullopt;
    Task<std::optional<CatalogTitle>> loading = EpisodeAsync(s, id->Id, season, episode, language, token);
    co_return co_await loading;
}

Task<std::optional<Core::CreditInfo>> CreditInfoAsync(State s, std::string creditId, Language language,
                                                      CancellationToken token) {
    // Empty text is an error, but an id that is no plain number gives nullopt further down,
    // without a request.
    RequireText(creditId, "creditId");
    token.ThrowIfCancellationRequested();
    s->NoteLanguage(language);
    const auto id = TmdbTitleId::ParsePlainId(creditId);
    if (!id) co_return std::nullopt;
    const std::string path = "/person/" + std::to_string(*id);
    const RequestLanguage requestLanguage = detail::ToRequestLanguage(language);
    Task<Answer> loading = s->Api->GetAsync(path, LanguageQuery(requestLanguage), detail::AnswerShape::Details,
                                            s->Options.DetailsCacheTime, token);
    const Answer person = co_await loading;
    if (!person) co_return std::nullopt;
    Core::CreditInfo info{detail::TextOr(*person, "biography")};
    // Biographies are often untranslated: fall back to the English one.
    if (info.Description.empty() && requestLanguage.BaseLanguage != "en") {
        // The second request is sent only when the biography is empty and the first one wasn't in
        // English already, as it would then bring the same empty text.
        QueryFields english{{"language", "en-US"}};
        Task<Answer> fallback = s->Api->GetAsync(path, std::move(english), detail::AnswerShape::Details,
                                                 s->Options.DetailsCacheTime, token);
        const Answer englishPerson = co_await fallback;
        // If there is no English answer either, the description stays empty and the person still
        // counts as found. A failed second request, however, fails the whole call.
        if (englishPerson) info.Description = detail::TextOr(*englishPerson, "biography");
    }
    co_return info;
}

}  // namespace

Task<std::optional<CatalogTitle>> TmdbMetadataProvider::GetTitleMediaAsync(std::string titleId, Language language,
                                                                           CancellationToken cancellationToken) {
    return Guarded([&] {
        return TitleMediaAsync(m_state, std::move(titleId), language, cancellationToken);
    });
}

Task<std::optional<Core::TitleIdentifiers>> TmdbMetadataProvider::LookUpTitleAsync(
    std::string titleId, CancellationToken cancellationToken) {
    return Guarded([&] {
        // Needs no language from the caller; identifiers are read from the same details request
        // the title screen makes.
        return IdentifiersAsync(m_state, std::move(titleId), cancellationToken);
    });
}

Task<std::vector<Core::TrailerVideo>> TmdbMetadataProvider::GetTitleLinksAsync(std::string titleId,
                                                                              CancellationToken cancellationToken) {
    return Guarded([&] {
        // The last noted language decides which videos are asked for and is passed to the mapping
        // as well.
        return LinksAsync(m_state, std::move(titleId), cancellationToken);
    });
}

Task<std::optional<CatalogTitle>> TmdbMetadataProvider::GetTitleByKeyAsync(std::string seriesKey, std::int32_t season,
                                                                           std::int32_t episode, Language language,
                                                                           CancellationToken cancellationToken) {
    return Guarded([&] {
        // The checks on season and episode are made in EpisodeByKeyAsync, where 0 is allowed for
        // both.
        return EpisodeByKeyAsync(m_state, std::move(seriesKey), season, episode, language, cancellationToken);
    });
}

Task<std::optional<Core::CreditInfo>> TmdbMetadataProvider::GetGridExtraTitlesAsync(
    std::string creditId, Language language, CancellationToken cancellationToken) {
    return Guarded([&] {
        // Returns the person's description only; the titles belonging to the same id come from
        // GetGridTitles3Async.
        return CreditInfoAsync(m_state, std::move(creditId), language, cancellationToken);
    });
}

}  // namespace Tavro::Metadata::Tmdb

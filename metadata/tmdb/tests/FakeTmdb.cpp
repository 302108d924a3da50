/*
 * Plays the TMDb API for tests: FakeTmdb fills a scripted HTTP server with answers, and
 * ProviderFixture points a provider at that server through a real curl client. The helpers at the
 * top build films, series, details and a season, and the constructor reuses them across lists,
 * searches and credits, so the same title turns up in several answers. Handlers set through Answer
 * or AnswerRaw check the key before they answer. ReleasableHttpClient stands between provider and
 * curl, and the fixture's destructor cuts that link before its members are destroyed.
 */
#include "FakeTmdb.h"

#include <algorithm>
#include <cctype>

#include "net/curl/CurlHttpClient.h"

namespace Tavro::Metadata::Tmdb::Tests {

using Testing::RecordedRequest;
using Testing::ScriptedResponse;

namespace {

// Two ways to sign in are accepted: the key as the api_key parameter, or the read token as a
// bearer header. One match is enough, so a wrong parameter does not matter if the header is right.
bool HasAcceptedKey(const RecordedRequest& request) {
    if (request.QueryParameter("api_key") == std::string(FakeTmdb::ApiKey)) return true;
    return request.Header("Authorization") == "Bearer " + std::string(FakeTmdb::ReadToken);
}

ScriptedResponse Refused() {
    return ScriptedResponse::Json(
        FakeTmdb::ErrorBody(7, "Invalid API key: You must be granted a valid key.").dump(), 401);
}

// The cast to unsigned char is needed because std::tolower is undefined for most negative values,
// and the bytes of Czech letters are negative where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Json WithType(Json item, const char* type) {
    item["media_type"] = type;
    return item;
}

// The original title differs from the title, so mapping must give an alternative name.
Json Matrix() {
    Json item = FakeTmdb::FilmItem(603, "Matrix", "1999-03-30");
    item["original_title"] = "The Matrix";
    item["genre_ids"] = {28, 878};
    item["poster_path"] = "/matrix-poster.jpg";
    item["backdrop_path"] = "/matrix-backdrop.jpg";
    item["vote_average"] = 8.2;
    item["vote_count"] = 26000;
    return item;
}

Json Reloaded() {
    Json item = FakeTmdb::FilmItem(604, "Matrix Reloaded", "2003-05-15");
    item["original_title"] = "The Matrix Reloaded";
    return item;
}

Json Revolutions() { return FakeTmdb::FilmItem(605, "Matrix Revolutions", "2003-11-05"); }

// Carries genre 10765, which only the series genre list knows, so a lookup in the film list would
// lose it.
Json Thrones() {
    Json item = FakeTmdb::SeriesItem(1399, "Hra o trůny", "2011-04-17");
    item["original_name"] = "Game of Thrones";
    item["genre_ids"] = {18, 10765};
    item["poster_path"] = "/got-poster.jpg";
    item["backdrop_path"] = "/got-backdrop.jpg";
    return item;
}

Json MatrixDetails() {
    Json details = Matrix();
    // Details give genres as objects with names, so the ids of the list item are removed.
    details.erase("genre_ids");
    details["genres"] = Json::array({{{"id", 28}, {"name", "Akční"}}, {{"id", 878}, {"name", "Sci-Fi"}}});
    details["runtime"] = 136;
    details["imdb_id"] = "tt0133093";
    details["belongs_to_collection"] = {{"id", 2344}, {"name", "Matrix – kolekce"}, {"poster_path", nullptr}};
    // The cast stands in the order 2, 0, 1, so mapping must sort it to 6384, 2975, 530. Person
    // 6384 is also a director in the crew and must appear only once; director 9340 follows the
    // cast, and producer 1091 is left out.
    details["credits"] = {
        {"id", 603},
        {"cast", Json::array({{{"id", 530}, {"name", "Carrie-Anne Moss"}, {"character", "Trinity"}, {"order", 2}},
                              {{"id", 6384}, {"name", "Keanu Reeves"}, {"character", "Neo"}, {"order", 0}},
                              {{"id", 2975}, {"name", "Laurence Fishburne"}, {"character", "Morpheus"}, {"order", 1}}})},
        {"crew", Json::array({{{"id", 9340}, {"name", "Lana Wachowski"}, {"job", "Director"}},
                              {{"id", 1091}, {"name", "Joel Silver"}, {"job", "Producer"}},
                              {{"id", 6384}, {"name", "Keanu Reeves"}, {"job", "Director"}}})}};
    details["external_ids"] = {{"id", 603}, {"imdb_id", "tt0133093"}, {"wikidata_id", "Q83495"}};
    auto video = [](const char* key, const char* site, const char* type, bool official, const char* language,
                    const char* published) {
        return Json{{"id", std::string("v-") + key}, {"key", key},       {"site", site},
                    {"type", type},                  {"official", official}, {"iso_639_1", language},
                    {"iso_3166_1", "US"},            {"name", std::string("Video ") + key},
                    {"size", 1080},                  {"published_at", published}};
    };
    // With the base language "cs", MapVideos gives trailer-cs, trailer-en-new, trailer-en-old,
    // trailer-unofficial, teaser-en, trailer-vimeo. The clip is dropped for its type. The Czech
    // trailer wins although it is the oldest, because language ranks before the date; the Vimeo
    // one comes last because the site ranks before everything else.
    details["videos"] = {
        {"results",
         Json::array({video("teaser-en", "YouTube", "Teaser", true, "en", "2021-01-01T10:00:00.000Z"),
                      video("clip-en", "YouTube", "Clip", true, "en", "2022-01-01T10:00:00.000Z"),
                      video("trailer-unofficial", "YouTube", "Trailer", false, "en", "2020-01-01T10:00:00.000Z"),
                      video("trailer-vimeo", "Vimeo", "Trailer", true, "en", "2020-01-01T10:00:00.000Z"),
                      video("trailer-en-old", "YouTube", "Trailer", true, "en", "2015-01-01T10:00:00.000Z"),
                      video("trailer-en-new", "YouTube", "Trailer", true, "en", "2019-01-01T10:00:00.000Z"),
                      video("trailer-cs", "YouTube", "Trailer", true, "cs", "2010-01-01T10:00:00.000Z")})}};
    return details;
}

Json ThronesDetails() {
    Json details = Thrones();
    details.erase("genre_ids");
    details["genres"] = Json::array({{{"id", 18}, {"name", "Drama"}}, {{"id", 10765}, {"name", "Sci-Fi & Fantasy"}}});
    // Differs from the seasons listed below, so a test can tell the reported count of 8 from a
    // count of the list, which would give 1.
    details["number_of_seasons"] = 8;
    details["number_of_episodes"] = 73;
    details["episode_run_time"] = Json::array({60});
    details["created_by"] = Json::array({{{"id", 9813}, {"name", "David Benioff"}, {"credit_id", "x"}}});
    details["seasons"] = Json::array({{{"season_number", 0}, {"episode_count", 14}},
                                      {{"season_number", 1}, {"episode_count", 3}}});
    details["credits"] = {{"cast", Json::array({{{"id", 22970}, {"name", "Peter Dinklage"}, {"order", 0}}})},
                          {"crew", Json::array()}};
    details["external_ids"] = {{"id", 1399}, {"imdb_id", "tt0944947"}, {"tvdb_id", 121361}};
    details["videos"] = {{"results", Json::array()}};
    return details;
}

// Episodes stand in the order 2, 1, 3, so the mapping has to sort them. Episode 3 has neither
// runtime nor still: its runtime stays unknown and its backdrop falls back to the one of the
// series.
Json ThronesSeason1() {
    auto episode = [](int number, const char* name, std::optional<int> runtime, const char* still) {
        Json item = {{"id", 63055 + number}, {"episode_number", number}, {"season_number", 1},
                     {"show_id", 1399},      {"name", name},             {"overview", std::string("Díl ") + name},
                     {"air_date", "2011-04-17"}, {"vote_average", 7.9},  {"vote_count", 100}};
        item["runtime"] = runtime ? Json(*runtime) : Json(nullptr);
        item["still_path"] = still ? Json(still) : Json(nullptr);
        return item;
    };
    return {{"_id", "5256c8c219c2956ff604858a"},
            {"id", 3624},
            {"name", "Řada 1"},
            {"season_number", 1},
            {"poster_path", "/got-s1.jpg"},
            {"episodes", Json::array({episode(2, "Královská cesta", 56, "/s1e2.jpg"),
                                      episode(1, "Zima se blíží", 62, "/s1e1.jpg"),
                                      episode(3, "Lord Sníh", std::nullopt, nullptr)})}};
}

}  // namespace

// The title is also the original_title, so a film gets no alternative name until a caller
// overwrites one of them. Genre 18 is in both genre lists.
Json FakeTmdb::FilmItem(std::int64_t id, std::string title, std::string releaseDate) {
    return {{"id", id},
            {"title", title},
            {"original_title", title},
            {"original_language", "en"},
            {"overview", "O filmu " + title},
            {"release_date", releaseDate},
            {"poster_path", nullptr},
            {"backdrop_path", nullptr},
            {"genre_ids", Json::array({18})},
            {"popularity", 10.5},
            {"vote_average", 7.0},
            {"vote_count", 1000},
            {"adult", false},
            {"video", false}};
}

Json FakeTmdb::SeriesItem(std::int64_t id, std::string name, std::string firstAirDate) {
    return {{"id", id},
            {"name", name},
            {"original_name", name},
            {"original_language", "en"},
            {"overview", "O seriálu " + name},
            {"first_air_date", firstAirDate},
            {"poster_path", nullptr},
            {"backdrop_path", nullptr},
            {"genre_ids", Json::array({18})},
            {"origin_country", Json::array({"US"})},
            {"popularity", 20.0},
            {"vote_average", 8.0},
            {"vote_count", 500},
            {"adult", false}};
}

// The total_results value assumes that every page is as full as this one: 2 results over 3 pages
// give 6.
Json FakeTmdb::Page(std::vector<Json> results, int page, int totalPages) {
    return {{"page", page},
            {"results", results},
            {"total_pages", totalPages},
            {"total_results", static_cast<int>(results.size()) * totalPages}};
}

Json FakeTmdb::ErrorBody(int code, std::string message) {
    return {{"success", false}, {"status_code", code}, {"status_message", message}};
}

// Ids must agree across the answers: /movie/603, collection 2344, person 6384 and the /find
// answers lead to titles built by the same helpers, so changing an id in one place breaks the
// links between them.
FakeTmdb::FakeTmdb() {
    Answer("/configuration",
           {{"images",
             {{"base_url", "http://images.example.test/t/p/"},
              {"secure_base_url", ImageBase},
              {"poster_sizes", {"w92", "w154", "w185", "w342", "w500", "w780", "original"}},
              {"backdrop_sizes", {"w300", "w780", "w1280", "original"}},
              {"still_sizes", {"w92", "w185", "w300", "original"}},
              {"profile_sizes", {"w45", "w185", "h632", "original"}},
              {"logo_sizes", {"w45", "original"}}}},
            {"change_keys", {"adult", "air_date"}}});
    Answer("/genre/movie/list", {{"genres", Json::array({{{"id", 28}, {"name", "Akční"}},
                                                         {{"id", 878}, {"name", "Sci-Fi"}},
                                                         {{"id", 18}, {"name", "Drama"}}})}});
    Answer("/genre/tv/list", {{"genres", Json::array({{{"id", 18}, {"name", "Drama"}},
                                                      {{"id", 10765}, {"name", "Sci-Fi & Fantasy"}}})}});
    Answer("/authentication", {{"success", true}, {"status_code", 1}, {"status_message", "Success."}});

    // One distinct title per list, then a shared one.
    const std::vector<std::pair<const char*, std::int64_t>> filmLists = {
        {"/trending/movie/week", 1001}, {"/movie/now_playing", 1002}, {"/discover/movie", 1003},
        {"/movie/popular", 1004},       {"/movie/top_rated", 1005},   {"/movie/upcoming", 1006}};
    for (const auto& [path, id] : filmLists) {
        std::vector<Json> items = {FilmItem(id, std::string("Film ") + std::to_string(id), "2020-02-02"), Matrix()};
        if (std::string_view(path).starts_with("/trending")) {
            for (auto& item : items) item = WithType(item, "movie");
            // The media_type "person" gives no kind, so mapping must leave two titles of these
            // three items.
            items.push_back({{"id", 6384}, {"name", "Keanu Reeves"}, {"media_type", "person"}});
        }
        Answer(path, Page(items));
    }
    const std::vector<std::pair<const char*, std::int64_t>> seriesLists = {
        {"/trending/tv/week", 2001}, {"/tv/on_the_air", 2002}, {"/discover/tv", 2003},
        {"/tv/popular", 2004},       {"/tv/top_rated", 2005},  {"/tv/airing_today", 2006}};
    for (const auto& [path, id] : seriesLists) {
        std::vector<Json> items = {SeriesItem(id, std::string("Seriál ") + std::to_string(id), "2019-09-09"),
                                   Thrones()};
        if (std::string_view(path).starts_with("/trending")) {
            for (auto& item : items) item = WithType(item, "tv");
        }
        Answer(path, Page(items));
    }

    Answer("/movie/603", MatrixDetails());
    // A sparse details answer: an empty genre list and a null imdb_id, with no runtime, credits or
    // videos, so mapping has to do without them.
    Json reloaded = Reloaded();
    reloaded["genres"] = Json::array();
    reloaded["external_ids"] = {{"imdb_id", nullptr}};
    Answer("/movie/604", reloaded);
    // Matrix is listed among its own recommendations, so its id has to go to MapPage as excludeId
    // to leave only the other two.
    Answer("/movie/603/recommendations", Page({Reloaded(), Matrix(), Revolutions()}));
    Answer("/tv/1399", ThronesDetails());
    Answer("/tv/1399/season/1", ThronesSeason1());
    Answer("/tv/1399/recommendations", Page({SeriesItem(1402, "Živí mrtví", "2010-10-31"), Thrones()}));

    // The parts are stored as 605, 603, 604, while their release dates demand 603, 604, 605.
    Json firstPart = Revolutions();
    Json secondPart = Matrix();
    Json thirdPart = Reloaded();
    // The API's collection example names its parts like series; both forms are read.
    thirdPart["name"] = thirdPart["title"];
    // With title gone, FirstText falls through to name; had it stayed, the name would not be read.
    thirdPart.erase("title");
    Answer("/collection/2344", {{"id", 2344},
                                {"name", "Matrix – kolekce"},
                                {"parts", Json::array({WithType(firstPart, "movie"), WithType(secondPart, "movie"),
                                                       WithType(thirdPart, "movie")})}});

    Answer("/person/6384", {{"id", 6384}, {"name", "Keanu Reeves"}, {"biography", "Kanadský herec."}});
    // Needs its own handler because the answer depends on the language parameter: only "en-US"
    // gets a biography, and other requests get an empty one. Since this bypasses Answer, the
    // handler must check the key itself.
    Server.On("GET", "/3/person/530", [](const RecordedRequest& request) {
        if (!HasAcceptedKey(request)) return Refused();
        const bool english = request.QueryParameter("language") == "en-US";
        Json person = {{"id", 530}, {"name", "Carrie-Anne Moss"}, {"biography", english ? "Canadian actress." : ""}};
        return ScriptedResponse::Json(person.dump());
    });
    // Popularities 80, 30 and 5 demand the order 603, 604, 31911, while the cast lists 604 first.
    // The crew repeats 603, so four entries must become three titles.
    Json credited = Matrix();
    credited["popularity"] = 80.0;
    Json credited2 = Reloaded();
    credited2["popularity"] = 30.0;
    Json credited3 = SeriesItem(31911, "Seriál s Keanu", "2005-01-01");
    credited3["popularity"] = 5.0;
    Json crewDuplicate = credited;
    crewDuplicate["job"] = "Producer";
    Answer("/person/6384/combined_credits",
           {{"id", 6384},
            {"cast", Json::array({WithType(credited2, "movie"), WithType(credited, "movie"), WithType(credited3, "tv")})},
            {"crew", Json::array({WithType(crewDuplicate, "movie")})}});

    // Searches for a part of the lower-cased query, so "The MATRIX" matches. Without a year both
    // films come back, because a missing parameter is not equal to "1999"; with year 1999 only the
    // first does. No match gives an empty page with 0 total pages.
    Server.On("GET", "/3/search/movie", [](const RecordedRequest& request) {
        if (!HasAcceptedKey(request)) return Refused();
        const std::string query = Lower(request.QueryParameter("query").value_or(""));
        std::vector<Json> results;
        if (query.find("matrix") != std::string::npos) {
            results.push_back(Matrix());
            if (request.QueryParameter("year") != "1999") results.push_back(Reloaded());
        }
        return ScriptedResponse::Json(Page(results, 1, results.empty() ? 0 : 1).dump());
    });
    Server.On("GET", "/3/search/tv", [](const RecordedRequest& request) {
        if (!HasAcceptedKey(request)) return Refused();
        const std::string query = Lower(request.QueryParameter("query").value_or(""));
        std::vector<Json> results;
        if (query.find("thrones") != std::string::npos || query.find("trůny") != std::string::npos) {
            results.push_back(Thrones());
        }
        return ScriptedResponse::Json(Page(results, 1, results.empty() ? 0 : 1).dump());
    });
    // Each lookup answer names all five lists and has content in one, which tells the kind of the
    // match: a film, a series or, in the last answer, an episode that points to its series by
    // show_id.
    const Json none = Json::array();
    Answer("/find/tt0133093", {{"movie_results", {WithType(Matrix(), "movie")}},
                               {"tv_results", none},
                               {"person_results", none},
                               {"tv_episode_results", none},
                               {"tv_season_results", none}});
    Answer("/find/tt0944947", {{"movie_results", none},
                               {"tv_results", {WithType(Thrones(), "tv")}},
                               {"person_results", none},
                               {"tv_episode_results", none},
                               {"tv_season_results", none}});
    Answer("/find/tt1480055",
           {{"movie_results", none},
            {"tv_results", none},
            {"person_results", none},
            {"tv_episode_results",
             {{{"id", 63056}, {"show_id", 1399}, {"season_number", 1}, {"episode_number", 1},
               {"name", "Zima se blíží"}, {"media_type", "tv_episode"}}}},
            {"tv_season_results", none}});
}

void FakeTmdb::Answer(const std::string& path, Json body, int status) {
    AnswerRaw(path, ScriptedResponse::Json(body.dump(), status));
}

// The response is moved into the handler and copied out for each request, so a path can be asked
// repeatedly. Callers give the path without "/3", which is put in front here.
void FakeTmdb::AnswerRaw(const std::string& path, ScriptedResponse response) {
    Server.On("GET", "/3" + path, [response = std::move(response)](const RecordedRequest& request) {
        return HasAcceptedKey(request) ? response : Refused();
    });
}

// No key check is added here: the responses go to the server as they are, in contrast to
// AnswerRaw.
void FakeTmdb::AnswerSequence(const std::string& path, std::vector<ScriptedResponse> responses) {
    Server.OnSequence("GET", "/3" + path, std::move(responses));
}

std::vector<RecordedRequest> FakeTmdb::RequestsTo(const std::string& path) const {
    return Server.RequestsTo("GET", "/3" + path);
}

// Not a coroutine, so after Release the exception comes out of the call itself and not out of the
// returned task.
Core::Task<Core::HttpResponse> ReleasableHttpClient::SendAsync(Core::HttpRequest request, Core::CancellationToken token) {
    return Inner()->SendAsync(std::move(request), token);
}

Core::Task<Core::HttpStreamingResponse> ReleasableHttpClient::SendStreamingAsync(Core::HttpRequest request,
                                                                                Core::CancellationToken token) {
    return Inner()->SendStreamingAsync(std::move(request), token);
}

void ReleasableHttpClient::Release() {
    std::lock_guard lock(m_mutex);
    m_inner.reset();
}

// Returns a copy of the pointer made under the lock, so a Release on another thread cannot clear
// it between the null check and the return.
std::shared_ptr<Core::IHttpClient> ReleasableHttpClient::Inner() const {
    std::lock_guard lock(m_mutex);
    if (!m_inner) throw Core::HttpRequestException("The test's HTTP client was released.");
    return m_inner;
}

ProviderFixture::ProviderFixture(std::optional<std::string> storedKey, std::optional<std::string> configuredKey,
                                 TmdbMetadataProviderOptions options)
    : Settings(std::make_shared<Core::InMemorySettingsStore>()),
      Http(std::make_shared<ReleasableHttpClient>(std::make_shared<Net::Curl::CurlHttpClient>())) {
    // The key is stored, and waited for, before the provider is created, so the provider finds it
    // from the start.
    if (storedKey) Settings->SetValueAsync(std::string(TmdbApiKeySetting), *storedKey).Wait();
    // Replaces a base address the caller may have set, so requests go to the fake server; the
    // other options pass through unchanged.
    options.BaseAddress = Tmdb.BaseAddress();
    Provider = std::make_shared<TmdbMetadataProvider>(Settings, configuredKey, Http, std::move(options));
}

// The body runs before the members are destroyed, so a provider that a test still holds gets an
// HttpRequestException on a later request instead of reaching for a server that is going away.
ProviderFixture::~ProviderFixture() { Http->Release(); }

}  // namespace Tavro::Metadata::Tmdb::Tests

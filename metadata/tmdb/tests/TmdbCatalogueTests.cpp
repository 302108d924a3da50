// The provider against the scripted API: what each operation asks for and how the answers map.

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "FakeTmdb.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/trailers/TrailerSelection.h"

namespace Tavro::Metadata::Tmdb::Tests {
namespace {

using Core::CatalogTitle;
using Core::Task;
using TitleList = std::vector<CatalogTitle>;

const std::optional<std::string> Czech = std::string("cs-CZ");

std::vector<std::string> IdsOf(const TitleList& titles) {
    std::vector<std::string> ids;
    for (const auto& title : titles) ids.push_back(title.Id());
    return ids;
}

std::string Image(const std::string& size, const std::string& path) { return std::string(FakeTmdb::ImageBase) + size + path; }

class TmdbCatalogueTest : public ::testing::Test {
protected:
    ProviderFixture fixture;
    std::shared_ptr<TmdbMetadataProvider> provider = fixture.Provider;
    FakeTmdb& tmdb = fixture.Tmdb;
};

TEST_F(TmdbCatalogueTest, EachListAsksForItsPathLanguageRegionAndPage) {
    struct Case {
        const char* Name;
        std::function<Task<TitleList>(TmdbMetadataProvider&)> Call;
        const char* Path;
        std::vector<std::pair<std::string, std::string>> Parameters;  // must be sent
        std::vector<std::string> Absent;                               // must not be sent
        std::string FirstId;
    };
    using P = TmdbMetadataProvider&;
    const std::vector<Case> cases = {
        {"featured 0", [](P p) { return p.GetFeaturedListAsync(0, Czech); }, "/trending/movie/week", {}, {"region"},
         "movie:1001"},
        {"featured 1", [](P p) { return p.GetFeaturedListAsync(1, Czech); }, "/trending/tv/week", {}, {}, "ct:tv:2001"},
        {"second featured", [](P p) { return p.GetSecondFeaturedListAsync(Czech, 0, std::nullopt); },
         "/movie/now_playing", {{"region", "CZ"}}, {}, "movie:1002"},
        {"second featured, region", [](P p) { return p.GetSecondFeaturedListAsync(Czech, 0, std::string("sk")); },
         "/discover/movie", {{"with_origin_country", "SK"}, {"sort_by", "popularity.desc"}}, {}, "movie:1003"},
        {"second featured, series", [](P p) { return p.GetSecondFeaturedListAsync(Czech, 1, std::nullopt); },
         "/tv/on_the_air", {}, {"region"}, "ct:tv:2002"},
        {"row 1", [](P p) { return p.GetRowList1Async(Czech, std::string()); }, "/tv/popular", {}, {}, "ct:tv:2004"},
        {"row 1, region", [](P p) { return p.GetRowList1Async(Czech, std::string("CZ")); }, "/discover/tv",
         {{"with_origin_country", "CZ"}, {"sort_by", "popularity.desc"}}, {}, "ct:tv:2003"},
        {"row 2", [](P p) { return p.GetRowList2Async(Czech); }, "/movie/popular", {{"region", "CZ"}}, {},
         "movie:1004"},
        {"row 3", [](P p) { return p.GetRowList3Async(Czech, std::nullopt); }, "/movie/top_rated",
         {{"region", "CZ"}}, {}, "movie:1005"},
        {"row 3, region", [](P p) { return p.GetRowList3Async(Czech, std::string("cz")); }, "/discover/movie",
         {{"with_origin_country", "CZ"}, {"sort_by", "vote_average.desc"}, {"vote_count.gte", "50"}}, {},
         "movie:1003"},
        {"row 4", [](P p) { return p.GetRowList4Async(Czech); }, "/tv/top_rated", {}, {}, "ct:tv:2005"},
        {"row 5", [](P p) { return p.GetRowList5Async(Czech); }, "/movie/upcoming", {{"region", "CZ"}}, {},
         "movie:1006"},
        {"row 6", [](P p) { return p.GetRowList6Async(Czech); }, "/tv/airing_today", {}, {}, "ct:tv:2006"},
        {"film category, popular", [](P p) { return p.GetCategoryTitlesAsync(28, Czech, 0); }, "/discover/movie",
         {{"with_genres", "28"}, {"sort_by", "popularity.desc"}, {"region", "CZ"}}, {}, "movie:1003"},
        {"film category, top rated", [](P p) { return p.GetCategoryTitlesAsync(28, Czech, 1); }, "/discover/movie",
         {{"with_genres", "28"}, {"sort_by", "vote_average.desc"}, {"vote_count.gte", "200"}}, {}, "movie:1003"},
        {"film category, newest", [](P p) { return p.GetCategoryTitlesAsync(28, Czech, 2); }, "/discover/movie",
         {{"with_genres", "28"}, {"sort_by", "primary_release_date.desc"}}, {}, "movie:1003"},
        {"series category, newest", [](P p) { return p.GetOtherCategoryTitlesAsync(18, Czech, 2); }, "/discover/tv",
         {{"with_genres", "18"}, {"sort_by", "first_air_date.desc"}}, {"region"}, "ct:tv:2003"},
        {"list screen", [](P p) { return p.GetListScreenTitlesAsync(TmdbListSelector::SeriesCategory(10765, 1), Czech); },
         "/discover/tv", {{"with_genres", "10765"}, {"sort_by", "vote_average.desc"}}, {}, "ct:tv:2003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        tmdb.Server.ClearRequests();
        const TitleList titles = c.Call(*provider).Result();
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.front().Id(), c.FirstId);
        const auto requests = tmdb.RequestsTo(c.Path);
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests.front();
        EXPECT_EQ(request.QueryParameter("language"), "cs-CZ");
        EXPECT_EQ(request.QueryParameter("page"), "1");
        EXPECT_EQ(request.QueryParameter("api_key"), std::string(FakeTmdb::ApiKey));
        EXPECT_EQ(request.Header("Accept"), "application/json");
        for (const auto& [name, value] : c.Parameters) EXPECT_EQ(request.QueryParameter(name), value) << name;
        for (const auto& name : c.Absent) EXPECT_FALSE(request.QueryParameter(name)) << name;
    }
    // The newest lists stop at today, so that announced titles stay out.
    tmdb.Server.ClearRequests();
    provider->GetCategoryTitlesAsync(878, Czech, 2).Result();
    EXPECT_EQ(tmdb.RequestsTo("/discover/movie").at(0).QueryParameter("primary_release_date.lte").value_or("").size(),
              10u);
}

TEST_F(TmdbCatalogueTest, ListItemsMapWithConfiguredImagesAndNamedGenres) {
    const TitleList titles = provider->GetFeaturedListAsync(0, Czech).Result();
    // The person in the mixed list is left out.
    ASSERT_EQ(IdsOf(titles), (std::vector<std::string>{"movie:1001", "movie:603"}));
    const CatalogTitle& matrix = titles[1];
    EXPECT_EQ(matrix.Name(), "Matrix");
    EXPECT_EQ(matrix.AlternativeName(), "The Matrix");
    EXPECT_EQ(matrix.Description(), "O filmu Matrix");
    EXPECT_EQ(matrix.Year(), 1999);
    EXPECT_EQ(matrix.PosterUri(), Image("w342", "/matrix-poster.jpg"));
    EXPECT_EQ(matrix.BackdropUri(), Image("w780", "/matrix-backdrop.jpg"));
    EXPECT_EQ(matrix.Genres(), (std::vector<std::string>{"Akční", "Sci-Fi"}));
    ASSERT_TRUE(matrix.Ratings());
    EXPECT_EQ(matrix.Ratings()->Fallback, 8.2);
    EXPECT_FALSE(Core::TitleRatings::HasPair(*matrix.Ratings()));
    EXPECT_FALSE(matrix.SeasonCount());
    EXPECT_FALSE(titles[0].AlternativeName()) << "the same original title is no second name";
    EXPECT_FALSE(titles[0].PosterUri());

    const TitleList series = provider->GetFeaturedListAsync(1, Czech).Result();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1].Name(), "Hra o trůny");
    EXPECT_EQ(series[1].AlternativeName(), "Game of Thrones");
    EXPECT_EQ(series[1].Year(), 2011);
    EXPECT_EQ(series[1].Genres(), (std::vector<std::string>{"Drama", "Sci-Fi & Fantasy"}));
    EXPECT_TRUE(series[1].Id().starts_with(Core::CatalogueIdPrefix)) << "series open the details page";
    EXPECT_FALSE(matrix.Id().starts_with(Core::CatalogueIdPrefix)) << "films go to the play launcher";
}

TEST_F(TmdbCatalogueTest, WithoutLanguageTheApiDefaultIsUsed) {
    provider->GetRowList2Async(std::nullopt).Result();
    const auto requests = tmdb.RequestsTo("/movie/popular");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].QueryParameter("language"));
    EXPECT_FALSE(requests[0].QueryParameter("region"));
}

TEST_F(TmdbCatalogueTest, CategoriesAreTheGenreLists) {
    const auto films = provider->GetCategoriesAsync(Czech).Result();
    ASSERT_EQ(films.size(), 3u);
    EXPECT_EQ(films[0], (Core::CatalogSection{"Akční", 28}));
    const auto series = provider->GetOtherCategoriesAsync(Czech).Result();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1], (Core::CatalogSection{"Sci-Fi & Fantasy", 10765}));
    EXPECT_EQ(tmdb.RequestsTo("/genre/movie/list").front().QueryParameter("language"), "cs-CZ");
}

TEST_F(TmdbCatalogueTest, FilmDetailsCarryRuntimeGroupCreditsAndGenres) {
    const auto title = provider->GetTitleMediaAsync("movie:603", Czech).Result();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Id(), "movie:603");
    EXPECT_EQ(title->RuntimeMinutes(), 136);
    EXPECT_EQ(title->Genres(), (std::vector<std::string>{"Akční", "Sci-Fi"}));
    ASSERT_TRUE(title->Group());
    EXPECT_EQ(*title->Group(), (Core::TitleGroup{"2344", "Matrix – kolekce"}));
    std::vector<std::string> credits;
    for (const auto& credit : title->Credits()) credits.push_back(credit.Id + " " + credit.Name);
    // Cast in billing order, then the director; a person counts once.
    EXPECT_EQ(credits, (std::vector<std::string>{"6384 Keanu Reeves", "2975 Laurence Fishburne",
                                                 "530 Carrie-Anne Moss", "9340 Lana Wachowski"}));

    const auto requests = tmdb.RequestsTo("/movie/603");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryParameter("append_to_response"), "credits,external_ids,videos");
    EXPECT_EQ(requests[0].QueryParameter("include_video_language"), "cs,en,null");

    // Identifiers and trailers come from the same answer: no further request.
    const auto identifiers = provider->LookUpTitleAsync("movie:603").Result();
    ASSERT_TRUE(identifiers);
    EXPECT_EQ(*identifiers, (Core::TitleIdentifiers{"tt0133093", "603"}));
    const auto videos = provider->GetTitleLinksAsync("movie:603").Result();
    EXPECT_EQ(tmdb.RequestsTo("/movie/603").size(), 1u);

    std::vector<std::string> keys;
    for (const auto& video : videos) keys.push_back(video.Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"trailer-cs", "trailer-en-new", "trailer-en-old", "trailer-unofficial",
                                              "teaser-en", "trailer-vimeo"}));
    ASSERT_FALSE(videos.empty());
    EXPECT_EQ(videos[0].SiteName, "YouTube");
    EXPECT_EQ(videos[0].DisplayName, "Video trailer-cs");
    EXPECT_EQ(Core::TrailerSelection::PickLink(videos)->Key, "trailer-cs");

    // A film without an IMDb id still has its TMDb id.
    EXPECT_EQ(*provider->LookUpTitleAsync("movie:604").Result(), (Core::TitleIdentifiers{"", "604"}));
}

TEST_F(TmdbCatalogueTest, SeriesSeasonsAndEpisodes) {
    const auto series = provider->GetSeriesAsync("ct:tv:1399", Czech).Result();
    ASSERT_TRUE(series);
    EXPECT_EQ(series->SeasonCount(), 8);
    EXPECT_EQ(series->RuntimeMinutes(), 60);
    EXPECT_EQ(series->Name(), "Hra o trůny");
    ASSERT_EQ(series->Credits().size(), 2u);
    EXPECT_EQ(series->Credits()[1].Name, "David Benioff") << "creators follow the cast";

    const TitleList episodes = provider->GetSeasonEpisodesAsync("ct:tv:1399", 1, Czech).Result();
    ASSERT_EQ(IdsOf(episodes), (std::vector<std::string>{"episode:1399:1:1", "episode:1399:1:2", "episode:1399:1:3"}));
    const CatalogTitle& first = episodes[0];
    EXPECT_EQ(first.Name(), "Hra o trůny");
    EXPECT_EQ(first.AlternativeName(), "Game of Thrones");
    EXPECT_EQ(first.Description(), "Díl Zima se blíží");
    EXPECT_EQ(first.Episode(), (Core::TitleEpisode{1, 1, "Zima se blíží", 62, 3}));
    EXPECT_EQ(first.RuntimeMinutes(), 62);
    EXPECT_EQ(first.Year(), 2011);
    EXPECT_EQ(first.PosterUri(), Image("w342", "/got-s1.jpg"));
    EXPECT_EQ(first.BackdropUri(), Image("w300", "/s1e1.jpg"));
    EXPECT_FALSE(first.Id().starts_with(Core::CatalogueIdPrefix));
    // An episode without a still shows the series' backdrop; without a runtime it has none.
    EXPECT_EQ(episodes[2].BackdropUri(), Image("w780", "/got-backdrop.jpg"));
    EXPECT_FALSE(episodes[2].Episode()->RuntimeMinutes);

    const auto second = provider->GetTitleByKeyAsync("ct:tv:1399", 1, 2, Czech).Result();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Episode()->Name, "Královská cesta");
    EXPECT_EQ(provider->GetTitleMediaAsync("episode:1399:1:2", Czech).Result(), second);
    EXPECT_FALSE(provider->GetTitleByKeyAsync("ct:tv:1399", 1, 9, Czech).Result());

    // Unknown season: the API's 404 is an empty list; a film id is no series.
    EXPECT_TRUE(provider->GetSeasonEpisodesAsync("ct:tv:1399", 7, Czech).Result().empty());
    EXPECT_FALSE(provider->GetSeriesAsync("movie:603", Czech).Result());
    EXPECT_EQ(provider->LookUpTitleAsync("episode:1399:1:2").Result(), (Core::TitleIdentifiers{"tt0944947", "1399"}));
}

TEST_F(TmdbCatalogueTest, SearchSendsTextYearAndPage) {
    const TitleList ofYear = provider->SearchFilmsAsync("  The Matrix ", 1999, 1, Czech).Result();
    EXPECT_EQ(IdsOf(ofYear), (std::vector<std::string>{"movie:603"}));
    const auto request = tmdb.RequestsTo("/search/movie").back();
    EXPECT_EQ(request.QueryParameter("query"), "The Matrix");
    EXPECT_EQ(request.QueryParameter("year"), "1999");
    EXPECT_EQ(request.QueryParameter("region"), "CZ");
    EXPECT_EQ(request.QueryParameter("include_adult"), "false");
    EXPECT_NE(request.Query.find("query=The%20Matrix"), std::string::npos) << request.Query;

    EXPECT_EQ(IdsOf(provider->SearchFilmsAsync("matrix", std::nullopt, 2, Czech).Result()),
              (std::vector<std::string>{"movie:603", "movie:604"}));
    EXPECT_EQ(tmdb.RequestsTo("/search/movie").back().QueryParameter("page"), "2");
    EXPECT_FALSE(tmdb.RequestsTo("/search/movie").back().QueryParameter("year"));

    EXPECT_EQ(IdsOf(provider->SearchSeriesAsync("Hra o trůny", 2011, 1, Czech).Result()),
              (std::vector<std::string>{"ct:tv:1399"}));
    const auto tv = tmdb.RequestsTo("/search/tv").back();
    EXPECT_EQ(tv.QueryParameter("query"), "Hra o trůny");
    EXPECT_EQ(tv.QueryParameter("year"), "2011");
    EXPECT_FALSE(tv.QueryParameter("region"));

    // Blank text and pages past the API's last one ask nothing.
    const auto before = tmdb.RequestCount();
    EXPECT_TRUE(provider->SearchFilmsAsync("   ", std::nullopt, 1, Czech).Result().empty());
    EXPECT_TRUE(provider->SearchFilmsAsync("matrix", std::nullopt, 501, Czech).Result().empty());
    EXPECT_EQ(tmdb.RequestCount(), before);
}

TEST_F(TmdbCatalogueTest, LookupsByExternalIdAndByTmdbAddress) {
    struct Case {
        const char* Text;
        bool Films;
        std::vector<std::string> Ids;
    };
    const std::vector<Case> cases = {
        {"https://www.imdb.com/title/tt0133093/", true, {"movie:603"}},
        {"tt0133093", true, {"movie:603"}},
        {"tt0944947", true, {}},
        {"tt0944947", false, {"ct:tv:1399"}},
        {"https://www.imdb.com/title/tt1480055/?ref_=x", false, {"episode:1399:1:1"}},
        {"https://www.themoviedb.org/movie/603-the-matrix", true, {"movie:603"}},
        {"https://www.themoviedb.org/tv/1399-game-of-thrones", false, {"ct:tv:1399"}},
        {"https://www.themoviedb.org/tv/1399", true, {}},
        {"movie:603", true, {"movie:603"}},
        {"episode:1399:1:2", false, {"episode:1399:1:2"}},
        {"matt0133093x", true, {}},  // no standalone IMDb id: an ordinary search
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TitleList titles = c.Films ? provider->SearchFilmsAsync(c.Text, std::nullopt, 1, Czech).Result()
                                         : provider->SearchSeriesAsync(c.Text, std::nullopt, 1, Czech).Result();
        EXPECT_EQ(IdsOf(titles), c.Ids);
    }
    const auto find = tmdb.RequestsTo("/find/tt0133093");
    ASSERT_FALSE(find.empty());
    EXPECT_EQ(find[0].QueryParameter("external_source"), "imdb_id");
    EXPECT_EQ(find[0].QueryParameter("language"), "cs-CZ");
}

TEST_F(TmdbCatalogueTest, GridsRelatedGroupAndCredit) {
    // Related titles leave out their seed.
    EXPECT_EQ(IdsOf(provider->GetGridTitlesAsync("movie:603", Czech).Result()),
              (std::vector<std::string>{"movie:604", "movie:605"}));
    EXPECT_EQ(IdsOf(provider->GetGridTitlesAsync("ct:tv:1399", Czech).Result()),
              (std::vector<std::string>{"ct:tv:1402"}));
    EXPECT_EQ(IdsOf(provider->GetGridTitlesAsync("episode:1399:1:1", Czech).Result()),
              (std::vector<std::string>{"ct:tv:1402"}));

    // A collection's films by release date; parts named like series are read too.
    const TitleList group = provider->GetGridTitles2Async("2344", Czech).Result();
    EXPECT_EQ(IdsOf(group), (std::vector<std::string>{"movie:603", "movie:604", "movie:605"}));
    EXPECT_EQ(group[1].Name(), "Matrix Reloaded");

    // A person's titles once each, most popular first.
    EXPECT_EQ(IdsOf(provider->GetGridTitles3Async("6384", Czech).Result()),
              (std::vector<std::string>{"movie:603", "movie:604", "ct:tv:31911"}));
    EXPECT_EQ(provider->GetGridExtraTitlesAsync("6384", Czech).Result(), (Core::CreditInfo{"Kanadský herec."}));
    // No Czech biography: the English one.
    EXPECT_EQ(provider->GetGridExtraTitlesAsync("530", Czech).Result(), (Core::CreditInfo{"Canadian actress."}));
    EXPECT_EQ(tmdb.RequestsTo("/person/530").size(), 2u);

    // Unknown or foreign ids: nothing, and nothing asked.
    tmdb.Server.ClearRequests();
    EXPECT_TRUE(provider->GetGridTitlesAsync("m07", Czech).Result().empty());
    EXPECT_TRUE(provider->GetGridTitles2Async("kolekce", Czech).Result().empty());
    EXPECT_FALSE(provider->GetGridExtraTitlesAsync("x", Czech).Result());
    EXPECT_EQ(tmdb.RequestCount(), 0u);
    EXPECT_TRUE(provider->GetGridTitles2Async("999", Czech).Result().empty()) << "404";
}

TEST_F(TmdbCatalogueTest, MorePagesFollowTheSelectorInTheRecentLanguage) {
    provider->GetRowList2Async(Czech).Result();
    const TitleList more = provider->GetMoreTitlesAsync(TmdbListSelector::Row(2), 3).Result();
    EXPECT_FALSE(more.empty());
    const auto request = tmdb.RequestsTo("/movie/popular").back();
    EXPECT_EQ(request.QueryParameter("page"), "3");
    EXPECT_EQ(request.QueryParameter("language"), "cs-CZ");

    provider->GetMoreTitlesAsync(TmdbListSelector::SecondFeatured(1, "PL"), 2).Result();
    EXPECT_EQ(tmdb.RequestsTo("/discover/tv").back().QueryParameter("with_origin_country"), "PL");
    EXPECT_EQ(IdsOf(provider->GetMoreTitlesAsync(TmdbListSelector::Related("movie:603"), 1).Result()),
              (std::vector<std::string>{"movie:604", "movie:605"}));
    // Unpaged grids have one page only; past the API's last page there is nothing.
    EXPECT_TRUE(provider->GetMoreTitlesAsync(TmdbListSelector::Group("2344"), 2).Result().empty());
    EXPECT_TRUE(provider->GetMoreTitlesAsync(TmdbListSelector::Row(2), 501).Result().empty());

    try {
        provider->GetMoreTitlesAsync("row/9", 1).Result();
        ADD_FAILURE() << "a bad selector was accepted";
    } catch (const Core::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "listSelector");
    }
}

TEST_F(TmdbCatalogueTest, ArgumentErrorsArriveInTheTask) {
    const std::vector<std::pair<std::string, std::function<Task<TitleList>()>>> calls = {
        {"contentCode", [&] { return provider->GetRowList1Async(Czech, std::string("CZE")); }},
        {"kind", [&] { return provider->GetSecondFeaturedListAsync(Czech, 2, std::nullopt); }},
        {"listSelector", [&] { return provider->GetListScreenTitlesAsync("", Czech); }},
        {"creditId", [&] { return provider->GetGridTitles3Async("", Czech); }},
        {"year", [&] { return provider->SearchSeriesAsync("x", 99, 1, Czech); }},
    };
    for (const auto& [param, call] : calls) {
        Task<TitleList> task;
        ASSERT_NO_THROW(task = call()) << param;
        try {
            task.Result();
            ADD_FAILURE() << param << " accepted";
        } catch (const Core::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), param);
        }
    }
    EXPECT_EQ(tmdb.RequestCount(), 0u);
}

}  // namespace
}  // namespace Tavro::Metadata::Tmdb::Tests

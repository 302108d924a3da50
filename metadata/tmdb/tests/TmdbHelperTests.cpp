// The provider's helpers without a server: ids, list selectors, languages, keys, image
// sizes, the stored title form and the tolerant mapping of odd answers.

#include <gtest/gtest.h>

#include "metadata/tmdb/TmdbListSelector.h"
#include "metadata/tmdb/TmdbTitleId.h"
#include "metadata/tmdb/detail/TitleJson.h"
#include "metadata/tmdb/detail/TmdbAccessKey.h"
#include "metadata/tmdb/detail/TmdbApi.h"
#include "metadata/tmdb/detail/TmdbImages.h"
#include "metadata/tmdb/detail/TmdbLanguage.h"
#include "metadata/tmdb/detail/TmdbMapping.h"

namespace Tavro::Metadata::Tmdb::Tests {
namespace {

using detail::Json;

// Calls the parsing, formatting and mapping helpers directly with literal input and compares the
// results. Good values are often built and read back, and tables of malformed ones must be
// refused. Refusal takes different forms: ids, selectors and stored titles give no value, bad
// arguments throw ArgumentException, and answers without their essential parts throw
// HttpRequestException. A single odd member in an otherwise usable answer merely reads as absent.
// The tests share no state, so their order does not matter.
TEST(TmdbTitleIdTests, FormsRoundTripAndOthersAreRejected) {
    EXPECT_EQ(TmdbTitleId::Film(603), "movie:603");
    EXPECT_EQ(TmdbTitleId::Series(1399), "ct:tv:1399");
    EXPECT_EQ(TmdbTitleId::ForEpisode(1399, 1, 2), "episode:1399:1:2");

    // Parsing is strict: signs, blanks, trailing characters, missing parts and numbers too large
    // for their type are rejected. An id of 0 is refused but season 0 is valid, so
    // episode:1399:0:12 reads as series 1399, season 0, episode 12.
    const std::vector<std::pair<std::string, std::optional<TmdbTitleId>>> cases = {
        {"movie:603", TmdbTitleId{TmdbTitleId::Kind::Film, 603, 0, 0}},
        {"ct:tv:1399", TmdbTitleId{TmdbTitleId::Kind::Series, 1399, 0, 0}},
        {"episode:1399:0:12", TmdbTitleId{TmdbTitleId::Kind::Episode, 1399, 0, 12}},
        {"movie:0", std::nullopt},
        {"movie:-3", std::nullopt},
        {"movie: 603", std::nullopt},
        {"movie:603x", std::nullopt},
        {"movie:99999999999999999999", std::nullopt},
        {"tv:1399", std::nullopt},
        {"episode:1399:1", std::nullopt},
        {"episode:1399:1:x", std::nullopt},
        {"episode:1399:99999999999:1", std::nullopt},
        {"contract-unknown-id", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(TmdbTitleId::Parse(text), expected) << text;
        if (expected) {
            // An accepted text must come back unchanged, so that an id can be taken apart and
            // rebuilt without becoming a different key.
            EXPECT_EQ(expected->ToString(), text);
        }
    }
    // The bare number follows the same rules as the prefixed ids: 2344 is read, while 0 and
    // trailing letters are refused.
    EXPECT_EQ(TmdbTitleId::ParsePlainId("2344"), 2344);
    EXPECT_FALSE(TmdbTitleId::ParsePlainId("0"));
    EXPECT_FALSE(TmdbTitleId::ParsePlainId("23a"));
}

TEST(TmdbListSelectorTests, BuiltSelectorsParseBackAndBadOnesDoNot) {
    using Kind = TmdbListSelector::Kind;
    EXPECT_EQ(TmdbListSelector::Parse(TmdbListSelector::Featured(1)), (TmdbListSelector{Kind::Featured, 1}));
    // The region is carried inside the selector text and must survive the way back.
    EXPECT_EQ(TmdbListSelector::Parse(TmdbListSelector::SecondFeatured(0, "CZ")),
              (TmdbListSelector{Kind::SecondFeatured, 0, 0, "CZ"}));
    // Parsing puts the region in upper case, so sk and SK give equal selectors.
    EXPECT_EQ(TmdbListSelector::Parse("row/3/sk"), (TmdbListSelector{Kind::Row, 3, 0, "SK"}));
    EXPECT_EQ(TmdbListSelector::Parse(TmdbListSelector::Row(6)), (TmdbListSelector{Kind::Row, 6}));
    EXPECT_EQ(TmdbListSelector::Parse(TmdbListSelector::FilmCategory(28, 2)),
              (TmdbListSelector{Kind::FilmCategory, 28, 2}));
    EXPECT_EQ(TmdbListSelector::Parse(TmdbListSelector::SeriesCategory(18, 1)),
              (TmdbListSelector{Kind::SeriesCategory, 18, 1}));
    EXPECT_EQ(TmdbListSelector::Parse(TmdbListSelector::Related("ct:tv:1399")),
              (TmdbListSelector{Kind::Related, 0, 0, std::nullopt, "ct:tv:1399"}));
    EXPECT_EQ(TmdbListSelector::Parse(TmdbListSelector::Credit("6384"))->Key, "6384");

    // Several entries lie just past an accepted value: featured/1 parses but featured/2 does not,
    // row 6 but not 7, and 2 but not 3 as the last number of a film genre. A region must be two
    // letters and is not accepted for every row: row/3/sk is fine, row/2/CZ is not. A prefix with
    // nothing after it is refused too.
    for (const char* bad : {"", "featured", "featured/2", "row/0", "row/7", "row/2/CZ", "row/1/CZE", "row/1/C1",
                            "films/genre/28/3", "films/genre/x/0", "series/genre/18", "related/", "group/",
                            "anything"}) {
        EXPECT_FALSE(TmdbListSelector::Parse(bad)) << bad;
    }
}

TEST(TmdbLanguageTests, CultureNamesBecomeLanguageAndRegion) {
    struct Case {
        std::optional<std::string> Input;
        std::optional<std::string> Language;
        std::optional<std::string> Region;
        std::string Videos;
    };
    // Letter case and separator are normalized, so CS_cz gives cs-CZ. A script is dropped and not
    // mistaken for a region: zh-Hant-TW gives zh-TW, and sr-Latn gives sr without a region.
    // Unusable text counts as no language instead of an error. The video list uses the bare
    // language followed by en and null, and en is not listed twice for en-US.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, "en,null"},
        {"cs", "cs", std::nullopt, "cs,en,null"},
        {"cs-CZ", "cs-CZ", "CZ", "cs,en,null"},
        {"CS_cz", "cs-CZ", "CZ", "cs,en,null"},
        {"en-US", "en-US", "US", "en,null"},
        {"zh-Hant-TW", "zh-TW", "TW", "zh,en,null"},
        {"sr-Latn", "sr", std::nullopt, "sr,en,null"},
        {"x", std::nullopt, std::nullopt, "en,null"},
        {"", std::nullopt, std::nullopt, "en,null"},
    };
    for (const auto& c : cases) {
        const auto result = detail::ToRequestLanguage(c.Input);
        EXPECT_EQ(result.Language, c.Language) << c.Input.value_or("(none)");
        EXPECT_EQ(result.Region, c.Region) << c.Input.value_or("(none)");
        EXPECT_EQ(result.VideoLanguages, c.Videos) << c.Input.value_or("(none)");
    }
    // A missing or empty code means no region, but other text that is not two letters throws,
    // blanks included, so a mistake is not silently taken for no region.
    EXPECT_EQ(detail::NormalizeContentCode(std::nullopt), std::nullopt);
    EXPECT_EQ(detail::NormalizeContentCode(std::string()), std::nullopt);
    EXPECT_EQ(detail::NormalizeContentCode(std::string("cz")), "CZ");
    for (const char* bad : {"c", "cze", "c1", "  "}) {
        // Written out instead of using EXPECT_THROW because the argument name inside the exception
        // is checked as well.
        try {
            detail::NormalizeContentCode(std::string(bad));
            ADD_FAILURE() << bad;
        } catch (const Core::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), "contentCode");
        }
    }
}

TEST(TmdbAccessKeyTests, KeysAreTrimmedAndSortedByKind) {
    // Blanks and the line break around a pasted key are cut off, and the 32 hex digits are put in
    // lower case, where case carries no meaning.
    auto apiKey = detail::MakeAccessKey("  0123456789ABCDEF0123456789abcdef\n");
    ASSERT_TRUE(apiKey);
    EXPECT_EQ(apiKey->Value, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(apiKey->KeyKind, detail::AccessKey::Kind::ApiKey);
    // The dotted form is recognized as a token. Its letters keep their case, since changing it
    // would make a different token.
    auto token = detail::MakeAccessKey(" eyJhbGciOiJIUzI1NiJ9.eyJBQiI6MX0.SIG-_x ");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Value, "eyJhbGciOiJIUzI1NiJ9.eyJBQiI6MX0.SIG-_x");
    EXPECT_EQ(token->KeyKind, detail::AccessKey::Kind::ReadAccessToken);
    EXPECT_FALSE(detail::MakeAccessKey("   "));
    // Every occurrence of the key is masked, not just the one behind api_key, so it cannot remain
    // in another part of a message.
    EXPECT_EQ(detail::ScrubKey("GET /3/x?api_key=abc&y=abc", detail::AccessKey{"abc"}), "GET /3/x?api_key=***&y=***");
}

TEST(TmdbQueryTests, TextIsPercentEncodedAsUtf8) {
    // The UTF-8 bytes are encoded, not the characters: í becomes C3 AD and š becomes C5 A1. A
    // blank turns into %20 rather than a plus sign, and ~ stays as it is.
    EXPECT_EQ(detail::PercentEncode("Pelíšky a|b c~"), "Pel%C3%AD%C5%A1ky%20a%7Cb%20c~");
    // An & or = inside a value must be encoded, or it would split the query into other pairs.
    EXPECT_EQ(detail::EncodeQuery({{"query", "a&b=c"}, {"page", "2"}}), "query=a%26b%3Dc&page=2");
    // The closing slash is removed because request paths such as /movie/popular bring their own.
    EXPECT_EQ(detail::NormalizeBaseAddress("https://api.example.test/3/", "p"), "https://api.example.test/3");
    // Refused are an empty text, a missing or non-HTTP scheme, a missing host and a query, behind
    // which no path could be appended.
    for (const char* bad : {"", "api.themoviedb.org/3", "ftp://x/3", "https://", "https://x/3?a=b"}) {
        EXPECT_THROW(detail::NormalizeBaseAddress(bad, "p"), Core::ArgumentException) << bad;
    }
}

TEST(TmdbImageTests, SizesFitTheWantedWidth) {
    const std::vector<std::string> posters = {"w92", "w154", "w185", "w342", "w500", "w780", "original"};
    // The smallest size at least as wide as wanted is chosen: 300 passes over w185 and takes w342.
    // If none is wide enough, the widest numbered size is used, so 2000 gives w780 and not
    // original.
    EXPECT_EQ(detail::ImageAddresses::PickSize(posters, 342), "w342");
    EXPECT_EQ(detail::ImageAddresses::PickSize(posters, 300), "w342");
    EXPECT_EQ(detail::ImageAddresses::PickSize(posters, 2000), "w780");
    EXPECT_EQ(detail::ImageAddresses::PickSize({"original"}, 300), "original");
    // Sizes by height or without a number do not count as widths. With no width left the answer is
    // original, even though the list does not name it.
    EXPECT_EQ(detail::ImageAddresses::PickSize({"h632", "wide"}, 300), "original");

    // The numbers are the wanted widths for posters, backdrops and stills, in this order, as the
    // three addresses below show.
    const detail::ImageAddresses images(detail::ImageConfig::Fallback(), 342, 780, 300);
    EXPECT_EQ(images.Poster(Json{{"poster_path", "/a.jpg"}}), "https://image.tmdb.org/t/p/w342/a.jpg");
    EXPECT_EQ(images.Backdrop(Json{{"backdrop_path", "/b.jpg"}}), "https://image.tmdb.org/t/p/w780/b.jpg");
    EXPECT_EQ(images.Still(Json{{"still_path", "/c.jpg"}}), "https://image.tmdb.org/t/p/w300/c.jpg");
    // A usable path is a string with a leading slash and without dot segments or blanks. Anything
    // else gives no address instead of a broken one.
    for (const Json& odd : {Json{{"poster_path", nullptr}}, Json{{"poster_path", 5}}, Json{{"poster_path", "a.jpg"}},
                            Json{{"poster_path", "/../x"}}, Json{{"poster_path", "/a b"}}, Json::object()}) {
        EXPECT_FALSE(images.Poster(odd)) << odd.dump();
    }

    // A configuration without sizes or with a plain-http base keeps what it has and falls back otherwise.
    auto config = detail::ImageConfig::FromAnswer(Json{{"images", {{"secure_base_url", "https://img.test/p"}}}});
    // The missing slash at the end is added, since the size and the path are appended directly to
    // the base.
    EXPECT_EQ(config.BaseUrl, "https://img.test/p/");
    EXPECT_EQ(config.PosterSizes, detail::ImageConfig::Fallback().PosterSizes);
    EXPECT_EQ(detail::ImageConfig::FromAnswer(Json{{"images", 3}}).BaseUrl, detail::ImageConfig::Fallback().BaseUrl);
}

TEST(TmdbTitleJsonTests, EveryMemberSurvivesTheStoredForm) {
    // The first variant fills its members and the second sets just an id, so the round trip covers
    // present as well as absent values.
    Core::CatalogTitleVariant full;
    full.Id = "episode:1399:1:2";
    full.Name = "Hra o trůny";
    full.AlternativeName = "Game of Thrones";
    // Quotation marks and accented letters check that the text is escaped and restored correctly.
    full.Description = "Popis \"v uvozovkách\"";
    full.PosterUri = "https://img/p.jpg";
    full.BackdropUri = "https://img/b.jpg";
    full.SeasonCount = 8;
    full.Year = 2011;
    full.RuntimeMinutes = 56;
    full.Episode = Core::TitleEpisode{1, 2, "Královská cesta", 56, 10};
    full.Group = Core::TitleGroup{"2344", "Kolekce"};
    full.Credits = {{"22970", "Peter Dinklage"}, {"9813", "David Benioff"}};
    full.Genres = {"Drama", "Sci-Fi & Fantasy"};
    full.ListA = {"a"};
    full.ListB = {"b", "c"};
    // The gap in the middle must be stored as a gap; otherwise 8.2 could return as the second
    // rating.
    full.Ratings = Core::TitleRatings{1.5, std::nullopt, 8.2};
    Core::CatalogTitleVariant sparse;
    sparse.Id = "movie:1";
    const Core::CatalogTitle title({full, sparse});

    EXPECT_EQ(detail::DecodeTitle(detail::EncodeTitle(title)), title);
    EXPECT_EQ(detail::EncodeTitle(std::nullopt), "null");
    EXPECT_FALSE(detail::DecodeTitle("null"));
    // Stored text that cannot be used gives no title rather than an exception. That covers broken
    // JSON, a v of 2 and variants that are empty or not an array, since a title needs at least one
    // variant.
    for (const char* bad : {"", "{", "[]", "{\"v\":2,\"variants\":[{}]}", "{\"v\":1,\"variants\":[]}",
                            "{\"v\":1,\"variants\":3}"}) {
        EXPECT_FALSE(detail::DecodeTitle(bad)) << bad;
    }
    // Members of the wrong type read as absent.
    auto odd = detail::DecodeTitle(R"({"v":1,"variants":[{"id":"movie:7","name":5,"year":"1999","genres":[1,"Drama"]}]})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->Id(), "movie:7");
    // Absent looks different by type: the name becomes empty text, the year has no value although
    // "1999" looks like one, and the genres keep just their string entry.
    EXPECT_EQ(odd->Name(), "");
    EXPECT_FALSE(odd->Year());
    EXPECT_EQ(odd->Genres(), std::vector<std::string>{"Drama"});
}

TEST(TmdbMappingTests, OddItemsAreLeftOutOrReadAsAbsent) {
    const detail::MappingContext context;
    // Two of the ten entries survive. Dropped are the id given as text, the entries without an id
    // or a title, the person, the second entry with id 1 and the three that are not objects.
    const Json page = Json::parse(R"({"page":1,"results":[
        {"id":1,"title":"Good","release_date":"2001-05-06","vote_average":"high","genre_ids":"x","runtime":"long"},
        {"id":"2","title":"String id"},
        {"title":"No id"},
        {"id":3},
        {"id":4,"title":"Person","media_type":"person"},
        {"id":5,"name":"A series","media_type":"tv","first_air_date":"","vote_average":7.5,"vote_count":0},
        {"id":1,"title":"Repeat"},
        17, null, "text"]})");
    const auto titles = detail::MapPage(page, detail::MediaKind::Film, context);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].Id(), "movie:1");
    // The unusable vote, genre and runtime values cost this film only those members, not its place
    // in the list.
    EXPECT_EQ(titles[0].Year(), 2001);
    EXPECT_FALSE(titles[0].Ratings());
    EXPECT_TRUE(titles[0].Genres().empty());
    // The entry's own media_type outweighs the Film kind passed for the page, so it gets a series
    // id.
    EXPECT_EQ(titles[1].Id(), "ct:tv:5");
    EXPECT_FALSE(titles[1].Year());
    EXPECT_FALSE(titles[1].Ratings()) << "no votes, no rating";

    // Without a results array the whole answer is unusable. An empty list here would look like a
    // genuine answer with no titles.
    EXPECT_THROW(detail::MapPage(Json::parse(R"({"results":"none"})"), detail::MediaKind::Film, context),
                 Core::HttpRequestException);
    EXPECT_THROW(detail::MapPage(Json::parse(R"({"page":1})"), detail::MediaKind::Film, context),
                 Core::HttpRequestException);
    // The same holds for details: a film without an id cannot be addressed, and a season answer
    // must contain its episodes.
    EXPECT_THROW(detail::MapFilmDetails(Json::parse(R"({"title":"x"})"), context), Core::HttpRequestException);
    EXPECT_THROW(detail::MapSeasonEpisodes(Json::parse(R"({"id":1})"), 1, {}, context), Core::HttpRequestException);

    // A series without a usable episode_run_time takes the last episode's; without number_of_seasons
    // the numbered seasons are counted (specials left out).
    const auto series = detail::MapSeriesDetails(Json::parse(R"({"id":9,"name":"S","episode_run_time":[0],
        "last_episode_to_air":{"runtime":44},"seasons":[{"season_number":0},{"season_number":1},{"season_number":2}]})"),
                                                 context);
    // The 0 in episode_run_time is no usable length, so the 44 of the last episode is taken.
    EXPECT_EQ(series.RuntimeMinutes, 44);
    // Of the season numbers 0, 1 and 2 the first does not count, which leaves 2.
    EXPECT_EQ(series.SeasonCount, 2);

    // The year must be exactly four digits and not 0000. A five-digit 19991 is refused rather than
    // cut to 1999, while a bare 1999 without month and day is enough.
    for (const char* date : {"", "20", "abcd-01-01", "0000-01-01", "19991-01-01"}) {
        EXPECT_FALSE(detail::YearOf(Json{{"d", date}}, "d")) << date;
    }
    EXPECT_EQ(detail::YearOf(Json{{"d", "1999"}}, "d"), 1999);
}

}  // namespace
}  // namespace Tavro::Metadata::Tmdb::Tests

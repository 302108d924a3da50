/*
 * Checks the demonstration provider in two ways: through the shared contract suites, fed by two
 * small factories, and through tests of its own on the catalogue's content. Those tests create
 * their own provider and wait on each task's result directly, so they do not depend on one
 * another's order. Many expectations name fixed ids, years and search texts, so a change to the
 * demonstration catalogue may need a matching change here. The artwork test also depends on files
 * drawn by the build and is skipped without them.
 */
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/di/ServiceCollection.h"
#include "core/testing/contract/MetadataLookupContract.h"
#include "core/testing/contract/MetadataProviderContract.h"
#include "metadata/fake/DemoMediaLocation.h"
#include "metadata/fake/DemoMetadataProvider.h"

using namespace Tavro::Core;
using namespace Tavro::Core::Testing::Contract;
using Tavro::Metadata::Fake::DemoMediaFolder;
using Tavro::Metadata::Fake::DemoMetadataProvider;

namespace {

// Feeds the provider contract suite, which takes its factory as a type parameter. The ids must
// exist in the catalogue, and the series must have the season named here.
struct DemoProviderFactory {
    static MetadataProviderContractSetup Create() {
        MetadataProviderContractSetup setup;
        setup.Provider = std::make_shared<DemoMetadataProvider>();
        setup.Language = "en-US";
        setup.FilmId = "movie:m01";
        setup.SeriesId = "ct:s01";
        setup.SeriesSeason = 2;
        return setup;
    }
};

// The values have to agree with each other: the film text and year must lead to the film id, and
// the season and episode must exist in the series. "lantern str" stops in the middle of a word, so
// it also tests matching by word start, while "zzqx" must not begin a word of any name.
struct DemoLookupFactory {
    static MetadataLookupContractSetup Create() {
        MetadataLookupContractSetup setup;
        setup.Lookup = std::make_shared<DemoMetadataProvider>();
        setup.FilmId = "movie:m01";
        setup.FilmSearchText = "Copper Meadow";
        setup.FilmYear = 2012;
        setup.SeriesId = "ct:s01";
        setup.SeriesSearchText = "lantern str";
        setup.Season = 3;
        setup.Episode = 6;
        setup.CreditId = "p01";
        setup.NoMatchText = "zzqx";
        return setup;
    }
};

// Comparing ids in order checks both the content and the sorting of a list, and keeps failure
// messages short.
std::vector<std::string> Ids(const std::vector<CatalogTitle>& titles) {
    std::vector<std::string> ids;
    for (const auto& title : titles) ids.push_back(title.Id());
    return ids;
}

std::string PathOf(const std::string& address) {
    const std::string scheme = "file://";
    if (address.rfind(scheme, 0) != 0) return {};
    std::string path;
    for (std::size_t i = scheme.size(); i < address.size(); ++i) {
        // Two characters must follow the percent sign; a cut-off escape at the end is copied as it
        // stands.
        if (address[i] == '%' && i + 2 < address.size()) {
            path.push_back(static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16)));
            // Skips the two hex digits; the loop's own step then passes the percent sign.
            i += 2;
        } else {
            path.push_back(address[i]);
        }
    }
    return path;
}

}  // namespace

namespace Tavro::Core::Testing::Contract {
// GoogleTest pastes the suite name into identifiers, so it cannot be qualified, and the suites
// must be instantiated in the namespace that declares them.
INSTANTIATE_TYPED_TEST_SUITE_P(Demo, MetadataProviderContract, ::testing::Types<DemoProviderFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Demo, MetadataLookupContract, ::testing::Types<DemoLookupFactory>);
}  // namespace Tavro::Core::Testing::Contract

TEST(DemoCatalogue, HoldsFortyFilmsAndEightSeriesWithFullRecords) {
    DemoMetadataProvider provider;
    std::int32_t films = 0, series = 0, seasons = 0;
    std::set<std::string> ids, names;
    for (const auto& entry : provider.Catalogue().Titles()) {
        const auto& title = entry.Title;
        SCOPED_TRACE(title.Id());
        // Only series have a details page, so only they carry the catalogue prefix.
        EXPECT_EQ(title.Id().starts_with(CatalogueIdPrefix), entry.IsSeries);
        EXPECT_EQ(title.Id().starts_with("movie:"), !entry.IsSeries);
        // Inserting reports false for a value already present, so this line and the next one fail
        // on a repeated id or name.
        EXPECT_TRUE(ids.insert(title.Id()).second);
        EXPECT_TRUE(names.insert(title.Name()).second);
        EXPECT_FALSE(title.Description().empty());
        EXPECT_TRUE(title.Year());
        EXPECT_TRUE(title.RuntimeMinutes());
        EXPECT_FALSE(title.Genres().empty());
        EXPECT_FALSE(title.Credits().empty());
        EXPECT_FALSE(entry.CategoryIds.empty());
        // An assertion rather than an expectation, because the next line reads through the
        // optional value.
        ASSERT_TRUE(title.Ratings());
        EXPECT_TRUE(TitleRatings::HasPair(*title.Ratings()) || title.Ratings()->Fallback);
        if (entry.IsSeries) {
            ++series;
            ASSERT_TRUE(title.SeasonCount());
            seasons += *title.SeasonCount();
        } else {
            ++films;
            EXPECT_FALSE(title.SeasonCount());
        }
    }
    EXPECT_GE(films, 40);
    EXPECT_GE(series, 8);
    // Subtracting one season per series leaves the further ones: 8 series with 11 seasons in total
    // give 3.
    EXPECT_GE(seasons - series, 3) << "series need further seasons between them";
}

TEST(DemoCatalogue, ArtworkIsLocalFilesThatExist) {
    // Missing artwork is a matter of the build, not of the provider, so the test is skipped
    // instead of failing.
    if (!std::filesystem::is_directory(DemoMediaFolder() / "artwork")) {
        GTEST_SKIP() << "the build drew no artwork (ffmpeg missing)";
    }
    DemoMetadataProvider provider;
    for (const auto& entry : provider.Catalogue().Titles()) {
        SCOPED_TRACE(entry.Title.Id());
        for (const auto& address : {entry.Title.PosterUri(), entry.Title.BackdropUri()}) {
            ASSERT_TRUE(address);
            EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(*address))) << *address;
        }
    }
}

TEST(DemoCatalogue, WithoutArtworkFolderTitlesHaveNoArtwork) {
    // An explicit empty value is needed here; the default constructor would always pass a folder.
    DemoMetadataProvider provider(std::nullopt);
    for (const auto& entry : provider.Catalogue().Titles()) {
        EXPECT_FALSE(entry.Title.PosterUri());
        EXPECT_FALSE(entry.Title.BackdropUri());
    }
}

TEST(DemoMetadataProvider, SameDataOnEveryRun) {
    DemoMetadataProvider first, second;
    EXPECT_EQ(first.Catalogue().Titles().size(), second.Catalogue().Titles().size());
    // Titles are compared position by position, so a change in catalogue order fails as well as a
    // change in content.
    for (std::size_t i = 0; i < first.Catalogue().Titles().size(); ++i) {
        EXPECT_EQ(first.Catalogue().Titles()[i].Title, second.Catalogue().Titles()[i].Title);
    }
    EXPECT_EQ(Ids(first.GetRowList2Async(std::nullopt).Result()), Ids(second.GetRowList2Async(std::nullopt).Result()));
}

TEST(DemoMetadataProvider, RegionalListFollowsTheContentCode) {
    DemoMetadataProvider provider;
    // The upper-case code also checks that the case of the letters is ignored.
    auto czech = provider.GetSecondFeaturedListAsync(std::nullopt, 0, std::string("CZ")).Result();
    ASSERT_FALSE(czech.empty());
    for (const auto& title : czech) EXPECT_EQ(title.ListA(), std::vector<std::string>{"Czechia"}) << title.Name();
    // No title may have the origin "xx", so this list must equal the one without a code.
    auto unknown = provider.GetSecondFeaturedListAsync(std::nullopt, 0, std::string("xx")).Result();
    auto none = provider.GetSecondFeaturedListAsync(std::nullopt, 0, std::nullopt).Result();
    EXPECT_EQ(Ids(unknown), Ids(none));
    // Row lists with a content code put that region's titles first.
    auto newest = provider.GetRowList1Async(std::nullopt, std::string("sk")).Result();
    ASSERT_FALSE(newest.empty());
    // Only the first title is checked, since titles from other regions may follow once the
    // region's own are used up.
    EXPECT_EQ(newest.front().ListA(), std::vector<std::string>{"Slovakia"});
}

TEST(DemoMetadataProvider, MoreTitlesPageThroughAWholeList) {
    DemoMetadataProvider provider;
    std::vector<std::string> all;
    // The loop has no upper bound and ends at the first empty page, so it relies on pages past the
    // end being empty.
    for (std::int32_t page = 1;; ++page) {
        auto titles = provider.GetMoreTitlesAsync("films", page).Result();
        if (titles.empty()) break;
        EXPECT_LE(titles.size(), static_cast<std::size_t>(DemoMetadataProvider::PageSize));
        for (const auto& id : Ids(titles)) all.push_back(id);
    }
    EXPECT_GE(all.size(), 40u);
    // The set drops repeats, so equal sizes mean that no title appeared on two pages.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(Ids(provider.GetListScreenTitlesAsync("films", std::nullopt).Result()),
              Ids(provider.GetMoreTitlesAsync("films", 1).Result()));
    // Catches a selector that is offered but has no branch in the provider, or whose filter lets
    // no title through.
    for (const auto& selector : DemoMetadataProvider::ListSelectors()) {
        EXPECT_FALSE(provider.GetMoreTitlesAsync(selector, 1).Result().empty()) << selector;
    }
    EXPECT_TRUE(provider.GetMoreTitlesAsync("no-such-list", 1).Result().empty());
}

TEST(DemoMetadataProvider, SearchMatchesWordStartsAlternativeNamesAndYears) {
    DemoMetadataProvider provider;
    struct Case {
        std::string text;
        std::optional<std::int32_t> year;
        std::string expectedFirst;
    };
    // The first two cases reach the same film without and with accents, the second also with a
    // capital letter and a year. In the third, the year picks one film out of the three that
    // "ember" finds.
    const std::vector<Case> cases = {
        {"pod plechovou strechou", std::nullopt, "movie:m16"},
        {"Pod plechovou střechou", 2006, "movie:m16"},
        {"ember", 2010, "movie:m13"},
        {"paper comets", std::nullopt, "movie:m05"},  // the exact name before its sequel
    };
    for (const auto& c : cases) {
        auto titles = provider.SearchFilmsAsync(c.text, c.year, 1, std::nullopt).Result();
        ASSERT_FALSE(titles.empty()) << c.text;
        EXPECT_EQ(titles.front().Id(), c.expectedFirst) << c.text;
    }
    // The name fits but the year does not, so the year must exclude titles and not merely rank
    // them lower.
    EXPECT_TRUE(provider.SearchFilmsAsync("copper meadow", 1999, 1, std::nullopt).Result().empty());
    EXPECT_EQ(provider.SearchFilmsAsync("ember", std::nullopt, 1, std::nullopt).Result().size(), 3u);
}

TEST(DemoMetadataProvider, EverySeasonListsItsEpisodes) {
    DemoMetadataProvider provider;
    for (const auto& entry : provider.Catalogue().Titles()) {
        if (!entry.IsSeries) continue;
        const std::string id = entry.Title.Id();
        std::set<std::string> episodeIds;
        // Seasons count from 1 up to and including the season count.
        for (std::int32_t season = 1; season <= *entry.Title.SeasonCount(); ++season) {
            auto episodes = provider.GetSeasonEpisodesAsync(id, season, std::nullopt).Result();
            ASSERT_FALSE(episodes.empty()) << id << " season " << season;
            for (const auto& episode : episodes) {
                auto record = *episode.Episode();
                // The total in each episode record is that of its own season, not of the whole
                // series.
                EXPECT_EQ(record.Total, static_cast<std::int32_t>(episodes.size()));
                EXPECT_TRUE(record.Name && !record.Name->empty());
                // Each episode is an entry of its own, so watching one never marks its season.
                EXPECT_EQ(episode.Id(), "episode:" + entry.Stem + ":" + std::to_string(season) + ":" +
                                            std::to_string(record.Episode));
                // The set spans all seasons of a series, so an id repeated in a later season fails
                // too.
                EXPECT_TRUE(episodeIds.insert(episode.Id()).second);
                auto media = provider.GetTitleMediaAsync(episode.Id(), std::nullopt).Result();
                ASSERT_TRUE(media);
                // The season list, the lookup by id and the lookup by season and number must all
                // return equal records for one episode.
                EXPECT_EQ(*media, episode);
                auto byKey = provider.GetTitleByKeyAsync(id, season, record.Episode, std::nullopt).Result();
                ASSERT_TRUE(byKey);
                EXPECT_EQ(*byKey, episode);
            }
        }
        // One season past the last must give an empty list rather than an exception.
        EXPECT_TRUE(provider.GetSeasonEpisodesAsync(id, *entry.Title.SeasonCount() + 1, std::nullopt).Result().empty());
    }
}

TEST(DemoMetadataProvider, EpisodeIdsThatNameNoEpisodeFindNothing) {
    DemoMetadataProvider provider;
    // The first series found will do. The result is dereferenced at once, so the catalogue must
    // hold at least one series.
    const auto& series = *std::find_if(provider.Catalogue().Titles().begin(), provider.Catalogue().Titles().end(),
                                       [](const auto& entry) { return entry.IsSeries; });
    const std::string stem = series.Stem;
    // In order: an episode number too high, season 0, a missing episode part, a season that is no
    // number, an unknown stem, an empty stem, and the bare prefix.
    for (const std::string& id : std::vector<std::string>{"episode:" + stem + ":1:99", "episode:" + stem + ":0:1", "episode:" + stem + ":1",
                                 "episode:" + stem + ":x:1", "episode:nothing:1:1", "episode::1:1", "episode:"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(provider.GetTitleMediaAsync(id, std::nullopt).Result());
    }
    // Look-ups that work per title answer an episode with its series.
    const std::string episode = "episode:" + stem + ":1:1";
    EXPECT_EQ(provider.GetTitleLinksAsync(episode).Result().size(), 1u);
    EXPECT_EQ(provider.LookUpTitleAsync(episode).Result(), provider.LookUpTitleAsync(series.Title.Id()).Result());
    EXPECT_FALSE(provider.GetSeriesAsync(episode, std::nullopt).Result()) << "an episode is no series";
}

TEST(DemoMetadataProvider, GroupAndCreditGridsAndCreditInfo) {
    DemoMetadataProvider provider;
    // The expected ids are in the order of their years, so this checks the sorting as well as the
    // membership.
    EXPECT_EQ(Ids(provider.GetGridTitles2Async("g-ember", std::nullopt).Result()),
              (std::vector<std::string>{"movie:m12", "movie:m13", "movie:m14"}));
    auto credited = provider.GetGridTitles3Async("p01", std::nullopt).Result();
    ASSERT_FALSE(credited.empty());
    for (const auto& title : credited) {
        auto credits = title.Credits();
        EXPECT_TRUE(std::any_of(credits.begin(), credits.end(), [](const TitleCredit& c) { return c.Id == "p01"; }));
    }
    auto info = provider.GetGridExtraTitlesAsync("p01", std::nullopt).Result();
    ASSERT_TRUE(info);
    // The description must state the same number of titles as the credit grid returns. The text
    // stops at "title", so the singular and the plural both fit.
    EXPECT_NE(info->Description.find(std::to_string(credited.size()) + " title"), std::string::npos);
}

// The container is given no factory or arguments, so the class must stay constructible by default.
TEST(DemoMetadataProvider, IsCreatedFromItsTypeAlone) {
    ServiceCollection services;
    services.AddSingleton<IMetadataProvider, DemoMetadataProvider>();
    auto provider = services.BuildServiceProvider()->GetRequiredService<IMetadataProvider>();
    ASSERT_TRUE(provider);
    EXPECT_EQ(typeid(*provider), typeid(DemoMetadataProvider));
    // The same object must also serve as the lookup, which this cast from one interface to the
    // other proves at run time.
    EXPECT_NE(dynamic_cast<IMetadataLookup*>(provider.get()), nullptr);
    EXPECT_TRUE(provider->CheckAccessAsync().Result());
}

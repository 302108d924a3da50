/*
 * Builds one small in-memory catalogue and runs the fake provider through two shared contract
 * suites and then its own tests. The contract suites know only the ids and search texts in the
 * setup structs, so those values have to agree with what MakeProvider stores. Every call to
 * MakeProvider returns a new provider, so failures scripted and calls counted in one test do not
 * reach another. The direct tests cover list selection by code, scripted failures, paging and the
 * wrapper that hides lookups.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/contract/MetadataLookupContract.h"
#include "core/testing/contract/MetadataProviderContract.h"

using namespace Tavro::Core;
using namespace Tavro::Core::Testing;
using namespace Tavro::Core::Testing::Contract;

namespace {

CatalogTitle Title(std::string id, std::string name, std::optional<std::int32_t> year = std::nullopt) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.Year = year;
    return CatalogTitle({variant});
}

// The id is derived from its series, so Episode("ct:series-1", 1, 2) yields "ct:series-1:s1e2"
// with the name "Episode 2".
CatalogTitle Episode(std::string seriesId, std::int32_t season, std::int32_t episode) {
    CatalogTitleVariant variant;
    variant.Id = seriesId + ":s" + std::to_string(season) + "e" + std::to_string(episode);
    variant.Name = "Episode " + std::to_string(episode);
    variant.Episode = TitleEpisode{season, episode, variant.Name, 30, 3};
    return CatalogTitle({variant});
}

// Ids, names and years here are repeated as plain strings in the two factories and in the
// expectations below, so a change has to be made in all of them together.
std::shared_ptr<FakeMetadataProvider> MakeProvider() {
    auto provider = std::make_shared<FakeMetadataProvider>();
    auto film = Title("ct:film-1", "Copper Meadow", 2012);
    auto other = Title("ct:film-2", "Glass Orchard", 2015);
    CatalogTitleVariant seriesVariant;
    seriesVariant.Id = "ct:series-1";
    seriesVariant.Name = "Lantern Street";
    seriesVariant.SeasonCount = 2;
    CatalogTitle series({seriesVariant});
    provider->AddTitle(film);
    provider->AddTitle(other);
    provider->AddTitle(series, FakeMetadataProvider::Kind::Series);
    using List = FakeMetadataProvider::List;
    // All nine lists get the same two films in the same order, so whichever list a test asks for
    // has two entries.
    for (auto list : {List::Featured0, List::Featured1, List::SecondFeatured, List::RowList1, List::RowList2,
                      List::RowList3, List::RowList4, List::RowList5, List::RowList6}) {
        provider->SetList(list, {film, other});
    }
    // Stored for code "cz" beside the general SecondFeatured list set in the loop, not in place of
    // it; the fallback test needs both.
    provider->SetList(List::SecondFeatured, {other}, std::string("cz"));
    provider->AddCategory(FakeMetadataProvider::Kind::Film, {"Drama", 18}, {film});
    provider->AddCategory(FakeMetadataProvider::Kind::Series, {"Mystery", 9648}, {series});
    provider->SetGridTitles(FakeMetadataProvider::Grid::Related, "ct:film-1", {other});
    provider->SetSeason("ct:series-1", 1, {Episode("ct:series-1", 1, 1), Episode("ct:series-1", 1, 2)});
    provider->SetCreditInfo("person-1", {"A director."});
    provider->SetTrailers("ct:film-1", {TrailerVideo{"VideoSite", "abc", "Trailer", std::nullopt}});
    return provider;
}

struct FakeProviderFactory {
    static MetadataProviderContractSetup Create() {
        MetadataProviderContractSetup setup;
        setup.Provider = MakeProvider();
        setup.Language = "en";
        setup.FilmId = "ct:film-1";
        setup.SeriesId = "ct:series-1";
        return setup;
    }
};

struct FakeLookupFactory {
    static MetadataLookupContractSetup Create() {
        MetadataLookupContractSetup setup;
        setup.Lookup = MakeProvider();
        setup.FilmId = "ct:film-1";
        // Lower case on purpose: "copper" has to find "Copper Meadow", and only that film, while
        // "zzzz" below occurs in no stored name.
        setup.FilmSearchText = "copper";
        setup.FilmYear = 2012;
        setup.SeriesId = "ct:series-1";
        setup.SeriesSearchText = "lantern";
        setup.CreditId = "person-1";
        setup.NoMatchText = "zzzz";
        return setup;
    }
};

}  // namespace

namespace Tavro::Core::Testing::Contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, MetadataProviderContract, ::testing::Types<FakeProviderFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, MetadataLookupContract, ::testing::Types<FakeLookupFactory>);
}

// "cz" has a list of its own holding only film-2. "de" has none and nullopt names none, so both
// get the general list with film-1 and film-2 in insertion order.
TEST(FakeMetadataProvider, ContentCodeChoosesItsListAndOthersFallBack) {
    auto provider = MakeProvider();
    auto ids = [&](std::optional<std::string> code) {
        std::vector<std::string> result;
        for (const auto& t : provider->GetSecondFeaturedListAsync("en", 0, code).Result()) result.push_back(t.Id());
        return result;
    };
    EXPECT_EQ(ids(std::string("cz")), std::vector<std::string>{"ct:film-2"});
    EXPECT_EQ(ids(std::string("de")), (std::vector<std::string>{"ct:film-1", "ct:film-2"}));
    EXPECT_EQ(ids(std::nullopt), (std::vector<std::string>{"ct:film-1", "ct:film-2"}));
}

TEST(FakeMetadataProvider, ScriptedFailureAndCallRecords) {
    auto provider = MakeProvider();
    // Failures are keyed by method name, so GetRowList1Async still succeeds while GetRowList2Async
    // throws.
    provider->SetFailure("GetRowList2Async", std::make_exception_ptr(HttpRequestException("down", 500)));
    EXPECT_THROW(provider->GetRowList2Async("en").Result(), HttpRequestException);
    EXPECT_NO_THROW(provider->GetRowList1Async("en", std::nullopt).Result());
    // A null exception pointer clears the script, and the same method then answers normally.
    provider->SetFailure("GetRowList2Async", nullptr);
    EXPECT_NO_THROW(provider->GetRowList2Async("en").Result());
    // The call that threw is counted as well: one failed and one successful call make 2.
    EXPECT_EQ(provider->CallCount("GetRowList2Async"), 2);
    // The name is checked even when clearing, so a misspelt method name fails loudly instead of
    // scripting nothing.
    EXPECT_THROW(provider->SetFailure("NoSuchAsync", nullptr), ArgumentException);
}

TEST(FakeMetadataProvider, SearchPagesByTwenty) {
    auto provider = std::make_shared<FakeMetadataProvider>();
    // The 25 titles share one name and differ only in id, so every one matches "same". Pages count
    // from 1: page 1 holds 20, page 2 the remaining 5, and page 3 is empty rather than an error.
    for (int i = 0; i < 25; ++i) provider->AddTitle(Title("ct:f" + std::to_string(i), "Same Name"));
    EXPECT_EQ(provider->SearchFilmsAsync("same", std::nullopt, 1, std::nullopt).Result().size(), 20u);
    EXPECT_EQ(provider->SearchFilmsAsync("same", std::nullopt, 2, std::nullopt).Result().size(), 5u);
    EXPECT_TRUE(provider->SearchFilmsAsync("same", std::nullopt, 3, std::nullopt).Result().empty());
}

TEST(FakeMetadataProviderWithoutLookup, ServesTheCatalogueButNoLookups) {
    auto inner = MakeProvider();
    std::shared_ptr<IMetadataProvider> provider = std::make_shared<FakeMetadataProviderWithoutLookup>(inner);
    EXPECT_EQ(dynamic_cast<IMetadataLookup*>(provider.get()), nullptr);
    // The inner fake is first viewed as IMetadataProvider, so both casts start from the same
    // interface and differ only in the object behind it.
    EXPECT_NE(dynamic_cast<IMetadataLookup*>(static_cast<IMetadataProvider*>(inner.get())), nullptr);
    EXPECT_EQ(provider->GetFeaturedListAsync(1, "en").Result().size(), 2u);
}

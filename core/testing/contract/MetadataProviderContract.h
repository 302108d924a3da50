/*
 * Runs typed gtest cases against a metadata provider built by a factory, covering what it lists
 * and what it remembers about files. SetUp takes a new setup before each test and copies out the
 * provider and language that the tests use. BrowseLists() packs the list calls as named functions,
 * which one test runs in turn and another runs both in sequence and concurrently to compare the
 * ids. Remembered titles are keyed by source and file, and the tests save, replace, forget and
 * reread them, also across a cache clear. Several tests rely on a provider that starts without
 * remembered titles.
 */
#pragma once

// The contract every IMetadataProvider implementation meets: the browse lists (a content code of ""
// counts as none), categories, grids, series with their seasons, remembered titles, argument
// errors, cancellation and concurrent calls. Templated over a factory type with
// `static MetadataProviderContractSetup Create();` building a fresh provider per test. Include in
// exactly one .cpp of a test program and instantiate it there:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(MyProvider, MetadataProviderContract, ::testing::Types<MyFactory>);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "core/async/Task.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/MetadataMatchKey.h"
#include "core/testing/contract/ContractAssertions.h"

namespace Tavro::Core::Testing::Contract {

// What a factory hands to the tests. FilmId seeds the related titles and SeriesId must have at
// least one episode in SeriesSeason, whatever ListsHaveTitles says.
struct MetadataProviderContractSetup {
    std::shared_ptr<IMetadataProvider> Provider{};
    std::optional<std::string> Language{};
    std::string FilmId{};               // a film the provider knows
    std::string SeriesId{};             // a series with episodes in SeriesSeason
    std::int32_t SeriesSeason = 1;
    // Set to false for a provider whose lists may be empty. The checks that demand content are
    // then left out, but titles that do appear are still checked.
    bool ListsHaveTitles = true;      // browse lists and the first categories hold titles
    std::shared_ptr<void> KeepAlive{};  // servers, folders... the provider needs
};

namespace detail {

// Reduces titles to their ids, keeping order and duplicates. Comparing two results therefore fails
// when the same titles come back in another order, but not when only other fields differ.
inline std::vector<std::string> IdsOf(const std::vector<CatalogTitle>& titles) {
    std::vector<std::string> ids;
    for (const auto& title : titles) ids.push_back(title.Id());
    return ids;
}

}  // namespace detail

template <class Factory>
class MetadataProviderContract : public ::testing::Test {
protected:
    using TitleList = IMetadataProvider::TitleList;

    void SetUp() override {
        setup = Factory::Create();
        // A null provider ends the test here, since gtest does not run the body after a fatal
        // failure in SetUp.
        ASSERT_TRUE(setup.Provider) << "the factory built no provider";
        provider = setup.Provider;
        language = setup.Language;
    }

    // The main browse lists, named, as the screens call them.
    std::vector<std::pair<std::string, std::function<Task<TitleList>()>>> BrowseLists() {
        auto p = provider;
        auto l = language;
        // Nothing is requested until an entry is called, and an entry can be called repeatedly.
        // Each lambda holds its own copies of the provider pointer and language, so it can run on
        // another thread without reading the fixture.
        return {
            {"Featured 0", [p, l] { return p->GetFeaturedListAsync(0, l); }},
            {"Featured 1", [p, l] { return p->GetFeaturedListAsync(1, l); }},
            {"SecondFeatured", [p, l] { return p->GetSecondFeaturedListAsync(l, 0, std::nullopt); }},
            {"RowList1", [p, l] { return p->GetRowList1Async(l, std::nullopt); }},
            {"RowList2", [p, l] { return p->GetRowList2Async(l); }},
            {"RowList3", [p, l] { return p->GetRowList3Async(l, std::nullopt); }},
            {"RowList4", [p, l] { return p->GetRowList4Async(l); }},
            {"RowList5", [p, l] { return p->GetRowList5Async(l); }},
            {"RowList6", [p, l] { return p->GetRowList6Async(l); }},
        };
    }

    // Kept whole, not just its provider, so that KeepAlive stays owned while the test runs.
    MetadataProviderContractSetup setup;
    std::shared_ptr<IMetadataProvider> provider;
    std::optional<std::string> language;
};

TYPED_TEST_SUITE_P(MetadataProviderContract);

TYPED_TEST_P(MetadataProviderContract, BrowseListsHoldNamedTitles) {
    for (auto& [name, call] : this->BrowseLists()) {
        // Adds the list's name to any failure inside this round, as the checks themselves look the
        // same for each list.
        SCOPED_TRACE(name);
        auto titles = call().Result();
        if (this->setup.ListsHaveTitles) {
            EXPECT_FALSE(titles.empty());
        }
        for (const auto& title : titles) {
            EXPECT_FALSE(title.Id().empty());
            EXPECT_FALSE(title.Name().empty());
        }
    }
}

TYPED_TEST_P(MetadataProviderContract, EmptyContentCodeCountsAsNone) {
    auto p = this->provider;
    auto l = this->language;
    // Both calls must give the same ids in the same order, so the provider has to answer repeated
    // calls consistently. Two empty lists also count as equal.
    EXPECT_EQ(detail::IdsOf(p->GetSecondFeaturedListAsync(l, 0, std::string()).Result()),
              detail::IdsOf(p->GetSecondFeaturedListAsync(l, 0, std::nullopt).Result()));
    EXPECT_EQ(detail::IdsOf(p->GetRowList1Async(l, std::string()).Result()),
              detail::IdsOf(p->GetRowList1Async(l, std::nullopt).Result()));
    EXPECT_EQ(detail::IdsOf(p->GetRowList3Async(l, std::string()).Result()),
              detail::IdsOf(p->GetRowList3Async(l, std::nullopt).Result()));
}

TYPED_TEST_P(MetadataProviderContract, CategoriesOfBothKindsListTheirTitles) {
    using Categories = std::function<Task<std::vector<CatalogSection>>()>;
    using Titles = std::function<Task<IMetadataProvider::TitleList>(std::int32_t, std::int32_t)>;
    auto p = this->provider;
    auto l = this->language;
    // Pairs each category call with its matching title call, so one loop can test both kinds. The
    // title lambdas supply the language and leave only the category id and list mode open.
    const std::vector<std::tuple<const char*, Categories, Titles>> kinds = {
        {"first kind", [p, l] { return p->GetCategoriesAsync(l); },
         [p, l](std::int32_t id, std::int32_t mode) { return p->GetCategoryTitlesAsync(id, l, mode); }},
        {"second kind", [p, l] { return p->GetOtherCategoriesAsync(l); },
         [p, l](std::int32_t id, std::int32_t mode) { return p->GetOtherCategoryTitlesAsync(id, l, mode); }},
    };
    for (const auto& [name, categories, titles] : kinds) {
        SCOPED_TRACE(name);
        auto sections = categories().Result();
        if (this->setup.ListsHaveTitles) {
            // Fatal, unlike the other content checks: without a category there is no list to ask
            // for, and the second kind is then not tested either.
            ASSERT_FALSE(sections.empty());
        }
        // Created anew for each kind, so an id may occur in both kinds but not twice within one.
        std::set<std::int32_t> ids;
        for (const auto& section : sections) {
            EXPECT_FALSE(section.Name.empty());
            // insert() reports false in second for an id already present: with ids 4, 7, 4 the
            // third one fails.
            EXPECT_TRUE(ids.insert(section.Id).second) << "category ids repeat";
        }
        // Reached with no sections only when ListsHaveTitles is false; front() below needs at
        // least one.
        if (sections.empty()) continue;
        // Modes 0, 1 and 2 are the valid ones; the argument test expects -1 and 3 to be refused.
        // Only the first category is queried, to stand for the rest.
        for (std::int32_t mode = 0; mode <= 2; ++mode) {
            auto list = titles(sections.front().Id, mode).Result();
            if (this->setup.ListsHaveTitles) {
                EXPECT_FALSE(list.empty()) << "list mode " << mode;
            }
        }
    }
}

TYPED_TEST_P(MetadataProviderContract, SeriesHasSeasonsWithOrderedEpisodes) {
    auto series = this->provider->GetSeriesAsync(this->setup.SeriesId, this->language).Result();
    ASSERT_TRUE(series);
    EXPECT_EQ(series->Id(), this->setup.SeriesId);
    // The count is optional, so it must be present before the next line reads it.
    ASSERT_TRUE(series->SeasonCount());
    EXPECT_GE(*series->SeasonCount(), 1);

    auto episodes =
        this->provider->GetSeasonEpisodesAsync(this->setup.SeriesId, this->setup.SeriesSeason, this->language)
            .Result();
    ASSERT_FALSE(episodes.empty());
    // Starts below zero so that a first episode numbered 0 is accepted.
    std::int32_t previous = -1;
    for (const auto& episode : episodes) {
        auto record = episode.Episode();
        ASSERT_TRUE(record) << "an episode without its Episode record";
        EXPECT_EQ(record->Season, this->setup.SeriesSeason);
        // Strictly rising numbers: 1, 2, 4 passes, since gaps are allowed, while 1, 1 or 2, 1
        // fails.
        EXPECT_GT(record->Episode, previous);
        previous = record->Episode;
    }
}

TYPED_TEST_P(MetadataProviderContract, UnknownSeriesYieldsNothing) {
    // A well-formed id that no provider should know. It must give none or an empty list, whereas
    // an empty id is an argument error.
    const std::string unknown = "contract-unknown-id";
    EXPECT_FALSE(this->provider->GetSeriesAsync(unknown, this->language).Result());
    EXPECT_TRUE(this->provider->GetSeasonEpisodesAsync(unknown, 1, this->language).Result().empty());
}

TYPED_TEST_P(MetadataProviderContract, RelatedTitlesLeaveOutTheSeed) {
    auto related = this->provider->GetGridTitlesAsync(this->setup.FilmId, this->language).Result();
    // No related titles at all is acceptable; the seed film among them is not.
    for (const auto& title : related) {
        EXPECT_FALSE(title.Id().empty());
        EXPECT_NE(title.Id(), this->setup.FilmId);
    }
}

TYPED_TEST_P(MetadataProviderContract, RememberedTitlesRoundTrip) {
    auto p = this->provider;
    auto film = p->GetFeaturedListAsync(1, this->language).Result();
    // Uses a title from the provider's own list when there is one, and otherwise a handmade one,
    // so the round trip is tested even when the lists are empty.
    CatalogTitle title = film.empty() ? CatalogTitle({CatalogTitleVariant{.Id = "contract-title", .Name = "Name"}})
                                      : film.front();

    // Holds only if nothing is remembered from an earlier test, which is why the factory has to
    // build a fresh provider.
    EXPECT_FALSE(p->GetRememberedTitleAsync("src", "file-1").Result());
    p->RememberTitleAsync("src", "file-1", title).Wait();
    auto remembered = p->GetRememberedTitleAsync("src", "file-1").Result();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->Id(), title.Id());
    EXPECT_EQ(remembered->Name(), title.Name());

    // Other files and other sources keep their own matches.
    EXPECT_FALSE(p->GetRememberedTitleAsync("src", "file-2").Result());
    EXPECT_FALSE(p->GetRememberedTitleAsync("other", "file-1").Result());

    // A none match replaces the title; forgetting clears it.
    p->RememberTitleAsync("src", "file-1", std::nullopt).Wait();
    // A remembered none reads the same as no match at all.
    EXPECT_FALSE(p->GetRememberedTitleAsync("src", "file-1").Result());
    // Saved again so that forgetting has something to remove. Without this, the none stored above
    // would already satisfy the check that follows.
    p->RememberTitleAsync("src", "file-1", title).Wait();
    p->ForgetRememberedTitleAsync("src", "file-1", std::string(MetadataMatchKey)).Wait();
    EXPECT_FALSE(p->GetRememberedTitleAsync("src", "file-1").Result());
    // Forgetting what was never remembered is harmless.
    p->ForgetRememberedTitleAsync("src", "never", std::string(MetadataMatchKey)).Wait();
}

TYPED_TEST_P(MetadataProviderContract, ClearingTheCacheKeepsRememberedTitles) {
    auto p = this->provider;
    // Built by hand, so the test does not depend on the lists. The title must still be there after
    // the cache is cleared, so remembered titles cannot be treated as cache entries.
    CatalogTitle title({CatalogTitleVariant{.Id = this->setup.FilmId, .Name = "Kept"}});
    p->RememberTitleAsync("src", "kept", title).Wait();
    p->ClearCacheAsync().Wait();
    auto remembered = p->GetRememberedTitleAsync("src", "kept").Result();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->Id(), this->setup.FilmId);
}

TYPED_TEST_P(MetadataProviderContract, CheckAccessAnswers) {
    // Either answer is accepted; only an exception fails, so a provider without access must report
    // that as a result.
    EXPECT_NO_THROW(this->provider->CheckAccessAsync().Result());
}

TYPED_TEST_P(MetadataProviderContract, ArgumentErrorsNameTheParameter) {
    auto p = this->provider;
    auto l = this->language;
    const std::string key(MetadataMatchKey);
    ExpectArgumentError<ArgumentException>([&] { p->GetRememberedTitleAsync("", "f").Result(); }, "sourceId");
    ExpectArgumentError<ArgumentException>([&] { p->GetRememberedTitleAsync("s", "").Result(); }, "fileKey");
    // A none title is a valid argument, which leaves the empty id as the only error.
    ExpectArgumentError<ArgumentException>([&] { p->RememberTitleAsync("", "f", std::nullopt).Wait(); },
                                           "sourceId");
    ExpectArgumentError<ArgumentException>([&] { p->RememberTitleAsync("s", "", std::nullopt).Wait(); }, "fileKey");
    ExpectArgumentError<ArgumentException>([&] { p->ForgetRememberedTitleAsync("", "f", key).Wait(); }, "sourceId");
    ExpectArgumentError<ArgumentException>([&] { p->ForgetRememberedTitleAsync("s", "", key).Wait(); }, "fileKey");
    // Kinds 0 and 1 are valid, so 2 and -1 test the nearest values on both sides.
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { p->GetFeaturedListAsync(2, l).Result(); }, "kind");
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { p->GetFeaturedListAsync(-1, l).Result(); }, "kind");
    // Category 1 need not exist: the list mode must be refused either way.
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { p->GetCategoryTitlesAsync(1, l, 3).Result(); },
                                                     "listMode");
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { p->GetOtherCategoryTitlesAsync(1, l, -1).Result(); },
                                                     "listMode");
    // Pages start at 1 here, so 0 is refused whatever list the first argument names.
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { p->GetMoreTitlesAsync("list", 0).Result(); }, "page");
    ExpectArgumentError<ArgumentException>([&] { p->GetGridTitlesAsync("", l).Result(); }, "titleId");
    ExpectArgumentError<ArgumentException>([&] { p->GetGridTitles2Async("", l).Result(); }, "groupId");
    ExpectArgumentError<ArgumentException>([&] { p->GetGridTitles3Async("", l).Result(); }, "creditId");
    ExpectArgumentError<ArgumentException>([&] { p->GetSeriesAsync("", l).Result(); }, "titleId");
    // Uses the known series, so the negative season is the only thing wrong with the call.
    ExpectArgumentError<ArgumentOutOfRangeException>(
        [&] { p->GetSeasonEpisodesAsync(this->setup.SeriesId, -1, l).Result(); }, "season");
}

TYPED_TEST_P(MetadataProviderContract, CancelledTokenEndsOperations) {
    CancellationTokenSource cancellation;
    // Cancelled before the first call, so each operation has to notice a token that is already
    // cancelled. The ids and kinds passed are valid, to keep argument errors out of the way.
    cancellation.Cancel();
    auto token = cancellation.Token();
    auto p = this->provider;
    auto l = this->language;
    ExpectCanceled([&] { p->GetFeaturedListAsync(1, l, token).Result(); }, "GetFeaturedListAsync");
    ExpectCanceled([&] { p->GetRowList4Async(l, token).Result(); }, "GetRowList4Async");
    ExpectCanceled([&] { p->GetCategoriesAsync(l, token).Result(); }, "GetCategoriesAsync");
    ExpectCanceled([&] { p->GetSeriesAsync(this->setup.SeriesId, l, token).Result(); }, "GetSeriesAsync");
    ExpectCanceled([&] { p->GetRememberedTitleAsync("s", "f", token).Result(); }, "GetRememberedTitleAsync");
    ExpectCanceled([&] { p->RememberTitleAsync("s", "f", std::nullopt, token).Wait(); }, "RememberTitleAsync");
}

TYPED_TEST_P(MetadataProviderContract, TenConcurrentListCallsAgreeWithSequentialOnes) {
    auto lists = this->BrowseLists();
    // Filled one call at a time, before any task starts, so it records the answers without
    // concurrency. Its positions match those in lists and the first entries of running.
    std::vector<std::vector<std::string>> expected;
    for (auto& [name, call] : lists) expected.push_back(detail::IdsOf(call().Result()));
    std::vector<Task<IMetadataProvider::TitleList>> running;
    for (auto& entry : lists) running.push_back(Task<>::Run(entry.second));
    // BrowseLists() gives nine entries; repeating the first makes ten and puts two calls for the
    // same list in flight together.
    running.push_back(Task<>::Run(lists.front().second));
    // Stops at the ninth task, as the tenth has no entry of its own in lists. It is compared after
    // the loop with the first expected result.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(detail::IdsOf(running[i].Result()), expected[i]) << lists[i].first;
    }
    EXPECT_EQ(detail::IdsOf(running.back().Result()), expected.front());
}

// A new test needs its name in this list as well, or the instantiated suite does not include it.
REGISTER_TYPED_TEST_SUITE_P(MetadataProviderContract, BrowseListsHoldNamedTitles, EmptyContentCodeCountsAsNone,
                            CategoriesOfBothKindsListTheirTitles, SeriesHasSeasonsWithOrderedEpisodes,
                            UnknownSeriesYieldsNothing, RelatedTitlesLeaveOutTheSeed, RememberedTitlesRoundTrip,
                            ClearingTheCacheKeepsRememberedTitles, CheckAccessAnswers,
                            ArgumentErrorsNameTheParameter, CancelledTokenEndsOperations,
                            TenConcurrentListCallsAgreeWithSequentialOnes);

}  // namespace Tavro::Core::Testing::Contract

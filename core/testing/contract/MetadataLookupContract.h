/*
 * Runs one set of typed gtest cases against whatever lookup a factory supplies, together with the
 * ids and search texts that the lookup is known to answer. SetUp takes a new setup from the
 * factory before each test, and the tests compare the lookup's answers with those expected values.
 * Unknown ids have to come back as none or an empty list, while malformed arguments and cancelled
 * tokens have to end in errors. Calls are made asynchronously but awaited at once through
 * Result(), except in the concurrency test, which starts all its tasks first.
 */
#pragma once

// The contract every IMetadataLookup implementation meets: film and series search, a title by id,
// its identifiers and trailer videos, one episode of a series, credit information, argument
// errors, cancellation and twelve concurrent title lookups. Templated over a factory type with
// `static MetadataLookupContractSetup Create();`. Include in exactly one .cpp of a test program:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(MyLookup, MetadataLookupContract, ::testing::Types<MyFactory>);

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "core/async/Task.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/testing/contract/ContractAssertions.h"

namespace Tavro::Core::Testing::Contract {

// What a factory hands to the tests: the lookup and the data it must be able to find. FilmId and
// SeriesId must differ in what finds them, since the film must not turn up in the series search,
// nor the series in the film search.
struct MetadataLookupContractSetup {
    std::shared_ptr<IMetadataLookup> Lookup{};
    std::optional<std::string> Language{};
    std::string FilmId;                      // found by FilmSearchText (with FilmYear, when given)
    std::string FilmSearchText{};
    // When set, the film must be found both with and without this year, because the search without
    // a year runs in either case.
    std::optional<std::int32_t> FilmYear{};
    std::string SeriesId{};                    // found by SeriesSearchText; has episode Season/Episode
    std::string SeriesSearchText{};
    // Season and Episode must name an existing episode of SeriesId. Episode 9999 of the same
    // season must not exist, as it serves as the missing one.
    std::int32_t Season = 1;
    std::int32_t Episode = 1;
    // Leaving this empty skips the credit test instead of failing it.
    std::optional<std::string> CreditId{};     // a credit GetGridExtraTitlesAsync knows
    std::string NoMatchText{};                 // finds nothing
    // Untyped owner for whatever the lookup depends on. No test reads it; the fixture holds it
    // through setup until the test is over.
    std::shared_ptr<void> KeepAlive{};
};

namespace detail {

// Looks for an exact id match anywhere in the list. An empty list gives false, so a check that an
// id is absent says something only next to one that finds the expected id.
inline bool HasId(const std::vector<CatalogTitle>& titles, const std::string& id) {
    return std::any_of(titles.begin(), titles.end(), [&](const CatalogTitle& title) { return title.Id() == id; });
}

}  // namespace detail

template <class Factory>
class MetadataLookupContract : public ::testing::Test {
protected:
    void SetUp() override {
        setup = Factory::Create();
        // A fatal failure in SetUp makes gtest skip the test body, so no test dereferences a null
        // lookup.
        ASSERT_TRUE(setup.Lookup) << "the factory built no lookup";
        lookup = setup.Lookup;
        language = setup.Language;
    }

    MetadataLookupContractSetup setup;
    std::shared_ptr<IMetadataLookup> lookup;
    std::optional<std::string> language;
};

TYPED_TEST_SUITE_P(MetadataLookupContract);

TYPED_TEST_P(MetadataLookupContract, FilmSearchFindsTheFilmAndNotTheSeries) {
    // Page 1 is the first page, and the film has to be on it.
    auto films = this->lookup->SearchFilmsAsync(this->setup.FilmSearchText, std::nullopt, 1, this->language).Result();
    EXPECT_TRUE(detail::HasId(films, this->setup.FilmId));
    EXPECT_FALSE(detail::HasId(films, this->setup.SeriesId));
    if (this->setup.FilmYear) {
        auto ofYear =
            this->lookup->SearchFilmsAsync(this->setup.FilmSearchText, this->setup.FilmYear, 1, this->language)
                .Result();
        EXPECT_TRUE(detail::HasId(ofYear, this->setup.FilmId));
    }
}

TYPED_TEST_P(MetadataLookupContract, SeriesSearchFindsTheSeriesAndNotTheFilm) {
    auto series =
        this->lookup->SearchSeriesAsync(this->setup.SeriesSearchText, std::nullopt, 1, this->language).Result();
    EXPECT_TRUE(detail::HasId(series, this->setup.SeriesId));
    EXPECT_FALSE(detail::HasId(series, this->setup.FilmId));
}

TYPED_TEST_P(MetadataLookupContract, UnmatchedOrEmptyTextFindsNothing) {
    // Empty text is a valid search without results, not an argument error, unlike the empty ids
    // tested further down.
    for (const std::string& text : {this->setup.NoMatchText, std::string()}) {
        SCOPED_TRACE("text '" + text + "'");
        EXPECT_TRUE(this->lookup->SearchFilmsAsync(text, std::nullopt, 1, this->language).Result().empty());
        EXPECT_TRUE(this->lookup->SearchSeriesAsync(text, std::nullopt, 1, this->language).Result().empty());
    }
}

TYPED_TEST_P(MetadataLookupContract, TitleByIdAndItsIdentifiersAndVideos) {
    auto title = this->lookup->GetTitleMediaAsync(this->setup.FilmId, this->language).Result();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Id(), this->setup.FilmId);
    EXPECT_FALSE(title->Name().empty());
    // Only an exception fails here. A known film may have no identifiers, so the returned value is
    // not checked.
    EXPECT_NO_THROW(this->lookup->LookUpTitleAsync(this->setup.FilmId).Result());
    // A film without videos passes, as the loop then has nothing to check.
    for (const auto& video : this->lookup->GetTitleLinksAsync(this->setup.FilmId).Result()) {
        EXPECT_FALSE(video.SiteName.empty());
        EXPECT_FALSE(video.Key.empty());
    }
}

TYPED_TEST_P(MetadataLookupContract, UnknownIdsYieldNone) {
    const std::string unknown = "contract-unknown-id";
    EXPECT_FALSE(this->lookup->GetTitleMediaAsync(unknown, this->language).Result());
    EXPECT_FALSE(this->lookup->LookUpTitleAsync(unknown).Result());
    EXPECT_TRUE(this->lookup->GetTitleLinksAsync(unknown).Result().empty());
    // Season 1 and episode 1 are in range, so the unknown series id is the only reason for the
    // missing result.
    EXPECT_FALSE(this->lookup->GetTitleByKeyAsync(unknown, 1, 1, this->language).Result());
    EXPECT_FALSE(this->lookup->GetGridExtraTitlesAsync(unknown, this->language).Result());
}

TYPED_TEST_P(MetadataLookupContract, EpisodeByKeyCarriesItsNumbers) {
    auto episode = this->lookup
                       ->GetTitleByKeyAsync(this->setup.SeriesId, this->setup.Season, this->setup.Episode,
                                            this->language)
                       .Result();
    // Fatal, because the next line dereferences the result; the same goes for the record below.
    ASSERT_TRUE(episode);
    auto record = episode->Episode();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Season, this->setup.Season);
    EXPECT_EQ(record->Episode, this->setup.Episode);
    // 9999 is not negative, so it passes the range check and must come back as none, not as an
    // error.
    EXPECT_FALSE(
        this->lookup->GetTitleByKeyAsync(this->setup.SeriesId, this->setup.Season, 9999, this->language).Result());
}

TYPED_TEST_P(MetadataLookupContract, CreditInformation) {
    // The skip leaves the test body, which also protects the dereference of CreditId below.
    if (!this->setup.CreditId) GTEST_SKIP() << "no credit given";
    EXPECT_TRUE(this->lookup->GetGridExtraTitlesAsync(*this->setup.CreditId, this->language).Result());
}

TYPED_TEST_P(MetadataLookupContract, ArgumentErrorsNameTheParameter) {
    auto k = this->lookup;
    auto l = this->language;
    // Each lambda covers both the call and Result(), so the error may be thrown directly or
    // carried by the task. Page 0 is the nearest value below the first valid page.
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { k->SearchFilmsAsync("a", std::nullopt, 0, l).Result(); },
                                                     "page");
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { k->SearchSeriesAsync("a", std::nullopt, 0, l).Result(); },
                                                     "page");
    ExpectArgumentError<ArgumentException>([&] { k->GetTitleMediaAsync("", l).Result(); }, "titleId");
    ExpectArgumentError<ArgumentException>([&] { k->LookUpTitleAsync("").Result(); }, "titleId");
    ExpectArgumentError<ArgumentException>([&] { k->GetTitleLinksAsync("").Result(); }, "titleId");
    ExpectArgumentError<ArgumentException>([&] { k->GetTitleByKeyAsync("", 1, 1, l).Result(); }, "seriesKey");
    // The series key "s" is not empty and the episode is valid, so only the season can be blamed.
    // The next check swaps the roles of season and episode.
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { k->GetTitleByKeyAsync("s", -1, 1, l).Result(); },
                                                     "season");
    ExpectArgumentError<ArgumentOutOfRangeException>([&] { k->GetTitleByKeyAsync("s", 1, -1, l).Result(); },
                                                     "episode");
    ExpectArgumentError<ArgumentException>([&] { k->GetGridExtraTitlesAsync("", l).Result(); }, "creditId");
}

TYPED_TEST_P(MetadataLookupContract, CancelledTokenEndsOperations) {
    CancellationTokenSource cancellation;
    // Cancelling before any call means the tests cover a token that is already cancelled, not one
    // cancelled halfway through. The other arguments are valid, so no argument error can take its
    // place.
    cancellation.Cancel();
    auto token = cancellation.Token();
    auto k = this->lookup;
    auto l = this->language;
    const std::string film = this->setup.FilmId;
    const std::string text = this->setup.FilmSearchText;
    ExpectCanceled([&] { k->SearchFilmsAsync(text, std::nullopt, 1, l, token).Result(); }, "SearchFilmsAsync");
    ExpectCanceled([&] { k->SearchSeriesAsync(text, std::nullopt, 1, l, token).Result(); }, "SearchSeriesAsync");
    ExpectCanceled([&] { k->GetTitleMediaAsync(film, l, token).Result(); }, "GetTitleMediaAsync");
    ExpectCanceled([&] { k->LookUpTitleAsync(film, token).Result(); }, "LookUpTitleAsync");
    ExpectCanceled([&] { k->GetTitleLinksAsync(film, token).Result(); }, "GetTitleLinksAsync");
}

TYPED_TEST_P(MetadataLookupContract, TwelveConcurrentTitleLookups) {
    std::vector<Task<std::optional<CatalogTitle>>> lookups;
    for (int i = 0; i < 12; ++i) {
        auto k = this->lookup;
        auto id = this->setup.FilmId;
        auto l = this->language;
        // Captures are copies, so each task has its own id and language and shares ownership of
        // the lookup, without touching the fixture from another thread.
        std::function<Task<std::optional<CatalogTitle>>()> call = [k, id, l] { return k->GetTitleMediaAsync(id, l); };
        // All twelve tasks are started before the loop below waits for the first, which lets the
        // lookups overlap.
        lookups.push_back(Task<>::Run(call));
    }
    for (auto& lookup : lookups) {
        auto title = lookup.Result();
        ASSERT_TRUE(title);
        EXPECT_EQ(title->Id(), this->setup.FilmId);
    }
}

// A test added above must be listed here too, or it does not become part of the registered suite.
REGISTER_TYPED_TEST_SUITE_P(MetadataLookupContract, FilmSearchFindsTheFilmAndNotTheSeries,
                            SeriesSearchFindsTheSeriesAndNotTheFilm, UnmatchedOrEmptyTextFindsNothing,
                            TitleByIdAndItsIdentifiersAndVideos, UnknownIdsYieldNone, EpisodeByKeyCarriesItsNumbers,
                            CreditInformation, ArgumentErrorsNameTheParameter, CancelledTokenEndsOperations,
                            TwelveConcurrentTitleLookups);

}  // namespace Tavro::Core::Testing::Contract

// The answer cache and the sharing of requests: a second build of the main browse rows asks
// nothing, ClearCacheAsync and age make it ask again, and identical requests in flight are one.

#include <gtest/gtest.h>

#include "FakeTmdb.h"
#include "core/async/ManualClock.h"

namespace Tavro::Metadata::Tmdb::Tests {
namespace {

using Core::Task;
using Testing::ScriptedResponse;
using TitleList = std::vector<Core::CatalogTitle>;

const std::optional<std::string> Czech = std::string("cs-CZ");

// The lists of one main browse build, run concurrently as the screen does.
void BuildBrowseRows(TmdbMetadataProvider& provider, const std::optional<std::string>& code = std::nullopt) {
    std::vector<Task<TitleList>> rows;
    rows.push_back(provider.GetFeaturedListAsync(0, Czech));
    rows.push_back(provider.GetFeaturedListAsync(1, Czech));
    rows.push_back(provider.GetSecondFeaturedListAsync(Czech, 0, std::nullopt));
    rows.push_back(provider.GetSecondFeaturedListAsync(Czech, 0, code));
    rows.push_back(provider.GetRowList1Async(Czech, code));
    rows.push_back(provider.GetRowList2Async(Czech));
    rows.push_back(provider.GetRowList3Async(Czech, code));
    rows.push_back(provider.GetRowList4Async(Czech));
    rows.push_back(provider.GetRowList5Async(Czech));
    rows.push_back(provider.GetRowList6Async(Czech));
    rows.push_back(provider.GetGridTitlesAsync("movie:603", Czech));
    for (auto& row : rows) EXPECT_FALSE(row.Result().empty());
}

TEST(TmdbCacheTests, ASecondRowBuildIsServedFromTheCache) {
    ProviderFixture fixture;
    BuildBrowseRows(*fixture.Provider, std::string("CZ"));
    const auto first = fixture.Tmdb.RequestCount();
    // Each list once, and the configuration and genre lists once for all of them.
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/configuration").size(), 1u);
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/genre/movie/list").size(), 1u);
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/genre/tv/list").size(), 1u);
    EXPECT_EQ(first, 3u + 11u);

    BuildBrowseRows(*fixture.Provider, std::string("CZ"));
    EXPECT_EQ(fixture.Tmdb.RequestCount(), first);

    fixture.Provider->ClearCacheAsync().Wait();
    BuildBrowseRows(*fixture.Provider, std::string("CZ"));
    EXPECT_EQ(fixture.Tmdb.RequestCount(), 2 * first);
}

TEST(TmdbCacheTests, ListsAgeFasterThanTheReferenceData) {
    auto clock = std::make_shared<Core::ManualClock>();
    TmdbMetadataProviderOptions options;
    options.Clock = clock;
    ProviderFixture fixture(std::string(FakeTmdb::ApiKey), std::nullopt, options);
    auto& provider = *fixture.Provider;

    provider.GetRowList2Async(Czech).Result();
    provider.GetTitleMediaAsync("movie:603", Czech).Result();
    clock->Advance(std::chrono::minutes(60));  // exactly the list time: still fresh
    provider.GetRowList2Async(Czech).Result();
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/movie/popular").size(), 1u);

    clock->Advance(std::chrono::minutes(1));
    provider.GetRowList2Async(Czech).Result();
    provider.GetTitleMediaAsync("movie:603", Czech).Result();
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/movie/popular").size(), 2u);
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/movie/603").size(), 1u) << "details keep for hours";
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/configuration").size(), 1u);

    clock->Advance(std::chrono::hours(24));
    provider.GetRowList2Async(Czech).Result();
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/configuration").size(), 2u);
}

TEST(TmdbCacheTests, OtherLanguagesAndPagesAreOtherAnswers) {
    ProviderFixture fixture;
    fixture.Provider->GetRowList2Async(Czech).Result();
    fixture.Provider->GetRowList2Async(std::string("en-US")).Result();
    fixture.Provider->GetMoreTitlesAsync(TmdbListSelector::Row(2), 2).Result();
    const auto requests = fixture.Tmdb.RequestsTo("/movie/popular");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].QueryParameter("language"), "en-US");
    EXPECT_EQ(requests[2].QueryParameter("page"), "2");
}

TEST(TmdbCacheTests, TwelveConcurrentLookupsShareOneRequest) {
    ProviderFixture fixture;
    ScriptedResponse slow = ScriptedResponse::Json(
        FakeTmdb::FilmItem(604, "Matrix Reloaded", "2003-05-15").dump());
    slow.Delay = std::chrono::milliseconds(200);
    fixture.Tmdb.AnswerRaw("/movie/604", slow);

    std::vector<Task<std::optional<Core::CatalogTitle>>> lookups;
    for (int i = 0; i < 12; ++i) {
        auto provider = fixture.Provider;
        lookups.push_back(Task<>::Run([provider] { return provider->GetTitleMediaAsync("movie:604", Czech); }));
    }
    for (auto& lookup : lookups) {
        auto title = lookup.Result();
        ASSERT_TRUE(title);
        EXPECT_EQ(title->Name(), "Matrix Reloaded");
    }
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/movie/604").size(), 1u);
}

TEST(TmdbCacheTests, OneCallersCancellationLeavesTheSharedRequestToTheOthers) {
    ProviderFixture fixture;
    // The reference answers first, so that only the slow request is pending below.
    fixture.Provider->GetRowList2Async(Czech).Result();
    ScriptedResponse slow = ScriptedResponse::Json(FakeTmdb::FilmItem(604, "Matrix Reloaded", "2003-05-15").dump());
    slow.Delay = std::chrono::milliseconds(300);
    fixture.Tmdb.AnswerRaw("/movie/604", slow);
    fixture.Tmdb.Server.ClearRequests();

    Core::CancellationTokenSource cancellation;
    auto patient = fixture.Provider->GetTitleMediaAsync("movie:604", Czech);
    auto impatient = fixture.Provider->GetTitleMediaAsync("movie:604", Czech, cancellation.Token());
    ASSERT_TRUE(fixture.Tmdb.Server.WaitForRequests(1));
    cancellation.Cancel();
    EXPECT_THROW(impatient.Result(), Core::OperationCanceledException);
    ASSERT_TRUE(patient.Result());
    EXPECT_EQ(fixture.Tmdb.RequestsTo("/movie/604").size(), 1u);

    // When every caller gave up, the request is dropped and the next call asks anew.
    fixture.Provider->ClearCacheAsync().Wait();
    fixture.Tmdb.Server.ClearRequests();
    Core::CancellationTokenSource all;
    auto abandoned = fixture.Provider->GetTitleMediaAsync("movie:604", Czech, all.Token());
    ASSERT_TRUE(fixture.Tmdb.Server.WaitForRequests(4));
    all.Cancel();
    EXPECT_THROW(abandoned.Result(), Core::OperationCanceledException);
    ASSERT_TRUE(fixture.Provider->GetTitleMediaAsync("movie:604", Czech).Result());
}

}  // namespace
}  // namespace Tavro::Metadata::Tmdb::Tests

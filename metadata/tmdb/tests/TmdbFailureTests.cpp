// Failed answers: not found, rate limits, service errors, transport failures and answers that are
// not the expected JSON. None of them crashes, loops or poisons the cache.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "FakeTmdb.h"

namespace Tavro::Metadata::Tmdb::Tests {
namespace {

using Testing::ScriptedResponse;

// Scripts a fake service with bad, slow or missing answers and checks what the provider makes of
// them. A 404 turns into no value or an empty list, while other failures surface as
// HttpRequestException, with a status if the service sent one. The tests mainly call
// GetRowList2Async, which requests /movie/popular, so the number of requests recorded for that
// path tells whether a retry took place. StatusOfFailure reduces the outcome of a call to one
// optional number that the tests compare.
ScriptedResponse TooMany(std::optional<std::string> retryAfter) {
    ScriptedResponse response =
        ScriptedResponse::Json(FakeTmdb::ErrorBody(25, "Your request count is over the allowed limit.").dump(), 429);
    // Without a value the header is left out altogether; otherwise the text is sent as given, in
    // seconds.
    if (retryAfter) response.Headers.Set("Retry-After", *retryAfter);
    return response;
}

// A good page with the single film 7. Queued behind a 429, it proves by the id movie:7 that the
// second request supplied the list.
ScriptedResponse Popular() {
    return ScriptedResponse::Json(FakeTmdb::Page({FakeTmdb::FilmItem(7, "Sedm", "1995-09-22")}).dump());
}

// Gives the HTTP status, -1 for an HttpRequestException without one, and nullopt if the call
// succeeds or throws something else. An unexpected exception type is also recorded as a test
// failure here, so its message is not lost.
template <class Call>
std::optional<int> StatusOfFailure(Call call) {
    try {
        call();
    } catch (const TmdbAccessKeyException&) {
        // Handled ahead of the broader types, so a key error does not pass for an ordinary HTTP
        // failure.
        ADD_FAILURE() << "a key error where none was expected";
    } catch (const Core::HttpRequestException& error) {
        return error.StatusCode().value_or(-1);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not an HTTP request error: " << error.what();
    }
    return std::nullopt;
}

class TmdbFailureTest : public ::testing::Test {
protected:
    // Has to stay the first member: the two below are initialized from it, and members are
    // initialized in the order of their declaration.
    ProviderFixture fixture;
    std::shared_ptr<TmdbMetadataProvider> provider = fixture.Provider;
    FakeTmdb& tmdb = fixture.Tmdb;
};

TEST_F(TmdbFailureTest, NotFoundIsNoneOrAnEmptyList) {
    EXPECT_FALSE(provider->GetTitleMediaAsync("movie:999", std::nullopt).Result());
    EXPECT_FALSE(provider->GetSeriesAsync("ct:tv:999", std::nullopt).Result());
    EXPECT_FALSE(provider->LookUpTitleAsync("movie:999").Result());
    EXPECT_TRUE(provider->GetTitleLinksAsync("movie:999").Result().empty());
    EXPECT_TRUE(provider->GetGridTitlesAsync("movie:999", std::nullopt).Result().empty());
    EXPECT_FALSE(provider->GetGridExtraTitlesAsync("999", std::nullopt).Result());
    EXPECT_TRUE(provider->SearchFilmsAsync("tt9999999", std::nullopt, 1, std::nullopt).Result().empty());
    // Misses are asked again next time.
    const auto asked = tmdb.RequestsTo("/movie/999").size();
    // Compared with the count taken just before, because earlier calls in this test ask for the
    // same path. One more request shows that the 404 was not answered from the cache.
    provider->GetTitleMediaAsync("movie:999", std::nullopt).Result();
    EXPECT_EQ(tmdb.RequestsTo("/movie/999").size(), asked + 1);
}

// The 429 and the page make two requests, and the film comes from the second. The length of the
// wait itself is not checked.
TEST_F(TmdbFailureTest, TooManyRequestsWaitsAsToldAndRetriesOnce) {
    tmdb.AnswerSequence("/movie/popular", {TooMany("1"), Popular()});
    const auto titles = provider->GetRowList2Async(std::nullopt).Result();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].Id(), "movie:7");
    EXPECT_EQ(tmdb.RequestsTo("/movie/popular").size(), 2u);
}

// One scripted answer serves both requests, so the test relies on the fake repeating the last
// entry of a sequence. A Retry-After of 0 keeps the retry from slowing the test down.
TEST_F(TmdbFailureTest, TooManyRequestsTwiceFailsWithoutLooping) {
    tmdb.AnswerSequence("/movie/popular", {TooMany("0")});
    EXPECT_EQ(StatusOfFailure([&] { provider->GetRowList2Async(std::nullopt).Result(); }), 429);
    EXPECT_EQ(tmdb.RequestsTo("/movie/popular").size(), 2u);
}

// 3600 seconds is more than the provider is willing to wait, so the 429 is passed on after one
// request and the good page behind it stays unused.
TEST_F(TmdbFailureTest, AWaitLongerThanAllowedFailsAtOnce) {
    tmdb.AnswerSequence("/movie/popular", {TooMany("3600"), Popular()});
    EXPECT_EQ(StatusOfFailure([&] { provider->GetRowList2Async(std::nullopt).Result(); }), 429);
    EXPECT_EQ(tmdb.RequestsTo("/movie/popular").size(), 1u);
}

TEST_F(TmdbFailureTest, TheRateLimitWaitEndsWithTheCallersCancellation) {
    // 20 seconds must be within the wait the provider accepts; otherwise the call would fail with
    // the 429 before the cancel could matter.
    tmdb.AnswerSequence("/movie/popular", {TooMany("20"), Popular()});
    Core::CancellationTokenSource cancellation;
    auto loading = provider->GetRowList2Async(std::nullopt, cancellation.Token());
    ASSERT_TRUE(tmdb.Server.WaitForRequests(1));
    ASSERT_TRUE(tmdb.Server.WaitForRequests(4));  // the configuration and both genre lists too
    // With four requests in, the one for the popular list has arrived, so the cancel cannot come
    // before it and the count of 1 below holds.
    cancellation.Cancel();
    EXPECT_THROW(loading.Result(), Core::OperationCanceledException);
    EXPECT_EQ(tmdb.RequestsTo("/movie/popular").size(), 1u);
}

// The name becomes part of the test's name, so it must be unique and consist of characters
// GoogleTest permits there.
struct SlowAnswerCase {
    const char* name;
    bool callerCancels;
};
// GoogleTest finds this through the namespace of the struct; without it, a failure would print the
// parameter as raw bytes.
void PrintTo(const SlowAnswerCase& value, std::ostream* out) { *out << value.name; }

class TmdbSlowAnswerTest : public ::testing::TestWithParam<SlowAnswerCase> {};

// A slow service is a failure the screens show; only the caller's own cancel ends silently.
TEST_P(TmdbSlowAnswerTest, AClientTimeOutIsAFailureAndOnlyTheCallersCancelIsACancellation) {
    TmdbMetadataProviderOptions options;
    // With 300 ms the client gives up long before the delayed answer. In the other case the limit
    // is 20 seconds, while the loop below waits 10 at most, so the cancel comes first.
    options.RequestTimeout = GetParam().callerCancels ? std::chrono::milliseconds(20000) : std::chrono::milliseconds(300);
    ProviderFixture fixture(std::string(FakeTmdb::ApiKey), std::nullopt, options);
    ScriptedResponse slow = Popular();
    slow.Delay = std::chrono::seconds(20);
    fixture.Tmdb.AnswerSequence("/movie/popular", {slow});
    Core::CancellationTokenSource cancellation;

    auto loading = fixture.Provider->GetRowList2Async(std::nullopt, cancellation.Token());
    if (GetParam().callerCancels) {
        // The cancel should meet a request in flight, so the loop polls until the fake has seen
        // it. The deadline keeps the test from hanging if it does not arrive.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fixture.Tmdb.RequestsTo("/movie/popular").empty() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cancellation.Cancel();
    }
    try {
        loading.Result();
        ADD_FAILURE() << "no failure";
    } catch (const Core::OperationCanceledException&) {
        EXPECT_TRUE(GetParam().callerCancels) << "the client's time-out looked like the caller's cancellation";
    } catch (const Core::HttpRequestException& error) {
        EXPECT_FALSE(GetParam().callerCancels) << error.what();
        // No answer came, so there is no status to report; the TimedOut kind is what identifies
        // this failure.
        EXPECT_FALSE(error.StatusCode().has_value());
        EXPECT_EQ(error.RequestError(), Core::HttpRequestError::TimedOut) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TmdbSlowAnswerTest,
                         ::testing::Values(SlowAnswerCase{"ClientTimeOut", false}, SlowAnswerCase{"CallerCancels", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TmdbFailureTest, ServiceErrorsAndTransportFailuresAreHttpErrors) {
    tmdb.Answer("/movie/popular", FakeTmdb::ErrorBody(46, "The API is undergoing maintenance."), 503);
    try {
        provider->GetRowList2Async(std::nullopt).Result();
        ADD_FAILURE() << "no error";
    } catch (const Core::HttpRequestException& error) {
        EXPECT_EQ(error.StatusCode(), 503);
        // The word comes from the body of the 503, which shows that the service's own message
        // reaches the exception text.
        EXPECT_NE(std::string(error.what()).find("maintenance"), std::string::npos) << error.what();
    }

    std::string closed;
    {
        // The fake lives only for this block. Copying its address and then destroying it yields a
        // well-formed address with that server gone.
        FakeTmdb gone;
        closed = gone.BaseAddress();
    }
    TmdbMetadataProviderOptions options;
    options.BaseAddress = closed;
    auto settings = std::make_shared<Core::InMemorySettingsStore>();
    // The key is stored so that the calls get as far as connecting instead of ending at a missing
    // key.
    settings->SetValueAsync(std::string(TmdbApiKeySetting), std::string(FakeTmdb::ApiKey)).Wait();
    TmdbMetadataProvider unreachable(settings, std::nullopt, fixture.Http, options);
    EXPECT_EQ(StatusOfFailure([&] { unreachable.GetRowList2Async(std::nullopt).Result(); }), -1);
    // The access check must report an unreachable service as a transport failure too, not as a key
    // error.
    EXPECT_EQ(StatusOfFailure([&] { unreachable.CheckAccessAsync().Result(); }), -1);
}

TEST_F(TmdbFailureTest, AnswersThatAreNotTheExpectedJsonAreErrorsAndNotKept) {
    // The bodies fail at different levels: the JSON syntax, the type at the top, the results
    // member, the kind of content and the connection itself.
    const std::vector<std::pair<const char*, ScriptedResponse>> bodies = {
        {"not JSON", ScriptedResponse::Json("{not json")},
        {"truncated", ScriptedResponse::Json(R"({"page":1,"results":[{"id":603,"title":"Mat)")},
        {"an array", ScriptedResponse::Json("[]")},
        {"a string", ScriptedResponse::Json("\"text\"")},
        {"no results", ScriptedResponse::Json(R"({"page":1})")},
        {"results of the wrong type", ScriptedResponse::Json(R"({"page":1,"results":{"id":1}})")},
        {"an HTML page", ScriptedResponse::Text(200, "<html><body>Bad gateway</body></html>", "text/html")},
        {"an empty body", ScriptedResponse::Json("")},
        {"a dropped connection", ScriptedResponse::Dropped(R"({"page":1,"results":[)")},
    };
    for (const auto& [name, response] : bodies) {
        SCOPED_TRACE(name);
        tmdb.AnswerRaw("/movie/popular", response);
        // Whatever status comes back is accepted, -1 included; what counts is that the failure is
        // an HttpRequestException.
        EXPECT_TRUE(StatusOfFailure([&] { provider->GetRowList2Async(std::nullopt).Result(); }));
    }
    tmdb.AnswerRaw("/movie/popular", Popular());
    // Same provider and same path as in the loop, so the one film gets through only if no bad
    // answer was kept.
    EXPECT_EQ(provider->GetRowList2Async(std::nullopt).Result().size(), 1u);

    // Valid JSON can still be unusable: a film without an id, episodes that are text and genres
    // that are a number must fail as well.
    tmdb.Answer("/movie/603", {{"title", "no id"}});
    EXPECT_TRUE(StatusOfFailure([&] { provider->GetTitleMediaAsync("movie:603", std::nullopt).Result(); }));
    tmdb.Answer("/tv/1399/season/1", {{"id", 1}, {"episodes", "none"}});
    EXPECT_TRUE(StatusOfFailure([&] { provider->GetSeasonEpisodesAsync("ct:tv:1399", 1, std::nullopt).Result(); }));
    tmdb.Answer("/genre/tv/list", {{"genres", 3}});
    provider->ClearCacheAsync().Wait();  // the list was fetched (and kept) for the lists above
    EXPECT_TRUE(StatusOfFailure([&] { provider->GetOtherCategoriesAsync(std::nullopt).Result(); }));
}

TEST_F(TmdbFailureTest, ListsDoWithoutABrokenConfigurationOrGenreList) {
    // One helper request fails with a status and the other with unreadable JSON, so both ways of
    // failing are covered.
    tmdb.Answer("/configuration", FakeTmdb::ErrorBody(11, "Internal error."), 500);
    tmdb.AnswerRaw("/genre/movie/list", ScriptedResponse::Json("{broken"));
    const auto titles = provider->GetRowList2Async(std::nullopt).Result();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1].PosterUri(), "https://image.tmdb.org/t/p/w342/matrix-poster.jpg") << "the documented defaults";
    EXPECT_TRUE(titles[1].Genres().empty());
    // They are asked for again next time instead of being kept as missing.
    provider->GetRowList5Async(std::nullopt).Result();
    // One request for each of the two list calls; a remembered failure would leave the count at 1.
    EXPECT_EQ(tmdb.RequestsTo("/configuration").size(), 2u);
}

}  // namespace
}  // namespace Tavro::Metadata::Tmdb::Tests

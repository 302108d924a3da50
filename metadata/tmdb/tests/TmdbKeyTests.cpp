// The access key: its form check, the key test's three outcomes, how requests carry it, where it
// comes from, and that it never reaches a log or an error message.

#include <gtest/gtest.h>

#include "FakeTmdb.h"
#include "core/logging/Logger.h"
#include "net/curl/CurlHttpClient.h"

namespace Tavro::Metadata::Tmdb::Tests {
namespace {

using Testing::ScriptedResponse;

// Has the 32 hex digits of a well-formed key, so it passes the form check and the refusal has to
// come from the fake server.
const std::string WrongKey = "fedcba9876543210fedcba9876543210";

// Accepted are 32 hex digits in either case, or a token of three non-empty parts joined by dots;
// blanks around either are ignored. The refused entries each break one rule: 31 or 33 digits, a
// "g" among the digits, two parts, an empty middle part, a wrong beginning, a blank inside.
TEST(TmdbKeyFormTests, KeysOfBothKindsAreWellFormed) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {std::string(FakeTmdb::ApiKey), true},
        {"0123456789ABCDEF0123456789ABCDEF", true},  // typed with capitals
        {"  " + std::string(FakeTmdb::ApiKey) + " \n", true},
        {std::string(FakeTmdb::ReadToken), true},
        {"0123456789abcdef0123456789abcde", false},    // 31 digits
        {"0123456789abcdef0123456789abcdef0", false},  // 33 digits
        {"0123456789abcdefg123456789abcdef", false},
        {"eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ4In0", false},  // two parts
        {"eyJhbGciOiJIUzI1NiJ9..c2ln", false},
        {"abJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ4In0.c2ln", false},
        {"eyJhbGci OiJIUzI1NiJ9.eyJhdWQiOiJ4In0.c2ln", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& [key, expected] : cases) {
        // The quotes in the failure text make an empty or blank key visible.
        EXPECT_EQ(TmdbMetadataProvider::IsWellFormedKey(key), expected) << "'" << key << "'";
    }
}

class TmdbKeyTest : public ::testing::Test {
protected:
    // The fake is reached over HTTP through the real curl client, so these tests also cover how a
    // request is put on the wire.
    FakeTmdb tmdb;
    std::shared_ptr<Core::IHttpClient> http = std::make_shared<Net::Curl::CurlHttpClient>();

    // Without a base the request goes to this test's own fake; a test passes one to aim elsewhere.
    // Result() blocks until the answer is in and rethrows what the task failed with.
    std::int32_t Test(const std::string& key, std::optional<std::string> base = std::nullopt) {
        return TmdbMetadataProvider::TestKeyAsync(key, http, base.value_or(tmdb.BaseAddress())).Result();
    }
};

TEST_F(TmdbKeyTest, TheKeyTestHasThreeOutcomes) {
    EXPECT_EQ(Test(std::string(FakeTmdb::ApiKey)), TmdbMetadataProvider::KeyAccepted);
    // The blanks around the token must be gone by the time it is sent: the header compared below
    // holds the bare token.
    EXPECT_EQ(Test(" " + std::string(FakeTmdb::ReadToken) + " "), TmdbMetadataProvider::KeyAccepted);
    EXPECT_EQ(tmdb.RequestsTo("/authentication").back().Header("Authorization"),
              "Bearer " + std::string(FakeTmdb::ReadToken));
    EXPECT_EQ(Test(WrongKey), TmdbMetadataProvider::KeyRefused);
    // Three calls so far, three requests. The count is the baseline for the malformed key that
    // follows.
    EXPECT_EQ(tmdb.RequestsTo("/authentication").size(), 3u);

    // A malformed key is refused without asking.
    EXPECT_EQ(Test("not a key"), TmdbMetadataProvider::KeyRefused);
    // Still three, so the refusal came from the form check and not from the server.
    EXPECT_EQ(tmdb.RequestsTo("/authentication").size(), 3u);

    // A server error says nothing about the key. The same key that was accepted above must now
    // come back as not checked, never as refused.
    tmdb.Answer("/authentication", FakeTmdb::ErrorBody(11, "Internal error."), 500);
    EXPECT_EQ(Test(std::string(FakeTmdb::ApiKey)), TmdbMetadataProvider::KeyNotChecked);
    // Here the refusal is in the body, as success false, and no error status is given to the fake.
    // A test that looked at the HTTP status alone would miss it.
    tmdb.Answer("/authentication", {{"success", false}, {"status_code", 7}});
    EXPECT_EQ(Test(std::string(FakeTmdb::ApiKey)), TmdbMetadataProvider::KeyRefused);
}

TEST_F(TmdbKeyTest, AnUnreachableServiceIsNotChecked) {
    std::string closed;
    {
        // The fake is destroyed at the end of this block, which leaves a well-formed address where
        // it no longer answers.
        FakeTmdb gone;
        closed = gone.BaseAddress();
    }
    EXPECT_EQ(Test(std::string(FakeTmdb::ApiKey), closed), TmdbMetadataProvider::KeyNotChecked);
}

// The first answer is a 429 and the second accepts the key. Two requests in all show that the key
// test asked again instead of reporting the rate limit as an outcome.
TEST_F(TmdbKeyTest, TheKeyTestWaitsOutOneRateLimit) {
    tmdb.AnswerSequence("/authentication",
                        {ScriptedResponse::Text(429, "{}", "application/json"),
                         ScriptedResponse::Json(R"({"success":true,"status_code":1})")});
    EXPECT_EQ(Test(std::string(FakeTmdb::ApiKey)), TmdbMetadataProvider::KeyAccepted);
    EXPECT_EQ(tmdb.RequestsTo("/authentication").size(), 2u);
}

// The token is cancelled before the call starts. Cancellation has to surface as an exception,
// because none of the three outcomes would describe it.
TEST_F(TmdbKeyTest, TheKeyTestHonoursCancellation) {
    Core::CancellationTokenSource cancellation;
    cancellation.Cancel();
    EXPECT_THROW(TmdbMetadataProvider::TestKeyAsync(std::string(FakeTmdb::ApiKey), http, tmdb.BaseAddress(),
                                                    cancellation.Token())
                     .Result(),
                 Core::OperationCanceledException);
}

// The overload without a client relies on static state, so the order matters here: register, test,
// let a provider replace the registration, then let that provider go.
TEST_F(TmdbKeyTest, TheStaticKeyTestUsesTheLatestRegisteredClient) {
    TmdbMetadataProvider::UseKeyTestClient(http, tmdb.BaseAddress());
    EXPECT_EQ(TmdbMetadataProvider::TestKeyAsync(std::string(FakeTmdb::ApiKey)).Result(),
              TmdbMetadataProvider::KeyAccepted);
    {
        // A provider registers its own client, for as long as that client lives.
        ProviderFixture other;
        // The wrong key is sent through the newer registration. The request count on the other
        // fake proves where it went, since this fixture's own fake would refuse the key as well.
        EXPECT_EQ(TmdbMetadataProvider::TestKeyAsync(WrongKey).Result(), TmdbMetadataProvider::KeyRefused);
        EXPECT_EQ(other.Tmdb.RequestsTo("/authentication").size(), 1u);
    }
    // The first registration does not come back when the provider's client is gone, although this
    // fixture's client is still alive. Without a registered client the call throws instead of
    // returning an outcome.
    EXPECT_THROW(TmdbMetadataProvider::TestKeyAsync(std::string(FakeTmdb::ApiKey)).Result(),
                 Core::InvalidOperationException);
}

// Each kind of key travels in one place only. The test checks both the place where it must be and
// the place where it must not be.
TEST(TmdbProviderKeyTests, ABearerTokenGoesInTheHeaderAndAV3KeyInTheQuery) {
    ProviderFixture bearer(std::string(FakeTmdb::ReadToken));
    ASSERT_FALSE(bearer.Provider->GetRowList2Async(std::nullopt).Result().empty());
    const auto request = bearer.Tmdb.RequestsTo("/movie/popular").at(0);
    EXPECT_EQ(request.Header("Authorization"), "Bearer " + std::string(FakeTmdb::ReadToken));
    EXPECT_FALSE(request.QueryParameter("api_key"));

    // Typed with capitals and blanks, the key has to arrive trimmed and in lower case: the query
    // parameter is compared with FakeTmdb::ApiKey.
    ProviderFixture v3("  0123456789ABCDEF0123456789ABCDEF ");
    ASSERT_FALSE(v3.Provider->GetRowList2Async(std::nullopt).Result().empty());
    const auto keyed = v3.Tmdb.RequestsTo("/movie/popular").at(0);
    EXPECT_EQ(keyed.QueryParameter("api_key"), std::string(FakeTmdb::ApiKey));
    EXPECT_FALSE(keyed.Header("Authorization"));
}

TEST(TmdbProviderKeyTests, TheStoredKeyWinsAndTheConfiguredOneStandsIn) {
    // Nothing stored (or only blanks): the configured key serves.
    for (std::optional<std::string> stored : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
        ProviderFixture configured(stored, std::string(FakeTmdb::ApiKey));
        EXPECT_FALSE(configured.Provider->GetRowList4Async(std::nullopt).Result().empty());
        EXPECT_TRUE(configured.Provider->CheckAccessAsync().Result());
    }
    // A stored key is used even when a configured one would work.
    ProviderFixture both(WrongKey, std::string(FakeTmdb::ApiKey));
    // The same refusal shows in two ways: a catalogue call throws the key error, while
    // CheckAccessAsync turns it into false.
    EXPECT_THROW(both.Provider->GetRowList4Async(std::nullopt).Result(), TmdbAccessKeyException);
    EXPECT_FALSE(both.Provider->CheckAccessAsync().Result());
}

// With neither a stored nor a configured key there is nothing to send, so the provider has to fail
// before it contacts the server. The request count of zero covers both calls.
TEST(TmdbProviderKeyTests, AMissingKeyIsAKeyErrorWithoutAnyRequest) {
    ProviderFixture none(std::nullopt);
    try {
        none.Provider->GetFeaturedListAsync(1, std::nullopt).Result();
        ADD_FAILURE() << "no key error";
    } catch (const TmdbAccessKeyException& error) {
        // No server answered, so there is no status. This is what tells a missing key from a
        // refused one, which carries 401.
        EXPECT_FALSE(error.StatusCode());
    }
    EXPECT_FALSE(none.Provider->CheckAccessAsync().Result());
    EXPECT_EQ(none.Tmdb.RequestCount(), 0u);
}

TEST(TmdbProviderKeyTests, ARefusedKeyIsAKeyErrorAndTheNewKeyIsReadOnTheNextUse) {
    ProviderFixture fixture(WrongKey);
    try {
        fixture.Provider->GetRowList2Async(std::nullopt).Result();
        ADD_FAILURE() << "no key error";
    } catch (const TmdbAccessKeyException& error) {
        EXPECT_EQ(error.StatusCode(), 401);
        // The server's own explanation has to survive into the exception text.
        EXPECT_NE(std::string(error.what()).find("Invalid API key"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fixture.Provider->CheckAccessAsync().Result());

    // The key step stores a new key and clears the cache; the provider reads it at once.
    fixture.Settings->SetValueAsync(std::string(TmdbApiKeySetting), std::string(FakeTmdb::ApiKey)).Wait();
    fixture.Provider->ClearCacheAsync().Wait();
    // It is the same provider object that was refused above, so the key cannot have been fixed at
    // construction.
    EXPECT_TRUE(fixture.Provider->CheckAccessAsync().Result());
    EXPECT_FALSE(fixture.Provider->GetRowList2Async(std::nullopt).Result().empty());
}

// Runs the provider through a success, a server error, an unreadable answer and a refused key,
// then searches all that was thrown or logged for both keys.
TEST(TmdbProviderKeyTests, TheKeyNeverReachesLogsOrErrors) {
    auto sink = std::make_shared<Core::MemoryLogSink>();
    // Trace lets the most detailed records through, which are the likeliest to contain a request
    // address with its api_key parameter.
    auto loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Trace);
    loggers->AddSink(sink);
    TmdbMetadataProviderOptions options;
    options.LoggerFactory = loggers;
    ProviderFixture fixture(std::string(FakeTmdb::ApiKey), std::nullopt, options);
    auto& provider = *fixture.Provider;

    std::vector<std::string> errors;
    // Keeps the text of what a call throws and drops its result; a call that succeeds adds nothing
    // to the list.
    auto collect = [&](auto call) {
        try {
            call();
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
        }
    };
    collect([&] { provider.GetRowList2Async(std::nullopt).Result(); });
    // The server echoes the key in its error message, so the provider has to remove it from text
    // it did not write itself.
    fixture.Tmdb.Answer("/tv/popular", FakeTmdb::ErrorBody(11, "Failed for key " + std::string(FakeTmdb::ApiKey)), 500);
    collect([&] { provider.GetRowList1Async(std::nullopt, std::nullopt).Result(); });
    // A 200 answer that is not JSON and contains the key: a parse error that quotes its input
    // would leak it.
    fixture.Tmdb.AnswerRaw("/tv/top_rated", ScriptedResponse::Text(200, "<html>" + std::string(FakeTmdb::ApiKey)));
    collect([&] { provider.GetRowList4Async(std::nullopt).Result(); });
    fixture.Settings->SetValueAsync(std::string(TmdbApiKeySetting), WrongKey).Wait();
    collect([&] { provider.GetRowList5Async(std::nullopt).Result(); });
    collect([&] { provider.CheckAccessAsync().Result(); });
    // Five calls, three errors: the first call succeeds, and CheckAccessAsync reports the wrong
    // key as false without throwing.
    EXPECT_EQ(errors.size(), 3u);

    for (const std::string& key : {std::string(FakeTmdb::ApiKey), WrongKey}) {
        for (const auto& error : errors) EXPECT_EQ(error.find(key), std::string::npos) << error;
        for (const auto& record : sink->Records()) {
            EXPECT_EQ(record.Message.find(key), std::string::npos) << record.Message;
            EXPECT_EQ(record.ExceptionMessage.value_or("").find(key), std::string::npos);
            // Structured properties are searched too, as a sink may write them separately from the
            // message.
            for (const auto& [name, value] : record.Properties) EXPECT_EQ(value.find(key), std::string::npos) << name;
        }
    }
    // The loops above would pass on an empty log, so this makes sure that there was something to
    // search.
    EXPECT_FALSE(sink->Records().empty()) << "the provider logs its requests";
}

}  // namespace
}  // namespace Tavro::Metadata::Tmdb::Tests

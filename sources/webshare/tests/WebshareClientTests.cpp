#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeWebshareService.h"
#include "core/Errors.h"
#include "core/testing/InMemorySettingsStore.h"
#include "net/curl/CurlHttpClient.h"
#include "sources/webshare/WebshareClient.h"
#include "sources/webshare/WebsharePasswordHash.h"
#include "testing/LocalHttpServer.h"

namespace {

using namespace Tavro::Sources::Webshare;
using Tavro::Core::CancellationTokenSource;
using Tavro::Core::FormField;
using Tavro::Core::HttpRequestException;
using Tavro::Core::InvalidOperationException;
using Tavro::Core::OperationCanceledException;
using Tavro::Testing::LocalHttpServer;
using Tavro::Testing::RecordedRequest;
using Tavro::Testing::ScriptedResponse;
using Testing::FakeWebshareService;

constexpr auto Hang = std::chrono::seconds(20);

const std::string OkSalt = FakeWebshareService::Ok("<salt>AbCd</salt>");

class WebshareClientTest : public ::testing::Test {
protected:
    WebshareClientOptions Options() const {
        WebshareClientOptions options;
        options.BaseAddress = server.Url("/api/");
        options.RequestTimeout = std::chrono::seconds(10);
        options.Retry.FirstDelay = std::chrono::milliseconds(1);
        return options;
    }

    std::shared_ptr<WebshareClient> MakeClient(WebshareClientOptions options) const {
        return std::make_shared<WebshareClient>(http, std::make_shared<WebshareCredentials>(store), options);
    }

    void SignIn(const std::string& token) {
        server.On("POST", "/api/login/", ScriptedResponse::Xml(FakeWebshareService::Ok("<token>" + token + "</token>")));
        client->LoginAsync("alice", "hash", "digest").Result();
    }

    LocalHttpServer server;
    std::shared_ptr<Tavro::Net::Curl::CurlHttpClient> http = std::make_shared<Tavro::Net::Curl::CurlHttpClient>();
    std::shared_ptr<Tavro::Core::InMemorySettingsStore> store = std::make_shared<Tavro::Core::InMemorySettingsStore>();
    std::shared_ptr<WebshareClient> client = MakeClient(Options());
};

TEST_F(WebshareClientTest, PostsTheCallersPairsInOrderWithTheTokenLast) {
    SignIn("tk+1&=");
    server.On("POST", "/api/salt/", ScriptedResponse::Xml(OkSalt));
    const std::vector<FormField> pairs = {{"zeta", "1"}, {"alpha", "two words"}, {"wst", "caller's own"}};
    const auto original = pairs;

    const SaltResponse answer = client->SendAsync<SaltResponse>("salt/", pairs, true).Result();

    EXPECT_EQ(answer.Salt, "AbCd");
    EXPECT_EQ(pairs, original);
    const auto posted = server.RequestsTo("POST", "/api/salt/").at(0);
    auto expected = original;
    expected.emplace_back("wst", "tk+1&=");
    EXPECT_EQ(posted.FormFields, expected);
    EXPECT_EQ(posted.Header("Accept"), "text/xml; charset=UTF-8");
    EXPECT_EQ(posted.Header("Content-Type").value_or("").rfind("application/x-www-form-urlencoded", 0), 0u);

    client->SendAsync<SaltResponse>("salt/", pairs, false).Result();
    EXPECT_EQ(server.RequestsTo("POST", "/api/salt/").at(1).FormFields, original);
}

TEST_F(WebshareClientTest, NeedingTheSessionWithoutOneSendsNothing) {
    server.On("POST", "/api/salt/", ScriptedResponse::Xml(OkSalt));
    EXPECT_THROW(client->SendAsync<SaltResponse>("salt/", {{"a", "1"}}, true).Result(), InvalidOperationException);
    EXPECT_THROW(client->UserDataAsync().Result(), InvalidOperationException);
    EXPECT_THROW(client->FileLinkAsync("ident", std::nullopt).Result(), InvalidOperationException);
    EXPECT_THROW(client->FilePasswordSaltAsync("ident").Result(), InvalidOperationException);
    EXPECT_FALSE(client->HasSession());
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(WebshareClientTest, TheSuccessStatusIsComparedIgnoringCase) {
    for (const std::string status : {"OK", "ok", "Ok", "oK"}) {
        server.On("POST", "/api/salt/", ScriptedResponse::Xml("<response><status>" + status + "</status><salt>s</salt></response>"));
        EXPECT_EQ(client->SaltAsync("alice").Result().Salt, "s") << status;
    }
    for (const std::string status : {"OKAY", "", "FATAL", " O K"}) {
        server.On("POST", "/api/salt/", ScriptedResponse::Xml("<response><status>" + status + "</status></response>"));
        EXPECT_THROW(client->SaltAsync("alice").Result(), WebshareApiException) << status;
    }
}

TEST_F(WebshareClientTest, AnAnswerOfAnotherShapeIsAnHttpErrorNamingTheType) {
    for (const std::string body : {"<error><status>OK</status></error>", "<html>Service unavailable</html>",
                                   "<response><status>OK</status><salt>", "{\"status\":\"OK\"}"}) {
        server.On("POST", "/api/salt/", ScriptedResponse::Xml(body));
        try {
            client->SaltAsync("alice").Result();
            ADD_FAILURE() << body;
        } catch (const WebshareApiException&) {
            ADD_FAILURE() << "an API error for " << body;
        } catch (const HttpRequestException& error) {
            EXPECT_NE(std::string(error.what()).find("SaltResponse"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(server.RequestCount(), 4u) << "an unreadable answer is not retried";
}

TEST_F(WebshareClientTest, AFailedStatusIsAWebshareApiExceptionWithItsFields) {
    server.On("POST", "/api/salt/", ScriptedResponse::Xml(FakeWebshareService::Fatal("SALT_FATAL_1", "User not found.")));
    try {
        client->SaltAsync("nobody").Result();
        ADD_FAILURE() << "no error";
    } catch (const WebshareApiException& error) {
        EXPECT_EQ(error.Operation(), "SaltResponse");
        EXPECT_EQ(error.Status(), "FATAL");
        EXPECT_EQ(error.Code(), "SALT_FATAL_1");
        EXPECT_EQ(error.Message(), "User not found.");
        EXPECT_STREQ(error.what(), "User not found.");
    }
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(WebshareClientTest, TransientFailuresAreRetried) {
    const std::vector<ScriptedResponse> firsts = {ScriptedResponse::StatusOnly(503), ScriptedResponse::StatusOnly(500),
                                                  ScriptedResponse::StatusOnly(429), ScriptedResponse::Dropped()};
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        const std::string path = "/api/case" + std::to_string(i) + "/";
        server.OnSequence("POST", path, {firsts[i], ScriptedResponse::Xml(OkSalt)});
        EXPECT_EQ(client->SendAsync<SaltResponse>(path.substr(5), {}, false).Result().Salt, "AbCd") << path;
        EXPECT_EQ(server.RequestsTo("POST", path).size(), 2u) << path;
    }
}

TEST_F(WebshareClientTest, OtherStatusesAreNotRetried) {
    for (const int status : {400, 403, 404, 302}) {
        const std::string path = "/api/status" + std::to_string(status) + "/";
        ScriptedResponse answer = ScriptedResponse::StatusOnly(status);
        if (status == 302) answer = ScriptedResponse::Redirect(302, server.Url("/api/salt/"));
        server.OnSequence("POST", path, {answer, ScriptedResponse::Xml(OkSalt)});
        try {
            client->SendAsync<SaltResponse>(path.substr(5), {}, false).Result();
            ADD_FAILURE() << status;
        } catch (const HttpRequestException& error) {
            EXPECT_EQ(error.StatusCode(), status);
        }
        EXPECT_EQ(server.RequestsTo("POST", path).size(), 1u) << status;
    }
    EXPECT_TRUE(server.RequestsTo("POST", "/api/salt/").empty()) << "a redirect was followed";
}

TEST_F(WebshareClientTest, RetriesEndAfterTheLastAttemptAndNeverForTheLogIn) {
    server.On("POST", "/api/salt/", ScriptedResponse::StatusOnly(503));
    server.On("POST", "/api/login/", ScriptedResponse::StatusOnly(503));
    try {
        client->SaltAsync("alice").Result();
        ADD_FAILURE() << "no error";
    } catch (const HttpRequestException& error) {
        EXPECT_EQ(error.StatusCode(), 503);
    }
    EXPECT_EQ(server.RequestsTo("POST", "/api/salt/").size(), 3u);
    EXPECT_THROW(client->LoginAsync("alice", "hash", "digest").Result(), HttpRequestException);
    EXPECT_EQ(server.RequestsTo("POST", "/api/login/").size(), 1u);
}

TEST_F(WebshareClientTest, CancellationDuringARetryWaitEndsTheRequest) {
    auto options = Options();
    options.Retry.FirstDelay = std::chrono::seconds(60);
    auto patient = MakeClient(options);
    server.On("POST", "/api/salt/", ScriptedResponse::StatusOnly(503));
    CancellationTokenSource cancellation;

    auto task = patient->SaltAsync("alice", cancellation.Token());
    ASSERT_TRUE(server.WaitForRequests(1));
    cancellation.Cancel();

    ASSERT_TRUE(task.State()->WaitCompleted(Hang));
    EXPECT_THROW(task.Result(), OperationCanceledException);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(WebshareClientTest, ATimeOutIsAnHttpError) {
    auto options = Options();
    options.RequestTimeout = std::chrono::milliseconds(200);
    auto impatient = MakeClient(options);
    ScriptedResponse slow = ScriptedResponse::Xml(OkSalt);
    slow.Delay = std::chrono::seconds(30);
    server.On("POST", "/api/salt/", slow);

    try {
        impatient->SaltAsync("alice").Result();
        ADD_FAILURE() << "no error";
    } catch (const HttpRequestException& error) {
        EXPECT_FALSE(error.StatusCode().has_value());
    }
}

TEST_F(WebshareClientTest, TheTokenAndPasswordsTravelOnlyOverHttps) {
    auto options = Options();
    // Not this machine's address, and a host name that only begins like one.
    for (const std::string host : {"0.0.0.0", "127.tavro.localhost"}) {
        options.BaseAddress = "http://" + host + ":" + std::to_string(server.Port()) + "/api/";
        auto plain = MakeClient(options);

        EXPECT_THROW(plain->LoginAsync("alice", "hash", "digest").Result(), InvalidOperationException) << host;
        EXPECT_THROW(plain->OpenSessionAsync(std::string("token")).Result(), InvalidOperationException) << host;
        EXPECT_THROW(plain->FileInfoAsync("ident", std::string("hash")).Result(), InvalidOperationException) << host;
        EXPECT_EQ(server.RequestCount(), 0u) << host;
    }

    options.BaseAddress = "ftp://webshare.cz/api/";
    EXPECT_THROW(MakeClient(options), Tavro::Core::ArgumentException);
    options.BaseAddress = "https://webshare.cz/api";
    EXPECT_EQ(MakeClient(options)->FilePageAddress("Ab12"), "https://webshare.cz/#/file/Ab12");
}

TEST_F(WebshareClientTest, OpeningASessionKeepsOnlyATokenTheServiceAccepts) {
    FakeWebshareService service(server);
    service.AddAccount({"alice", "secret", "AbCd1234"});
    const auto signedIn = client->LoginAsync("alice", "wrong", "digest");
    EXPECT_THROW(signedIn.Result(), WebshareApiException);
    EXPECT_FALSE(client->HasSession());

    EXPECT_FALSE(client->OpenSessionAsync(std::string("expired")).Result().has_value());
    EXPECT_FALSE(client->HasSession());
    EXPECT_FALSE(client->OpenSessionAsync(std::nullopt).Result().has_value());

    // A token from the stored credentials, accepted by the service.
    auto login = client->LoginAsync("alice", WebsharePasswordHash::PasswordField("secret", "AbCd1234"),
                                    WebsharePasswordHash::LoginDigest("alice", "secret")).Result();
    auto other = MakeClient(Options());
    store->SetValueAsync(WebshareCredentials::DefaultSessionTokenKey, login.Token).Wait();
    const auto user = other->OpenSessionAsync(std::nullopt).Result();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->UserName, "alice");
    EXPECT_TRUE(other->HasSession());
    EXPECT_EQ(other->UserDataAsync().Result().UserName, "alice");
    EXPECT_EQ(server.RequestsTo("POST", "/api/user_data/").back().FormField("wst"), login.Token);

    // Revoked: the service refuses the token, which is dropped.
    service.RevokeTokens();
    EXPECT_FALSE(other->OpenSessionAsync(login.Token).Result().has_value());
    EXPECT_FALSE(other->HasSession());
}

TEST_F(WebshareClientTest, LoggingOutForgetsTheToken) {
    SignIn("tk");
    server.On("POST", "/api/logout/", ScriptedResponse::Xml(FakeWebshareService::Fatal("LOGOUT_FATAL_1", "Odd.")));
    EXPECT_THROW(client->LogoutAsync().Result(), WebshareApiException);
    EXPECT_EQ(server.RequestsTo("POST", "/api/logout/").at(0).FormField("wst"), "tk");
    EXPECT_FALSE(client->HasSession());
}

TEST_F(WebshareClientTest, TheTokenIsSafeToReadWhileASignInWritesIt) {
    SignIn("t0");
    std::atomic<int> issued{0};
    server.On("POST", "/api/login/", [&](const RecordedRequest&) {
        return ScriptedResponse::Xml(FakeWebshareService::Ok("<token>t" + std::to_string(++issued) + "</token>"));
    });
    server.On("POST", "/api/user_data/", ScriptedResponse::Xml(FakeWebshareService::Ok("<username>alice</username>")));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                if (t % 2 == 0) {
                    client->LoginAsync("alice", "hash", "digest").Result();
                } else {
                    client->UserDataAsync().Result();
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& request : server.RequestsTo("POST", "/api/user_data/")) {
        EXPECT_EQ(request.FormField("wst").value_or("").substr(0, 1), "t");
    }
}

}  // namespace

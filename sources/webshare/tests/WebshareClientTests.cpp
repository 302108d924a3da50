/*
 * Checks the client end to end: requests go through the real HTTP client to a local scripted
 * server, and the tests look at both the result and what the server recorded. Each test gets a
 * fresh server, settings store and client from the fixture, and scripts its answers before it
 * calls. Two parameterised suites cover which failures are sent again and how long the client
 * waits before doing so. The rest cover posted fields, error types, cancellation, the HTTPS rule
 * and the life of the session token.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <thread>

#include "FakeWebshareService.h"
#include "core/Errors.h"
#include "core/async/ManualClock.h"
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

// Upper limit in real time for waits that should end much sooner, so a stuck request fails the
// test instead of blocking the run.
constexpr auto Hang = std::chrono::seconds(20);

const std::string OkSalt = FakeWebshareService::Ok("<salt>AbCd</salt>");

class WebshareClientTest : public ::testing::Test {
protected:
    // The 1 ms first delay keeps tests that retry on the real clock short. Tests that need other
    // limits change their copy and build a client of their own.
    WebshareClientOptions Options() const {
        WebshareClientOptions options;
        options.BaseAddress = server.Url("/api/");
        options.RequestTimeout = std::chrono::seconds(10);
        options.Retry.FirstDelay = std::chrono::milliseconds(1);
        return options;
    }

    // Clients made here share the HTTP client and the settings store, but each gets its own
    // credentials object. A second client can therefore find a token put into the store.
    std::shared_ptr<WebshareClient> MakeClient(WebshareClientOptions options) const {
        return std::make_shared<WebshareClient>(http, std::make_shared<WebshareCredentials>(store), options);
    }

    // The server accepts whatever is posted, so the credentials don't matter. The token goes into
    // the XML unescaped; pugixml keeps an ampersand that starts no known escape, so "tk+1&=" comes
    // back whole.
    void SignIn(const std::string& token) {
        server.On("POST", "/api/login/", ScriptedResponse::Xml(FakeWebshareService::Ok("<token>" + token + "</token>")));
        client->LoginAsync("alice", "hash", "digest").Result();
    }

    LocalHttpServer server;
    std::shared_ptr<Tavro::Net::Curl::CurlHttpClient> http = std::make_shared<Tavro::Net::Curl::CurlHttpClient>();
    std::shared_ptr<Tavro::Core::InMemorySettingsStore> store = std::make_shared<Tavro::Core::InMemorySettingsStore>();
    // Must stay the last member: its initialiser uses server, http and store, and members are
    // initialised in the order they are declared.
    std::shared_ptr<WebshareClient> client = MakeClient(Options());
};

TEST_F(WebshareClientTest, PostsTheCallersPairsInOrderWithTheTokenLast) {
    SignIn("tk+1&=");
    server.On("POST", "/api/salt/", ScriptedResponse::Xml(OkSalt));
    // The caller's own "wst" pair is there on purpose: it has to be posted unchanged, with the
    // session's token added as a further pair after it.
    const std::vector<FormField> pairs = {{"zeta", "1"}, {"alpha", "two words"}, {"wst", "caller's own"}};
    const auto original = pairs;

    const SaltResponse answer = client->SendAsync<SaltResponse>("salt/", pairs, true).Result();

    EXPECT_EQ(answer.Salt, "AbCd");
    // The client must append the token to a copy and leave the caller's list alone.
    EXPECT_EQ(pairs, original);
    const auto posted = server.RequestsTo("POST", "/api/salt/").at(0);
    auto expected = original;
    expected.emplace_back("wst", "tk+1&=");
    EXPECT_EQ(posted.FormFields, expected);
    EXPECT_EQ(posted.Header("Accept"), "text/xml; charset=UTF-8");
    EXPECT_EQ(posted.Header("Content-Type").value_or("").rfind("application/x-www-form-urlencoded", 0), 0u);

    // The client is still signed in, so this shows that the token is added only when the call asks
    // for it.
    client->SendAsync<SaltResponse>("salt/", pairs, false).Result();
    EXPECT_EQ(server.RequestsTo("POST", "/api/salt/").at(1).FormFields, original);
}

// The salt answer is scripted, so a request that slipped out would succeed. The exceptions and the
// count of 0 together show that the session is checked before anything is sent.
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
    // Outer blanks are trimmed by the reader but inner ones are not, so " O K" becomes "O K" and
    // still fails. An empty status is a failure as well.
    for (const std::string status : {"OKAY", "", "FATAL", " O K"}) {
        server.On("POST", "/api/salt/", ScriptedResponse::Xml("<response><status>" + status + "</status></response>"));
        EXPECT_THROW(client->SaltAsync("alice").Result(), WebshareApiException) << status;
    }
}

TEST_F(WebshareClientTest, AnAnswerOfAnotherShapeIsAnHttpErrorNamingTheType) {
    // In turn: a wrong root element, another wrong root, a document cut off midway, and text that
    // is no XML at all. The first says OK inside, which must not help it.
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
    // Four bodies and four requests mean one attempt for each.
    EXPECT_EQ(server.RequestCount(), 4u) << "an unreadable answer is not retried";
}

TEST_F(WebshareClientTest, AFailedStatusIsAWebshareApiExceptionWithItsFields) {
    server.On("POST", "/api/salt/", ScriptedResponse::Xml(FakeWebshareService::Fatal("SALT_FATAL_1", "User not found.")));
    try {
        client->SaltAsync("nobody").Result();
        ADD_FAILURE() << "no error";
    } catch (const WebshareApiException& error) {
        // The operation is the name of the response type, not the path that was called.
        EXPECT_EQ(error.Operation(), "SaltResponse");
        EXPECT_EQ(error.Status(), "FATAL");
        EXPECT_EQ(error.Code(), "SALT_FATAL_1");
        EXPECT_EQ(error.Message(), "User not found.");
        EXPECT_STREQ(error.what(), "User not found.");
    }
    // A failure reported by the service itself is a final answer and is not sent again.
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(WebshareClientTest, TransientFailuresAreRetried) {
    const std::vector<ScriptedResponse> firsts = {ScriptedResponse::StatusOnly(503), ScriptedResponse::StatusOnly(500),
                                                  ScriptedResponse::StatusOnly(429), ScriptedResponse::Dropped()};
    // Each case has its own path, so neither the scripted sequence nor the request count mixes
    // with another case. Two recorded requests mean one failure and one retry.
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        const std::string path = "/api/case" + std::to_string(i) + "/";
        server.OnSequence("POST", path, {firsts[i], ScriptedResponse::Xml(OkSalt)});
        // SendAsync takes the path relative to the base address, so the five characters of "/api/"
        // are cut off: "/api/case0/" becomes "case0/".
        EXPECT_EQ(client->SendAsync<SaltResponse>(path.substr(5), {}, false).Result().Salt, "AbCd") << path;
        EXPECT_EQ(server.RequestsTo("POST", path).size(), 2u) << path;
    }
}

// Counts the attempts that reach the HTTP client, also those that never reach a server.
class CountingHttpClient final : public Tavro::Core::IHttpClient {
public:
    explicit CountingHttpClient(std::shared_ptr<Tavro::Core::IHttpClient> inner) : m_inner(std::move(inner)) {}
    Tavro::Core::Task<Tavro::Core::HttpResponse> SendAsync(Tavro::Core::HttpRequest request,
                                                            Tavro::Core::CancellationToken token) override {
        // Counted before forwarding, so an attempt that fails to connect is included. The server's
        // own record would miss it.
        ++Sends;
        return m_inner->SendAsync(std::move(request), token);
    }
    Tavro::Core::Task<Tavro::Core::HttpStreamingResponse> SendStreamingAsync(Tavro::Core::HttpRequest request,
                                                                              Tavro::Core::CancellationToken token) override {
        ++Sends;
        return m_inner->SendStreamingAsync(std::move(request), token);
    }
    std::atomic<int> Sends{0};

private:
    std::shared_ptr<Tavro::Core::IHttpClient> m_inner;
};

// Where the client is pointed: at the running server, at the same port but over https, or at a
// port where nothing listens.
enum class Base { Server, Tls, ClosedPort };

struct AttemptCase {
    const char* name;
    Base base;
    ScriptedResponse answer;
    // Total number of sends, the first one included, so 1 means no retry.
    int attempts;
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const AttemptCase& value, std::ostream* out) { *out << value.name; }

class RetryKindTest : public WebshareClientTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(RetryKindTest, OnlyFailuresOfTheConnectionAndTransientStatusesAreRetried) {
    const auto& param = GetParam();
    int closedPort = 0;
    {
        // A server started and destroyed at once leaves behind a port number that was just free,
        // which the refused connection case then uses.
        LocalHttpServer gone;
        closedPort = gone.Port();
    }
    auto options = Options();
    // The limits are tight so that the failures come quickly: the oversized answer has 4096 blanks
    // against 2048 bytes allowed, and the late one takes 20 seconds against 300 ms.
    options.MaxResponseBytes = 2048;
    options.RequestTimeout = std::chrono::milliseconds(300);
    // The server speaks plain HTTP, so an https address on its port makes the TLS handshake fail.
    if (param.base == Base::Tls) options.BaseAddress = "https://127.0.0.1:" + std::to_string(server.Port()) + "/api/";
    if (param.base == Base::ClosedPort) options.BaseAddress = "http://127.0.0.1:" + std::to_string(closedPort) + "/api/";
    server.On("POST", "/api/salt/", param.answer);
    auto counting = std::make_shared<CountingHttpClient>(http);
    // The options keep the default number of attempts, which the cases below expect to be 3.
    auto measured = std::make_shared<WebshareClient>(counting, std::make_shared<WebshareCredentials>(store), options);

    // All cases must end in the same exception type, so only the send count tells a retried
    // failure from one given up at once.
    EXPECT_THROW(measured->SaltAsync("alice").Result(), HttpRequestException);
    EXPECT_EQ(counting->Sends.load(), param.attempts);
}

ScriptedResponse Late() {
    ScriptedResponse answer = ScriptedResponse::Xml(OkSalt);
    answer.Delay = std::chrono::seconds(20);
    return answer;
}

// A refused or broken connection and a 503 may pass, so they use up all 3 attempts. An oversized
// answer, a failed handshake, a time-out after connecting and a 404 stop after 1. The refused case
// never reaches the server, so its scripted answer goes unused.
INSTANTIATE_TEST_SUITE_P(
    Failures, RetryKindTest,
    ::testing::Values(AttemptCase{"AnswerOverTheBodyLimit", Base::Server, ScriptedResponse::Xml(std::string(4096, ' ') + OkSalt), 1},
                      AttemptCase{"TlsHandshakeFails", Base::Tls, ScriptedResponse::Xml(OkSalt), 1},
                      AttemptCase{"TimedOutOnceConnected", Base::Server, Late(), 1},
                      AttemptCase{"NotFound", Base::Server, ScriptedResponse::StatusOnly(404), 1},
                      AttemptCase{"ConnectionRefused", Base::ClosedPort, ScriptedResponse::Xml(OkSalt), 3},
                      AttemptCase{"ConnectionBrokenOff", Base::Server, ScriptedResponse::Dropped("<response>"), 3},
                      AttemptCase{"ServiceUnavailable", Base::Server, ScriptedResponse::StatusOnly(503), 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct RetryAfterCase {
    const char* name;
    // Without a value no Retry-After header is sent at all, which is a different case from one
    // that can't be read.
    std::optional<std::string> retryAfter;
    // The exact wait expected on the manual clock before the second attempt.
    std::chrono::milliseconds wait;
};
void PrintTo(const RetryAfterCase& value, std::ostream* out) { *out << value.name; }

class RetryAfterTest : public WebshareClientTest, public ::testing::WithParamInterface<RetryAfterCase> {};

// The waits run on the injected clock: the test moves it and sees when the second attempt goes out.
TEST_P(RetryAfterTest, TooManyRequestsWaitsWhatRetryAfterAsksWithinTheLongestWait) {
    const auto clock = std::make_shared<Tavro::Core::ManualClock>();
    // Fixes the wall time at 09:00:00 so that a Retry-After given as a date has a known distance:
    // 09:00:02 means a wait of 2 seconds.
    clock->SetWallNow(std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours(9));
    auto options = Options();
    // The 200 ms is what a missing or unreadable header falls back to, and the 5 seconds cap
    // whatever the header asks for.
    options.Retry.FirstDelay = std::chrono::milliseconds(200);
    options.Retry.MaxDelay = std::chrono::seconds(5);
    options.Retry.Clock = clock;
    auto patient = MakeClient(options);
    ScriptedResponse tooMany = ScriptedResponse::StatusOnly(429);
    if (GetParam().retryAfter) tooMany.Headers.Set("Retry-After", *GetParam().retryAfter);
    server.OnSequence("POST", "/api/salt/", {tooMany, ScriptedResponse::Xml(OkSalt)});

    auto salt = patient->SaltAsync("alice");
    const auto until = std::chrono::steady_clock::now() + Hang;
    // The first attempt runs in real time over the network, so the test polls until the client has
    // set its timer on the manual clock. It also stops if the request finishes early or the limit
    // passes, and the assertion after it then reports the missing wait.
    while (clock->PendingTimers() == 0 && !salt.IsCompleted() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(clock->PendingTimers(), 1u) << "no wait before the second attempt";
    EXPECT_EQ(*clock->NextDue() - clock->SteadyNow(), GetParam().wait);

    // Stops 1 ms short to prove that the second attempt does not go out early. For a wait of 2
    // seconds the clock moves 1999 ms, and the final 1 ms below releases the retry.
    clock->Advance(GetParam().wait - std::chrono::milliseconds(1));
    EXPECT_EQ(clock->PendingTimers(), 1u);
    EXPECT_EQ(server.RequestsTo("POST", "/api/salt/").size(), 1u);
    clock->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(salt.Result().Salt, "AbCd");
    EXPECT_EQ(server.RequestsTo("POST", "/api/salt/").size(), 2u);
}

// A header of 3600 seconds is cut to the longest wait of 5 seconds and not refused. "soon" is
// neither a number nor a date, so it is treated like no header.
INSTANTIATE_TEST_SUITE_P(
    Headers, RetryAfterTest,
    ::testing::Values(RetryAfterCase{"Seconds", std::string("1"), std::chrono::seconds(1)},
                      RetryAfterCase{"HttpDate", std::string("Fri, 14 Mar 2025 09:00:02 GMT"), std::chrono::seconds(2)},
                      RetryAfterCase{"LongerThanTheLongestWait", std::string("3600"), std::chrono::seconds(5)},
                      RetryAfterCase{"Unreadable", std::string("soon"), std::chrono::milliseconds(200)},
                      RetryAfterCase{"Absent", std::nullopt, std::chrono::milliseconds(200)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebshareClientTest, OtherStatusesAreNotRetried) {
    for (const int status : {400, 403, 404, 302}) {
        const std::string path = "/api/status" + std::to_string(status) + "/";
        ScriptedResponse answer = ScriptedResponse::StatusOnly(status);
        // The redirect points at a path no other case uses, so a request recorded there can only
        // mean that it was followed.
        if (status == 302) answer = ScriptedResponse::Redirect(302, server.Url("/api/salt/"));
        // A good answer is queued second, so a wrong retry would succeed and be noticed twice: by
        // the missing exception and by the request count.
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
    // After the third attempt the last failure is passed on with its status. The log in below
    // meets the same 503 but is sent just once.
    EXPECT_EQ(server.RequestsTo("POST", "/api/salt/").size(), 3u);
    EXPECT_THROW(client->LoginAsync("alice", "hash", "digest").Result(), HttpRequestException);
    EXPECT_EQ(server.RequestsTo("POST", "/api/login/").size(), 1u);
}

TEST_F(WebshareClientTest, CancellationDuringARetryWaitEndsTheRequest) {
    auto options = Options();
    // A wait of 60 seconds outlasts the 20 seconds allowed below, so the task can finish in time
    // only if cancelling cuts the wait short.
    options.Retry.FirstDelay = std::chrono::seconds(60);
    auto patient = MakeClient(options);
    server.On("POST", "/api/salt/", ScriptedResponse::StatusOnly(503));
    CancellationTokenSource cancellation;

    auto task = patient->SaltAsync("alice", cancellation.Token());
    // Returns once the first request has arrived, so the cancellation can land just before the
    // wait begins or during it. In both cases no second request may follow.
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
    // The answer would come after 30 seconds against a limit of 200 ms, so the client gives up
    // first. No response arrived, hence no status code on the error.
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

    // An unsupported scheme is refused as soon as the client is constructed, while plain HTTP
    // above fails only when something secret is about to be sent.
    options.BaseAddress = "ftp://webshare.cz/api/";
    EXPECT_THROW(MakeClient(options), Tavro::Core::ArgumentException);
    // A base address without a closing slash is accepted, and the page address drops the API path.
    options.BaseAddress = "https://webshare.cz/api";
    EXPECT_EQ(MakeClient(options)->FilePageAddress("Ab12"), "https://webshare.cz/#/file/Ab12");
}

// Follows one token through its life: refused, unknown, accepted from the store and finally
// revoked. HasSession has to match the service's verdict after each step.
TEST_F(WebshareClientTest, OpeningASessionKeepsOnlyATokenTheServiceAccepts) {
    FakeWebshareService service(server);
    service.AddAccount({"alice", "secret", "AbCd1234"});
    const auto signedIn = client->LoginAsync("alice", "wrong", "digest");
    EXPECT_THROW(signedIn.Result(), WebshareApiException);
    EXPECT_FALSE(client->HasSession());

    // The service never issued this token. A refused token gives an empty result, not an
    // exception, and so does having no token at all.
    EXPECT_FALSE(client->OpenSessionAsync(std::string("expired")).Result().has_value());
    EXPECT_FALSE(client->HasSession());
    EXPECT_FALSE(client->OpenSessionAsync(std::nullopt).Result().has_value());

    // A token from the stored credentials, accepted by the service.
    auto login = client->LoginAsync("alice", WebsharePasswordHash::PasswordField("secret", "AbCd1234"),
                                    WebsharePasswordHash::LoginDigest("alice", "secret")).Result();
    // This client has not signed in, so it can learn the token only from the shared store, where
    // the next line puts it.
    auto other = MakeClient(Options());
    store->SetValueAsync(WebshareCredentials::DefaultSessionTokenKey, login.Token).Wait();
    const auto user = other->OpenSessionAsync(std::nullopt).Result();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->UserName, "alice");
    EXPECT_TRUE(other->HasSession());
    EXPECT_EQ(other->UserDataAsync().Result().UserName, "alice");
    // The issued token ends in "+/=&", so equality here shows that it survived both the XML answer
    // and the form encoding.
    EXPECT_EQ(server.RequestsTo("POST", "/api/user_data/").back().FormField("wst"), login.Token);

    // Revoked: the service refuses the token, which is dropped.
    service.RevokeTokens();
    // Now the token is passed in directly while the client still holds it from before. The refusal
    // must clear that earlier session too.
    EXPECT_FALSE(other->OpenSessionAsync(login.Token).Result().has_value());
    EXPECT_FALSE(other->HasSession());
}

TEST_F(WebshareClientTest, LoggingOutForgetsTheToken) {
    SignIn("tk");
    // The service refuses the log out on purpose: the call must report the error and still forget
    // the token.
    server.On("POST", "/api/logout/", ScriptedResponse::Xml(FakeWebshareService::Fatal("LOGOUT_FATAL_1", "Odd.")));
    EXPECT_THROW(client->LogoutAsync().Result(), WebshareApiException);
    EXPECT_EQ(server.RequestsTo("POST", "/api/logout/").at(0).FormField("wst"), "tk");
    EXPECT_FALSE(client->HasSession());
}

TEST_F(WebshareClientTest, TheTokenIsSafeToReadWhileASignInWritesIt) {
    SignIn("t0");
    std::atomic<int> issued{0};
    // Replaces the fixed answer from SignIn with tokens t1, t2 and so on. The handler captures
    // issued by reference, and the counter is atomic because the logins overlap.
    server.On("POST", "/api/login/", [&](const RecordedRequest&) {
        return ScriptedResponse::Xml(FakeWebshareService::Ok("<token>t" + std::to_string(++issued) + "</token>"));
    });
    server.On("POST", "/api/user_data/", ScriptedResponse::Xml(FakeWebshareService::Ok("<username>alice</username>")));
    std::vector<std::thread> threads;
    // Even threads log in and odd ones read user data, 10 times each, which gives 20 logins racing
    // against 20 reads.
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
    // All threads must be done before the recorded requests are examined, and before issued goes
    // out of scope.
    for (auto& thread : threads) thread.join();
    for (const auto& request : server.RequestsTo("POST", "/api/user_data/")) {
        // Which token a read picks up depends on timing, so only the shared first letter is
        // checked. An empty or garbled token would fail this.
        EXPECT_EQ(request.FormField("wst").value_or("").substr(0, 1), "t");
    }
}

}  // namespace

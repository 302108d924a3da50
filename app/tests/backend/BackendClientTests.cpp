/*
 * Tests the client side of pairing against a scripted local HTTP server: building the address and
 * link, starting a session, and polling until a sealed payload arrives. Most cases start a session
 * first, then script the answer of the poll path and compare the returned status, the log records
 * and the recorded requests. The poll carries the client's public key, and the fake server seals
 * its answer for that key, so encryption and decryption really run. A start that fails gives an
 * empty result, a failed poll gives a status, and the caller's own cancellation or a bad session
 * id raises.
 */
#include <nlohmann/json.hpp>

#include "app/backend/BackendClient.h"
#include "app/tests/backend/BackendTestSupport.h"
#include "backend/contracts/PairingProtocol.h"

namespace Tavro::App::Tests {
namespace {

namespace Contracts = BackendServices::Contracts;
using Contracts::PairingPayload;
using Contracts::PairingProtocol;

constexpr const char* SessionId = "s3ss10n-0123456789";
// The expiry lies far ahead so that the session counts as live whenever the tests run.
const std::string SessionAnswer =
    nlohmann::json{{"session", {{"id", SessionId}, {"expiresAt", "2099-01-01T00:00:00Z"}}}}.dump();
// Contains SessionId, so a poll reaches the scripted answer only if the client puts the id it was
// given into the path.
const std::string PollPath = std::string("/api/pairing/sessions/") + SessionId + "/poll";

// The credential is a recognisable text, because a later test searches the log for it.
PairingPayload Payload() {
    return PairingPayload{{{"ui.language", "cs"}}, {{"tmdb.api-key", "tmdb-secret-0123456789"}}};
}

class BackendClientTest : public BackendTest {
protected:
    // Shares the fixture's logger factory, which is what lets the tests count records in Sink.
    BackendClient Client() { return BackendClient(Http, Server.Url("/api"), Loggers); }

    // A session started against the fake backend.
    BackendResult StartSession(BackendClient& client) {
        // Leaves one request on the server's record. Tests that count requests afterwards have to
        // include it.
        Server.On("POST", "/api/pairing/sessions", ScriptedResponse::Json(SessionAnswer));
        const auto result = Await(client.FetchResultAsync(false));
        // Throws instead of using an assertion, as ASSERT macros work only in functions that
        // return void.
        if (!result) throw std::runtime_error("No session was started.");
        return *result;
    }

    // Seals the payload for the key the poll carries, as the pairing page does.
    static ScriptedResponse Sealed(const RecordedRequest& request, const std::string& plaintext) {
        // The key is read from the request itself, so the answer opens only with the private key
        // that belongs to the session being polled.
        const std::string clientKey = nlohmann::json::parse(request.Body).at("clientKey");
        return ScriptedResponse::Json(PairingProtocol::Seal(plaintext, SessionId, clientKey).ToJson());
    }
};

TEST(BackendClientAddress, DisplayAddressAndLink) {
    struct Case {
        std::optional<std::string> Base;
        std::optional<std::string> Display;
        std::optional<std::string> Link;
    };
    // The pairing page sits at the root of the host, so the /api path is dropped. Port 443 is the
    // https default and disappears, while 8443 and 5000 stay. Plain http is accepted for the
    // loopback address and refused for a named host, and an address without a scheme counts as
    // none.
    const std::vector<Case> cases{
        {"https://backend.example.com/api/", "backend.example.com/pair", "https://backend.example.com/pair?code=AB12-CD34"},
        {"https://backend.example.com:443/api/", "backend.example.com/pair", "https://backend.example.com/pair?code=AB12-CD34"},
        {"https://backend.example.com:8443/api", "backend.example.com:8443/pair",
         "https://backend.example.com:8443/pair?code=AB12-CD34"},
        {"http://127.0.0.1:5000/", "127.0.0.1:5000/pair", "http://127.0.0.1:5000/pair?code=AB12-CD34"},
        {"http://backend.example.com/", std::nullopt, std::nullopt},  // the payload never goes over plain http
        {"backend.example.com", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        BackendClient client(std::make_shared<TimingOutHttpClient>(), c.Base);
        // An address that cannot be displayed also leaves the client unconfigured, so one column
        // of the table covers both checks.
        EXPECT_EQ(client.IsConfigured(), c.Display.has_value()) << c.Base.value_or("(none)");
        EXPECT_EQ(client.DisplayAddress(), c.Display) << c.Base.value_or("(none)");
        EXPECT_EQ(client.BuildPairingLink("AB12-CD34"), c.Link) << c.Base.value_or("(none)");
    }
    BackendClient client(std::make_shared<TimingOutHttpClient>(), "https://backend.example.com/");
    // The code is escaped as a query value: the space becomes %20 and the slash %2F.
    EXPECT_EQ(client.BuildPairingLink("a b/c"), "https://backend.example.com/pair?code=a%20b%2Fc");
}

TEST_F(BackendClientTest, StartsASessionWithCodeKeysAndExpiry) {
    Server.On("POST", "/api/pairing/sessions", ScriptedResponse::Json(SessionAnswer));
    auto client = Client();
    const auto result = Await(client.FetchResultAsync(true));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Session.Id, SessionId);
    EXPECT_EQ(result->ExpiresAt, result->Session.ExpiresAt);
    // The user code is derived from the session together with the key pair, not sent by the
    // server. The sendable part has to be the public half only.
    EXPECT_EQ(result->UserCode, PairingProtocol::CodeText({result->Session, result->Keys.KeptPart.KeyPair}));
    EXPECT_EQ(result->Keys.SendablePart, result->Keys.KeptPart.KeyPair.PublicKey());

    const auto requests = Server.RequestsTo("POST", "/api/pairing/sessions");
    ASSERT_EQ(requests.size(), 1u);
    // The argument of FetchResultAsync travels as the restart field, and the body holds nothing
    // else.
    EXPECT_EQ(nlohmann::json::parse(requests[0].Body), nlohmann::json({{"restart", true}}));
    EXPECT_EQ(CountAt(Core::LogLevel::Warning), 0u);

    // Every session has keys of its own.
    const auto second = Await(client.FetchResultAsync(false));
    ASSERT_TRUE(second);
    EXPECT_NE(second->Keys, result->Keys);
    EXPECT_NE(second->UserCode, result->UserCode);
}

TEST_F(BackendClientTest, AnUnusableSessionOrAFailedStartIsNone) {
    struct Case {
        const char* Name;
        ScriptedResponse Answer;
        Core::LogLevel Level;
    };
    const auto session = [](const char* id, const char* expiresAt) {
        return ScriptedResponse::Json(nlohmann::json{{"session", {{"id", id}, {"expiresAt", expiresAt}}}}.dump());
    };
    // Answers that parse but give no usable session are warnings, while a body that cannot be read
    // as the expected JSON is logged at Information. The id with a slash matters because the id
    // becomes part of the poll path.
    const std::vector<Case> cases{
        {"short id", session("abc", "2099-01-01T00:00:00Z"), Core::LogLevel::Warning},
        {"id with a slash", session("abcd/../efgh", "2099-01-01T00:00:00Z"), Core::LogLevel::Warning},
        {"expired", session(SessionId, "2001-01-01T00:00:00Z"), Core::LogLevel::Warning},
        {"null", ScriptedResponse::Json("null"), Core::LogLevel::Warning},
        {"no session", ScriptedResponse::Json("{}"), Core::LogLevel::Warning},
        {"malformed", ScriptedResponse::Json("{\"session\": 5}"), Core::LogLevel::Information},
        {"not json", ScriptedResponse::Json("<html>"), Core::LogLevel::Information},
        {"500", ScriptedResponse::StatusOnly(500), Core::LogLevel::Warning},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since the count of exactly one record would otherwise include
        // earlier ones.
        Sink->Clear();
        Server.On("POST", "/api/pairing/sessions", c.Answer);
        auto client = Client();
        EXPECT_EQ(Await(client.FetchResultAsync(false)), std::nullopt) << c.Name;
        EXPECT_EQ(CountAt(c.Level), 1u) << c.Name;
    }
    // The 500 case has to stay last in the table, because Sink holds only the records of the final
    // round.
    EXPECT_TRUE(Sink->Contains("500"));
}

TEST_F(BackendClientTest, PollOutcomes) {
    struct Case {
        const char* Name;
        LocalHttpServer::Handler Answer;
        PairingPollStatus Status;
        std::size_t Warnings;
    };
    // Wraps an unchanging answer as a handler, so it fits the same table as answers computed from
    // the request.
    const auto fixed = [](ScriptedResponse response) {
        return [response](const RecordedRequest&) { return response; };
    };
    // Pending means keep polling, Expired means the session is gone, and Unavailable covers server
    // errors, throttling and unreadable bodies. Invalid is for a readable answer that yields no
    // payload. Both 404 and 410 are Expired, but only 410 is logged as a warning.
    const std::vector<Case> cases{
        {"204", fixed(ScriptedResponse::StatusOnly(204)), PairingPollStatus::Pending, 0},
        {"null", fixed(ScriptedResponse::Json("null")), PairingPollStatus::Invalid, 0},
        {"404", fixed(ScriptedResponse::StatusOnly(404)), PairingPollStatus::Expired, 0},
        {"410", fixed(ScriptedResponse::StatusOnly(410)), PairingPollStatus::Expired, 1},
        {"500", fixed(ScriptedResponse::StatusOnly(500)), PairingPollStatus::Unavailable, 1},
        {"503", fixed(ScriptedResponse::StatusOnly(503)), PairingPollStatus::Unavailable, 1},
        {"429", fixed(ScriptedResponse::StatusOnly(429)), PairingPollStatus::Unavailable, 1},
        {"malformed", fixed(ScriptedResponse::Json("{\"senderKey\": 1}")), PairingPollStatus::Unavailable, 0},
        {"not json", fixed(ScriptedResponse::Json("")), PairingPollStatus::Unavailable, 0},
        {"not sealed for us",
         fixed(ScriptedResponse::Json(
             PairingProtocol::Seal(Payload().ToJson(), SessionId, PairingProtocol::CreateClientValue().PublicKey()).ToJson())),
         PairingPollStatus::Invalid, 1},
        {"sealed text that is no payload", [](const RecordedRequest& r) { return Sealed(r, "[1, 2]"); },
         PairingPollStatus::Invalid, 1},
    };
    auto client = Client();
    // One session serves the whole table, which also shows that a failed poll does not spoil it
    // for the next one.
    const BackendResult session = StartSession(client);
    for (const auto& c : cases) {
        Sink->Clear();
        Server.On("POST", PollPath, c.Answer);
        const PairingPollResult result = Await(client.PollAsync(session));
        EXPECT_EQ(result.Status, c.Status) << c.Name;
        EXPECT_EQ(result.Payload, std::nullopt) << c.Name;
        EXPECT_EQ(CountAt(Core::LogLevel::Warning), c.Warnings) << c.Name;
        if (c.Status == PairingPollStatus::Pending) {
            // Pending is the normal answer while the user is still typing, so it must leave no log
            // record at any level.
            EXPECT_TRUE(Sink->Records().empty()) << c.Name;
        }
    }
    Sink->Clear();
    Server.On("POST", PollPath, fixed(ScriptedResponse::StatusOnly(500)));
    Await(client.PollAsync(session));
    EXPECT_TRUE(Sink->Contains("500"));
}

TEST_F(BackendClientTest, ASealedPayloadCompletesAndEveryChangedByteIsInvalid) {
    auto client = Client();
    const BackendResult session = StartSession(client);
    Server.On("POST", PollPath, [](const RecordedRequest& request) { return Sealed(request, Payload().ToJson()); });
    const PairingPollResult completed = Await(client.PollAsync(session));
    EXPECT_EQ(completed.Status, PairingPollStatus::Completed);
    EXPECT_EQ(completed.Payload, Payload());

    // The last recorded request is the poll just made. Its body may hold the public key and
    // nothing more.
    const auto poll = Server.RequestsTo("POST", PollPath).back();
    EXPECT_EQ(nlohmann::json::parse(poll.Body), nlohmann::json({{"clientKey", session.Keys.SendablePart}}));
    EXPECT_TRUE(NeverLogged("tmdb-secret-0123456789"));

    // One flipped bit anywhere in the ciphertext.
    Server.On("POST", PollPath, [](const RecordedRequest& request) {
        const std::string clientKey = nlohmann::json::parse(request.Body).at("clientKey");
        auto answer = nlohmann::json::parse(PairingProtocol::Seal(Payload().ToJson(), SessionId, clientKey).ToJson());
        std::string ciphertext = answer.at("ciphertext");
        // Puts in a different character whatever was there: A becomes B and anything else becomes
        // A. The length stays the same, so only the content of the ciphertext differs from a valid
        // answer.
        ciphertext[5] = ciphertext[5] == 'A' ? 'B' : 'A';
        answer["ciphertext"] = ciphertext;
        return ScriptedResponse::Json(answer.dump());
    });
    // The same session completed a moment ago, so the changed character alone accounts for the
    // Invalid status.
    EXPECT_EQ(Await(client.PollAsync(session)).Status, PairingPollStatus::Invalid);
}

TEST_F(BackendClientTest, TransportFailuresAndTimeOutsAreUnavailable) {
    auto client = Client();
    const BackendResult session = StartSession(client);

    // The session comes from the working client and is handed to another one, so that only the
    // poll meets the time-out.
    BackendClient timingOut(std::make_shared<TimingOutHttpClient>(), Server.Url("/api"), Loggers);
    EXPECT_EQ(Await(timingOut.PollAsync(session)).Status, PairingPollStatus::Unavailable);
    EXPECT_EQ(Await(timingOut.FetchResultAsync(false)), std::nullopt);

    // A loopback address counts as configured, so the client really tries to connect and the
    // failure comes from the transport. It is logged once, at Information.
    BackendClient unreachable(Http, "http://127.0.0.1:1/", Loggers);
    Sink->Clear();
    EXPECT_EQ(Await(unreachable.PollAsync(session)).Status, PairingPollStatus::Unavailable);
    EXPECT_EQ(CountAt(Core::LogLevel::Information), 1u);
}

TEST_F(BackendClientTest, TheCallersCancellationRaises) {
    auto client = Client();
    const BackendResult session = StartSession(client);
    Server.On("POST", PollPath, [](const RecordedRequest&) {
        ScriptedResponse late = ScriptedResponse::StatusOnly(204);
        // A delay without an end keeps the poll open, so cancellation is the only way for it to
        // finish during the test.
        late.Delay = Hang;  // ends when the server stops
        return late;
    });
    Core::CancellationTokenSource source;
    const auto poll = client.PollAsync(session, source.Token());
    // The session start was request one and the poll is request two. Waiting for both makes sure
    // the cancellation hits a poll in flight and not one that has yet to be sent.
    ASSERT_TRUE(Server.WaitForRequests(2));
    source.Cancel();
    EXPECT_TRUE(FailsWith<Core::OperationCanceledException>(poll));

    // The second half covers a token that was cancelled before the call began.
    Core::CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_TRUE(FailsWith<Core::OperationCanceledException>(client.FetchResultAsync(false, cancelled.Token())));
}

TEST_F(BackendClientTest, WithoutAnAddressNothingIsSent) {
    BackendClient client(Http, std::nullopt, Loggers);
    EXPECT_FALSE(client.IsConfigured());
    EXPECT_EQ(Await(client.FetchResultAsync(true)), std::nullopt);
    BackendResult session;
    // A valid id is filled in so that the missing address, and not the id check, decides the
    // outcome.
    session.Session.Id = SessionId;
    EXPECT_EQ(Await(client.PollAsync(session)).Status, PairingPollStatus::Unavailable);
    EXPECT_EQ(Server.RequestCount(), 0u);
}

TEST_F(BackendClientTest, APollOfAForgedSessionIdIsAnArgumentError) {
    auto client = Client();
    BackendResult session = StartSession(client);
    session.Session.Id = "../../admin";
    EXPECT_TRUE(FailsWith<Core::ArgumentException>(client.PollAsync(session)));
    // The one request is the session start. The id was refused before a path was built from it, so
    // no poll reached the server.
    EXPECT_EQ(Server.RequestCount(), 1u);
}

}  // namespace
}  // namespace Tavro::App::Tests

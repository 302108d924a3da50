/*
 * Runs the provider's account test against a scripted local server and checks which of three
 * verdicts comes back: accepted, refused or not checked. The first test walks a table of log-in
 * answers, the second uses a port nobody listens on, and the third leaves out the HTTP client so
 * that the registered one must serve. Counting the log-in requests shows whether the server was
 * really asked.
 */
#include "subtitles/opensubtitles/tests/OpenSubtitlesFixture.h"

namespace Tavro::Subtitles::OpenSubtitles::Tests {
namespace {

// One row of the table. An absent LoginAnswer also steers the loop: it blanks the password and
// expects no request.
struct AccountCase {
    const char* Name;
    std::optional<ScriptedResponse> LoginAnswer;  // none: the options are incomplete, nothing is asked
    std::int32_t Expected;
};

TEST_F(OpenSubtitlesTest, TheAccountTestTellsAcceptedRefusedAndNotChecked) {
    const std::vector<AccountCase> cases = {
        {"accepted", ScriptedResponse::Json(LoginBody("token-1").dump()), OpenSubtitlesProvider::AccountAccepted},
        {"wrong user name or password", ScriptedResponse::Json(R"({"message":"Invalid username/password"})", 401),
         OpenSubtitlesProvider::AccountRefused},
        {"access key refused", ScriptedResponse::Json(R"({"message":"You cannot consume this service"})", 403),
         OpenSubtitlesProvider::AccountRefused},
        {"service trouble", ScriptedResponse::Text(500, "<html>oops</html>", "text/html"),
         OpenSubtitlesProvider::AccountNotChecked},
        {"too many log-ins", ScriptedResponse::Json(R"({"message":"Throttle limit reached"})", 429),
         OpenSubtitlesProvider::AccountNotChecked},
        {"unreadable answer", ScriptedResponse::Text(200, "<html></html>", "text/html"),
         OpenSubtitlesProvider::AccountNotChecked},
        {"blank password", std::nullopt, OpenSubtitlesProvider::AccountRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The count below is per case, so requests of earlier rows must go first.
        server.ClearRequests();
        OpenSubtitlesOptions options = Options();
        // A clock of its own per case keeps the one-per-second log-in pacing out of the test's time.
        options.Clock = std::make_shared<Core::ManualClock>();
        if (c.LoginAnswer) server.On("POST", "/api/v1/login", *c.LoginAnswer);
        else options.Password = "  ";
        EXPECT_EQ(Await(OpenSubtitlesProvider::TestSubtitleAccountAsync(options, http)), c.Expected);
        EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), c.LoginAnswer ? 1u : 0u);
    }
    EXPECT_TRUE(store->Snapshot().empty());  // the test stores nothing
}

TEST_F(OpenSubtitlesTest, TheAccountTestCannotReachAServiceThatIsGone) {
    int closedPort = 0;
    {
        // Started only to obtain a port number; leaving the block shuts the server down, so the
        // port is closed when the test connects.
        LocalHttpServer gone;
        closedPort = gone.Port();
    }
    OpenSubtitlesOptions options = Options();
    options.Clock = clock;
    options.BaseAddress = "http://127.0.0.1:" + std::to_string(closedPort) + "/api/v1";
    EXPECT_EQ(Await(OpenSubtitlesProvider::TestSubtitleAccountAsync(options, http)),
              OpenSubtitlesProvider::AccountNotChecked);
}

TEST_F(OpenSubtitlesTest, TheAccountTestUsesTheRegisteredClient) {
    AnswerLogin();
    OpenSubtitlesOptions options = Options();
    options.Clock = clock;
    {
        // A provider registers its client while it lives.
        auto client = std::make_shared<Net::Curl::CurlHttpClient>();
        OpenSubtitlesProvider registered(store, Options(), client);
        // No client is passed, so the call depends on the registration and must finish while the
        // provider is still alive.
        EXPECT_EQ(Await(OpenSubtitlesProvider::TestSubtitleAccountAsync(options)), OpenSubtitlesProvider::AccountAccepted);
    }
    // The provider above is gone, so a client has to be registered again before the next call.
    OpenSubtitlesProvider::UseAccountTestClient(http);
    EXPECT_EQ(Await(OpenSubtitlesProvider::TestSubtitleAccountAsync(options)), OpenSubtitlesProvider::AccountAccepted);
    // One log-in for each of the two calls: both registered clients reached the server.
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 2u);
    EXPECT_THROW(OpenSubtitlesProvider::UseAccountTestClient(nullptr), Core::ArgumentNullException);
    MakeProvider();  // takes over the registration, so the kept client goes with the test's
}

}  // namespace
}  // namespace Tavro::Subtitles::OpenSubtitles::Tests

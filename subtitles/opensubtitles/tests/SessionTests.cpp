/*
 * Checks the life of a log-in session: when the provider logs in, with which account, which server
 * it uses afterwards, and when it gives up a token. The tests count the log-ins recorded by the
 * main server and compare the bearer token on the requests that follow. Where time matters, the
 * provider runs on the manual clock, and the test moves it past the log-in pacing or towards the
 * expiry. For the renewal test, two helpers build a token whose expiry the provider can read.
 */
#include "subtitles/opensubtitles/tests/OpenSubtitlesFixture.h"

namespace Tavro::Subtitles::OpenSubtitles::Tests {
namespace {

// Gathers the bytes in a bit buffer and emits a character for each 6 bits. The single byte "M" is
// 77: 77 >> 2 gives 19, "T", and the 2 bits left over, shifted up by 4, give 16, "Q", so the
// result is "TQ". The URL alphabet is used and no "=" is added.
std::string Base64Url(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    // Unsigned, because a negative char would be sign-extended and spoil the bits already in the
    // buffer.
    for (const unsigned char c : bytes) {
        // Old bits drop out at the top of the buffer. That does no harm, as at most 4 bits are
        // still waiting when a new byte arrives.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(alphabet[(buffer >> bits) & 0x3F]);
        }
    }
    if (bits > 0) out.push_back(alphabet[(buffer << (6 - bits)) & 0x3F]);
    return out;
}

// Builds the three dot-separated parts of a JWT, with the expiry as whole seconds since the epoch
// in "exp". The third part is a fixed text and not computed from the others, which is enough for a
// reader that only wants the expiry.
std::string TokenExpiringAt(std::chrono::system_clock::time_point expiry) {
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count();
    return Base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64Url(Json{{"exp", exp}, {"sub", "7"}}.dump()) + ".c2ln";
}

TEST_F(OpenSubtitlesTest, LogInOnceAndReuseTheToken) {
    AnswerLogin("token-1");
    AnswerSearch({Entry(1, "en", "A")});
    auto& subtitles = MakeProvider();
    Await(subtitles.SearchAsync(FilmRequest()));
    Await(subtitles.SearchAsync(FilmRequest()));

    const auto logins = server.RequestsTo("POST", "/api/v1/login");
    ASSERT_EQ(logins.size(), 1u);
    const Json body = Json::parse(logins[0].Body);
    // Compares the whole body, so an extra field would fail the test as well as a missing one.
    EXPECT_EQ(body, (Json{{"username", ConfigUser}, {"password", ConfigPassword}}));
    EXPECT_EQ(logins[0].Header("Api-Key"), AppKey);
    // Only the start is compared, so a charset after the media type is allowed.
    EXPECT_EQ(logins[0].Header("Content-Type")->rfind("application/json", 0), 0u);
    for (const auto& search : server.RequestsTo("GET", "/api/v1/subtitles")) {
        EXPECT_EQ(search.Header("Authorization"), "Bearer token-1");
    }
}

TEST_F(OpenSubtitlesTest, TheViewersStoredAccountWinsOverTheConfiguredOne) {
    AnswerLogin();
    AnswerSearch({});
    auto& subtitles = MakeProvider();
    Await(store->SetValueAsync(std::string(SubtitleUserNameSetting), "viewer"));
    Await(subtitles.SearchAsync(FilmRequest()));  // a user name alone is no account: the configured one serves
    Await(store->SetValueAsync(std::string(SubtitlePasswordSetting), "viewer-pass"));
    // The viewer's own access key replaces the configured one too, both at log-in and in the
    // searches after it.
    Await(store->SetValueAsync(std::string(SubtitleApiKeySetting), "viewer-key"));
    Await(subtitles.SearchAsync(FilmRequest()));  // a changed account logs in anew

    const auto logins = server.RequestsTo("POST", "/api/v1/login");
    // Two and not three: storing the user name alone changed nothing, and the password and key
    // stored together led to a single new log-in.
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(Json::parse(logins[0].Body)["username"], ConfigUser);
    EXPECT_EQ(Json::parse(logins[1].Body)["username"], "viewer");
    EXPECT_EQ(Json::parse(logins[1].Body)["password"], "viewer-pass");
    EXPECT_EQ(logins[1].Header("Api-Key"), "viewer-key");
    EXPECT_EQ(server.RequestsTo("GET", "/api/v1/subtitles").at(1).Header("Api-Key"), "viewer-key");
}

struct BaseCase {
    const char* Name;
    const char* BaseHost;
    bool OnSecondServer;
};

// The host in the log-in answer is only followed when it belongs to the service. The session token
// must not go to another host merely because an answer names it.
TEST_F(OpenSubtitlesTest, LaterRequestsGoToTheServerTheLogInNames) {
    const std::vector<BaseCase> cases = {
        {"the account's second server", "vip-api.opensubtitles.com", true},
        {"the default host keeps the configured address", "api.opensubtitles.com", false},
        {"no host named", "", false},
        {"a host outside the service is not followed", "api.example.test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        server.ClearRequests();
        vipServer.ClearRequests();
        AnswerLogin("token-1", c.BaseHost);
        AnswerSearch({Entry(1, "en", "A")});
        // The two servers offer different file ids, so the id found tells which of them answered:
        // 2 for the second server, 1 for the main one.
        AnswerSearch({Entry(2, "en", "B")}, &vipServer);
        vipServer.On("POST", "/api/v1/download", DownloadAnswer(vipServer.Url("/files/2.srt")));
        server.On("POST", "/api/v1/download", DownloadAnswer(server.Url("/files/1.srt")));
        // A new provider logs in again and so reads this case's host.
        auto& subtitles = MakeProvider();

        const auto found = Await(subtitles.SearchAsync(FilmRequest()));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->Id(), c.OnSecondServer ? "2" : "1");
        const auto download = Await(subtitles.DownloadAsync(found[0]));
        EXPECT_EQ(download.Link, (c.OnSecondServer ? vipServer : server).Url(c.OnSecondServer ? "/files/2.srt" : "/files/1.srt"));

        auto& used = c.OnSecondServer ? vipServer : server;
        // The log-in goes to the main server in each case, since no other host has been named
        // before it.
        EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 1u);
        ASSERT_EQ(used.RequestsTo("GET", "/api/v1/subtitles").size(), 1u);
        EXPECT_EQ(used.RequestsTo("GET", "/api/v1/subtitles")[0].Header("Authorization"), "Bearer token-1");
        EXPECT_EQ(used.RequestsTo("POST", "/api/v1/download").size(), 1u);
        // With the second server in use, the main one may see the log-in but no search. Otherwise
        // the second server must not be contacted at all.
        if (c.OnSecondServer) EXPECT_TRUE(server.RequestsTo("GET", "/api/v1/subtitles").empty());
        else EXPECT_EQ(vipServer.RequestCount(), 0u);
    }
}

// A refusal is remembered for the account, so repeated calls do not keep sending a password that
// is known to be wrong. Searches go on without a session, but a download needs one and fails.
TEST_F(OpenSubtitlesTest, ARefusedLogInIsNeverSentAgainWithTheSameAccount) {
    server.On("POST", "/api/v1/login", ScriptedResponse::Json(R"({"message":"Invalid username/password","status":401})", 401));
    AnswerSearch({Entry(777, "en", "A")});
    auto& subtitles = MakeProvider();

    const auto found = Await(subtitles.SearchAsync(FilmRequest()));  // goes on with the key alone
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(server.RequestsTo("GET", "/api/v1/subtitles").at(0).Header("Authorization"));
    Await(subtitles.SearchAsync(FilmRequest()));
    // Reports the 401 of the first log-in without asking again: after two searches and this
    // download the server has still seen one log-in and no download request.
    const auto error = AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(found[0]));
    EXPECT_EQ(error.StatusCode(), 401);
    EXPECT_NE(std::string(error.what()).find("refused the account"), std::string::npos);
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 1u);
    EXPECT_TRUE(server.RequestsTo("POST", "/api/v1/download").empty());

    // Another account is tried.
    Await(store->SetValueAsync(std::string(SubtitleUserNameSetting), "viewer"));
    Await(store->SetValueAsync(std::string(SubtitlePasswordSetting), "other-pass"));
    // The script still refuses, so this download fails as well; what counts is that the changed
    // account caused a second log-in.
    AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(found[0]));
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 2u);
}

TEST_F(OpenSubtitlesTest, AnExpiredTokenLogsInOnceMoreAfterASecond) {
    server.OnSequence("POST", "/api/v1/login",
                      {ScriptedResponse::Json(LoginBody("token-1").dump()), ScriptedResponse::Json(LoginBody("token-2").dump())});
    // The first answer turns down a token that the provider still takes for valid; the second
    // serves the repeated request.
    server.OnSequence("POST", "/api/v1/download",
                      {ScriptedResponse::Json(R"({"message":"token expired"})", 401), DownloadAnswer(server.Url("/f.srt"))});
    auto& subtitles = MakeProvider(OptionsWithClock());
    const auto candidate = std::make_shared<OpenSubtitlesCandidate>(OpenSubtitlesSubtitle{777});

    // Not awaited yet, because the call stops at a timer of the manual clock and would stay there
    // until the test moves it.
    const auto downloading = subtitles.DownloadAsync(candidate);
    // The second log-in waits for the pacing timer: the service allows one log-in per second.
    ASSERT_TRUE(WaitUntil([&] { return clock->PendingTimers() == 1; }));
    // The clock has not moved since the first log-in, so the second one must still be held back
    // here.
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 1u);
    // Completes the pacing second exactly, which releases the log-in and then the repeated
    // download with token-2.
    clock->Advance(std::chrono::seconds(1));
    EXPECT_EQ(Await(downloading).Link, server.Url("/f.srt"));

    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 2u);
    const auto downloads = server.RequestsTo("POST", "/api/v1/download");
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].Header("Authorization"), "Bearer token-1");
    EXPECT_EQ(downloads[1].Header("Authorization"), "Bearer token-2");
}

TEST_F(OpenSubtitlesTest, ASecond401GivesUp) {
    AnswerLogin();
    // A fixed answer and not a sequence, so the request with the fresh token is refused too. The
    // provider must then stop and not alternate between log-in and download for ever.
    server.On("POST", "/api/v1/download", ScriptedResponse::Json(R"({"message":"no"})", 401));
    auto& subtitles = MakeProvider(OptionsWithClock());
    const auto candidate = std::make_shared<OpenSubtitlesCandidate>(OpenSubtitlesSubtitle{777});
    const auto downloading = subtitles.DownloadAsync(candidate);
    ASSERT_TRUE(WaitUntil([&] { return clock->PendingTimers() == 1; }));
    clock->Advance(std::chrono::seconds(1));
    EXPECT_EQ(AwaitFailure<OpenSubtitlesException>(downloading).StatusCode(), 401);
    // Two log-ins and two downloads are the limit: the first try and one repeat.
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 2u);
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/download").size(), 2u);
}

TEST_F(OpenSubtitlesTest, TheTokenIsRenewedBeforeItExpires) {
    // Taken from the manual clock, because the provider compares the expiry with that clock and
    // not with the system time.
    const auto expiry = clock->WallNow() + std::chrono::minutes(10);
    server.OnSequence("POST", "/api/v1/login",
                      {ScriptedResponse::Json(LoginBody(TokenExpiringAt(expiry)).dump()),
                       ScriptedResponse::Json(LoginBody("token-2").dump())});
    AnswerSearch({});
    auto& subtitles = MakeProvider(OptionsWithClock());
    Await(subtitles.SearchAsync(FilmRequest()));
    // 6 of the 10 minutes remain, which is more than the margin of five, so the token is used
    // again.
    clock->Advance(std::chrono::minutes(4));
    Await(subtitles.SearchAsync(FilmRequest()));
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 1u);
    clock->Advance(std::chrono::minutes(2));  // within five minutes of the expiry
    Await(subtitles.SearchAsync(FilmRequest()));
    // At minute 6 only 4 minutes remain, so a new log-in came before the search although the old
    // token had not yet expired.
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 2u);
    EXPECT_EQ(server.RequestsTo("GET", "/api/v1/subtitles").at(2).Header("Authorization"), "Bearer token-2");
}

TEST_F(OpenSubtitlesTest, ConcurrentSearchesShareOneLogIn) {
    server.On("POST", "/api/v1/login", [](const RecordedRequest&) {
        ScriptedResponse response = ScriptedResponse::Json(OpenSubtitlesTest::LoginBody("token-1").dump());
        // Holds the answer back in real time, so the other searches start while the first log-in
        // is still under way.
        response.Delay = std::chrono::milliseconds(100);
        return response;
    });
    AnswerSearch({});
    auto& subtitles = MakeProvider();
    std::vector<Core::Task<OpenSubtitlesProvider::Candidates>> searches;
    // All four are started before one is awaited; awaiting inside the loop would run them in turn
    // and prove nothing about sharing.
    for (int i = 0; i < 4; ++i) searches.push_back(subtitles.SearchAsync(FilmRequest()));
    for (const auto& search : searches) Await(search);
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/login").size(), 1u);
    // Only the log-in is shared. Equal searches are not merged, so each of the four sends its own
    // request.
    EXPECT_EQ(server.RequestsTo("GET", "/api/v1/subtitles").size(), 4u);
}

}  // namespace
}  // namespace Tavro::Subtitles::OpenSubtitles::Tests

// Where the access key, the password and the session token may go: never to a host an API
// answer redirects to, and never into a message or a log line.

#include "subtitles/opensubtitles/tests/OpenSubtitlesFixture.h"

#include <fstream>
#include <iterator>

#include "core/subtitlelogic/SubtitleFiles.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Subtitles::OpenSubtitles::Tests {
namespace {

// The file id is enough for a download, so these tests need no search first.
std::shared_ptr<const Core::ISubtitleCandidate> Candidate(std::int64_t fileId) {
    return std::make_shared<OpenSubtitlesCandidate>(OpenSubtitlesSubtitle{fileId});
}

enum class Operation { Search, Download };

// Status serves twice: the server answers with it, and the exception that ends the call must
// report it.
struct RedirectCase {
    const char* Name;
    const char* Method;
    const char* Path;  // the API request that is answered with a redirect
    int Status;
    Operation Run;
};

// The HTTP client could follow a 307 or 308 by sending the same body again, which for a log-in
// includes the password. The provider must instead treat a redirect of an API request as a
// failure.
TEST_F(OpenSubtitlesTest, AnApiAnswerRedirectingElsewhereSendsNothingThere) {
    const std::vector<RedirectCase> cases = {
        {"log-in re-posted by a 307", "POST", "/api/v1/login", 307, Operation::Download},
        {"log-in moved by a 308", "POST", "/api/v1/login", 308, Operation::Search},
        {"search moved by a 301", "GET", "/api/v1/subtitles", 301, Operation::Search},
        {"download re-posted by a 307", "POST", "/api/v1/download", 307, Operation::Download},
    };
    // Answers each of the three API paths properly, so a redirect that was followed would succeed
    // and show up as a recorded request instead of ending in an unrelated error.
    LocalHttpServer elsewhere;
    elsewhere.On("POST", "/api/v1/login", ScriptedResponse::Json(LoginBody("elsewhere-token").dump()));
    elsewhere.On("GET", "/api/v1/subtitles", SearchAnswer({Entry(9, "en", "Elsewhere.Release")}));
    elsewhere.On("POST", "/api/v1/download", DownloadAnswer(elsewhere.Url("/f.srt")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AnswerLogin("token-1");
        AnswerSearch({Entry(1, "en", "Here.Release")});
        server.On("POST", "/api/v1/download", DownloadAnswer(server.Url("/f.srt")));
        // Must come after the working answers above, since it replaces one of them; the other
        // steps of the operation still succeed.
        server.On(c.Method, c.Path, ScriptedResponse::Redirect(c.Status, elsewhere.Url(c.Path)));
        // A new provider for each case starts without a session, so the log-in takes place again
        // and its redirect is really met.
        auto& subtitles = MakeProvider();

        if (c.Run == Operation::Search) {
            EXPECT_EQ(AwaitFailure<OpenSubtitlesException>(subtitles.SearchAsync(FilmRequest())).StatusCode(), c.Status);
        } else {
            EXPECT_EQ(AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(Candidate(777))).StatusCode(),
                      c.Status);
        }
        EXPECT_EQ(elsewhere.RequestCount(), 0u) << "the credentials followed the redirect";
        // The expectation above does not stop the loop, so the count is reset to keep one failing
        // case from failing the next ones.
        elsewhere.ClearRequests();
    }
}

// The file itself lies behind a temporary link that may point to another host. Here a redirect is
// followed, but neither hop may see the access key or the session token.
TEST_F(OpenSubtitlesTest, TheDownloadLinkMayRedirectAndCarriesNoCredentials) {
    const std::string content = "1\n00:00:01,000 --> 00:00:02,000\nMoved\n";
    AnswerLogin("token-1");
    server.On("POST", "/api/v1/download", DownloadAnswer(server.Url("/temp/777.srt")));
    server.On("GET", "/temp/777.srt", ScriptedResponse::Redirect(302, vipServer.Url("/cdn/777.srt")));
    vipServer.On("GET", "/cdn/777.srt", ScriptedResponse::Text(200, content, "application/x-subrip"));
    auto& subtitles = MakeProvider();

    const auto download = Await(subtitles.DownloadAsync(Candidate(777)));
    Testing::TemporaryDirectory cache;
    const std::string name = Core::SubtitleFiles::BuildFileName("webshare", "stream-key-1");
    // The provider only supplies the link; the file is fetched in this separate step through the
    // same HTTP client. The headers must therefore belong to the API requests and not to the
    // client as a whole.
    const std::string path = Await(Core::SubtitleFiles::DownloadAsync(http, download, cache.Path().string(), name));
    // Binary mode keeps line ends as they are, so the comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), content);
    // Looks at both hops, the link and the redirect's target. at(0) throws if one of them was
    // never requested, so the check cannot pass for lack of a request.
    for (const auto& request : {server.RequestsTo("GET", "/temp/777.srt").at(0), vipServer.RequestsTo("GET", "/cdn/777.srt").at(0)}) {
        EXPECT_FALSE(request.Header("Api-Key").has_value()) << request.Path;
        EXPECT_FALSE(request.Header("Authorization").has_value()) << request.Path;
    }
}

struct EchoCase {
    const char* Name;
    Operation Run;
    ScriptedResponse Answer;  // of the search or the download request
};

// Replaces the first placeholder; 7 is the length of "%TOKEN%". The pattern must contain it, as
// replace throws when find came back empty-handed.
std::string WithToken(const std::string& pattern, const std::string& token) {
    std::string text = pattern;
    text.replace(text.find("%TOKEN%"), 7, token);
    return text;
}

// Error texts of the service are passed on to the viewer and the log, so a token repeated in them
// must be masked on the way.
TEST_F(OpenSubtitlesTest, AnAnswerRepeatingTheSessionTokenPutsItInNoMessageAndNoLogLine) {
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.c2Vzc2lvbi10b2tlbg.c2lnbmF0dXJl";
    // Covers both places a text can come from, the "message" field and the "errors" array. Two
    // cases share status 406 and differ in the body: "remaining" at 0 marks the used-up quota, and
    // without it the file is unknown.
    const std::vector<EchoCase> cases = {
        {"search refused with the token", Operation::Search,
         ScriptedResponse::Json(Json{{"message", WithToken("Token %TOKEN% is not valid here", token)}}.dump(), 400)},
        {"search failed on the server", Operation::Search,
         ScriptedResponse::Json(Json{{"message", WithToken("Internal error for %TOKEN%", token)}}.dump(), 500)},
        {"unknown file", Operation::Download,
         ScriptedResponse::Json(Json{{"message", WithToken("Invalid file_id for session %TOKEN%", token)}}.dump(), 406)},
        {"used-up quota", Operation::Download,
         ScriptedResponse::Json(Json{{"message", WithToken("Session %TOKEN% downloaded its 20 subtitles", token)},
                                     {"remaining", 0},
                                     {"reset_time", "5 hours"}}
                                    .dump(),
                                406)},
        {"download failed on the server", Operation::Download,
         ScriptedResponse::Json(Json{{"errors", Json::array({WithToken("bad session %TOKEN%", token)})}}.dump(), 502)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case is judged by its own log lines.
        sink->Clear();
        // The token is handed out at log-in first, so the provider knows which text it has to
        // mask.
        AnswerLogin(token);
        server.On("GET", "/api/v1/subtitles", c.Answer);
        server.On("POST", "/api/v1/download", c.Answer);
        auto& subtitles = MakeProvider();

        const auto error = c.Run == Operation::Search
                               ? AwaitFailure<OpenSubtitlesException>(subtitles.SearchAsync(FilmRequest()))
                               : AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(Candidate(777)));
        const std::string message = error.what();
        EXPECT_EQ(message.find(token), std::string::npos) << message;
        // The mask must be present: this shows that the service's message was kept with the token
        // replaced, and not simply dropped.
        EXPECT_NE(message.find("***"), std::string::npos) << message;
        EXPECT_FALSE(sink->Contains(token));
    }
}

}  // namespace
}  // namespace Tavro::Subtitles::OpenSubtitles::Tests

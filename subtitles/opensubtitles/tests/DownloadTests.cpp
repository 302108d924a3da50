/*
 * Follows a subtitle from the request for its link to the file in the cache folder, then goes
 * through the ways this can fail: refused answers, a used-up quota, throttling, an unreachable
 * server and a missing account. Most tests script the local server, make a provider, await a call
 * and count the recorded requests, because the count shows whether a block kept a call from going
 * out. Tests that depend on time move a manual clock by hand instead of waiting.
 */
#include "subtitles/opensubtitles/tests/OpenSubtitlesFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/subtitlelogic/SubtitleFiles.h"
#include "core/testing/FakeSubtitleCandidate.h"
#include "testing/Gzip.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Subtitles::OpenSubtitles::Tests {
namespace {

namespace fs = std::filesystem;

// Sets only the first member, the file id, and leaves the others at their defaults; the download
// request carries nothing else about the subtitle.
std::shared_ptr<const Core::ISubtitleCandidate> Candidate(std::int64_t fileId) {
    return std::make_shared<OpenSubtitlesCandidate>(OpenSubtitlesSubtitle{fileId});
}

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps line ends untouched, so the comparison is byte for byte. A file that
    // cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Quota answers as the service sends them once the day's downloads are used up.
std::string QuotaBody(const std::string& resetUtc) {
    // Only the UTC moment varies. The readable reset text is fixed, whatever moment is passed, so
    // a test can look for it word for word.
    return Json{{"requests", 21},
                {"remaining", 0},
                {"message", "You have downloaded your allowed 20 subtitles for 24h."},
                {"reset_time", "23 hours and 59 minutes"},
                {"reset_time_utc", resetUtc}}
        .dump();
}

TEST_F(OpenSubtitlesTest, DownloadAsksForTheFileAndTheLinkIsFetchedUnderTheSafeName) {
    const std::string content = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";
    AnswerLogin("token-1");
    // The second argument is a file name that climbs out of its folder; the checks on the stored
    // path below show that it has no influence.
    server.On("POST", "/api/v1/download", DownloadAnswer(server.Url("/temp/abc/777.srt"), "../../escape.srt"));
    server.On("GET", "/temp/abc/777.srt", ScriptedResponse::Text(200, content, "application/x-subrip"));
    auto& subtitles = MakeProvider();

    const auto download = Await(subtitles.DownloadAsync(Candidate(777)));
    EXPECT_EQ(download.Link, server.Url("/temp/abc/777.srt"));
    const auto request = server.RequestsTo("POST", "/api/v1/download").at(0);
    // Compared as parsed values, so spacing in the body does not matter.
    EXPECT_EQ(Json::parse(request.Body), (Json{{"file_id", 777}, {"sub_format", "srt"}}));
    // The token comes from the scripted log-in, which therefore has to happen before the download
    // request.
    EXPECT_EQ(request.Header("Authorization"), "Bearer token-1");
    EXPECT_EQ(request.Header("Api-Key"), AppKey);

    // The player's step: the file lands in the cache folder under the stream's name, whatever
    // name the service gave.
    Testing::TemporaryDirectory root;
    // A folder inside the temporary root, so that the listing of the root also shows a file that
    // landed one level too high.
    const fs::path cache = root / "cache";
    fs::create_directories(cache);
    const std::string name = Core::SubtitleFiles::BuildFileName("webshare", "stream-key-1");
    const std::string path = Await(Core::SubtitleFiles::DownloadAsync(http, download, cache.string(), name));
    EXPECT_EQ(fs::path(path), cache / name);
    EXPECT_EQ(ReadFile(path), content);
    std::vector<std::string> everything;
    // The walk reports folders as well as files, which is why "cache" itself is expected. An exact
    // match also proves that no partial or extra file stays behind.
    for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
        everything.push_back(fs::relative(entry.path(), root.Path()).string());
    }
    // Directory iteration has no fixed order.
    std::sort(everything.begin(), everything.end());
    EXPECT_EQ(everything, (std::vector<std::string>{"cache", "cache/" + name}));
}

// A server may compress the file although it was not asked to; the stored file is the plain one.
TEST_F(OpenSubtitlesTest, AGzipEncodedSubtitleIsStoredDecoded) {
    // Accented letters and a double line end make a changed byte or a trimmed ending visible.
    const std::string content = "1\n00:00:01,000 --> 00:00:02,000\nPříliš žluťoučký kůň\n\n";
    AnswerLogin("token-1");
    server.On("POST", "/api/v1/download", DownloadAnswer(server.Url("/temp/779.srt")));
    ScriptedResponse compressed = ScriptedResponse::Text(200, Testing::GzipEncode(content), "application/x-subrip");
    // This header marks the body as compressed; the content type still describes the plain
    // subtitle.
    compressed.Headers.Set("Content-Encoding", "gzip");
    server.On("GET", "/temp/779.srt", compressed);

    const auto download = Await(MakeProvider().DownloadAsync(Candidate(779)));
    Testing::TemporaryDirectory cache;
    const std::string name = Core::SubtitleFiles::BuildFileName("webshare", "stream-key-2");
    const std::string path = Await(Core::SubtitleFiles::DownloadAsync(http, download, cache.Path().string(), name));
    EXPECT_EQ(ReadFile(path), content);
}

TEST_F(OpenSubtitlesTest, ACandidateOfAnotherKindIsDownloadedByItsNumericId) {
    AnswerLogin();
    server.On("POST", "/api/v1/download", DownloadAnswer(server.Url("/f.srt")));
    // This candidate has its id as text. The request must carry it as a JSON number: the string
    // "778" would not equal 778 in the check below.
    const auto candidate = std::make_shared<Core::Testing::FakeSubtitleCandidate>("778", "x", "en");
    Await(MakeProvider().DownloadAsync(candidate));
    EXPECT_EQ(Json::parse(server.RequestsTo("POST", "/api/v1/download").at(0).Body)["file_id"], 778);
}

struct AnswerCase {
    const char* Name;
    ScriptedResponse Answer;
    // The HTTP status of the answer, so it is 200 where the request succeeded but brought no
    // usable link.
    int Status;             // of the OpenSubtitlesException
    const char* MessagePart;
};

TEST_F(OpenSubtitlesTest, FailedDownloadAnswersBecomeMessagesThePlayerCanShow) {
    // Two kinds of message are expected. The rows with 406 and 400 pass on the service's own
    // words, while those with 200, 403 and 503 look for wording that does not occur in the answer
    // and so must come from the provider.
    const std::vector<AnswerCase> cases = {
        {"link that is no web address", ScriptedResponse::Json(R"({"link":"file:///etc/passwd","remaining":3})"), 200,
         "no usable download link"},
        {"no link", ScriptedResponse::Json(R"({"remaining":3})"), 200, "no usable download link"},
        {"unknown file", ScriptedResponse::Json(R"({"message":"Invalid file_id"})", 406), 406, "Invalid file_id"},
        {"access key refused", ScriptedResponse::Json(R"({"message":"You cannot consume this service"})", 403), 403,
         "refused the access key"},
        {"service trouble with an HTML page", ScriptedResponse::Text(503, "<html>busy</html>", "text/html"), 503,
         "not available"},
        {"errors list", ScriptedResponse::Json(R"({"errors":["file_id is missing"],"status":400})", 400), 400,
         "file_id is missing"},
    };
    AnswerLogin();
    // One provider serves all rows, so a block left behind by one failure would show up in the
    // next.
    auto& subtitles = MakeProvider();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        server.On("POST", "/api/v1/download", c.Answer);
        const auto error = AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(Candidate(777)));
        EXPECT_EQ(error.StatusCode(), c.Status);
        EXPECT_NE(std::string(error.what()).find(c.MessagePart), std::string::npos) << error.what();
    }
    // An unknown file blocks nothing: every case above reached the service.
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/download").size(), cases.size());
}

// The second scripted answer is a working link. A request sent before the reset would therefore
// succeed, and the expected failure would not come.
TEST_F(OpenSubtitlesTest, AUsedUpQuotaIsReportedAndNotAskedAgainBeforeItsReset) {
    AnswerLogin();
    // The manual clock's day is 2026-01-01; the quota resets a day later.
    server.OnSequence("POST", "/api/v1/download",
                      {ScriptedResponse::Json(QuotaBody("2026-01-02T00:00:00.000Z"), 406),
                       DownloadAnswer(server.Url("/f.srt"))});
    auto& subtitles = MakeProvider(OptionsWithClock());

    const auto first = AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(Candidate(777)));
    EXPECT_EQ(first.StatusCode(), 406);
    const std::string message = first.what();
    EXPECT_NE(message.find("allowed 20 subtitles"), std::string::npos) << message;
    EXPECT_NE(message.find("23 hours and 59 minutes"), std::string::npos) << message;

    // Another file id on purpose: the quota covers all downloads, not just the file that met the
    // limit. The same message must come back without a second request.
    const auto again = AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(Candidate(778)));
    EXPECT_EQ(std::string(again.what()), message);
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/download").size(), 1u);

    // Whatever the hour on the first day, 24 hours more reach at least midnight of the second,
    // when the quota resets.
    clock->Advance(std::chrono::hours(24));
    EXPECT_EQ(Await(subtitles.DownloadAsync(Candidate(778))).Link, server.Url("/f.srt"));
    EXPECT_EQ(server.RequestsTo("POST", "/api/v1/download").size(), 2u);
}

// Header and Value are set on the 429 answer. Wait is used twice: as the number of seconds the
// message must name and as the step by which the clock moves.
struct BusyCase {
    const char* Name;
    const char* Header;
    const char* Value;
    std::chrono::seconds Wait;
};

TEST_F(OpenSubtitlesTest, TooManyRequestsBlocksAllRequestsForTheTimeAsked) {
    // The last row carries a header that says nothing about waiting, so the wait falls back to one
    // second.
    const std::vector<BusyCase> cases = {
        {"Retry-After", "Retry-After", "30", std::chrono::seconds(30)},
        {"rate-limit reset", "ratelimit-reset", "7", std::chrono::seconds(7)},
        {"no hint", "X-Other", "1", std::chrono::seconds(1)},
    };
    AnswerLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        server.ClearRequests();
        ScriptedResponse busy = ScriptedResponse::Json(R"({"message":"Throttle limit reached"})", 429);
        busy.Headers.Set(c.Header, c.Value);
        // The refusal comes first and a result with one entry second; the result stays unused
        // until a search really goes out again.
        server.OnSequence("GET", "/api/v1/subtitles", {busy, SearchAnswer({Entry(1, "en", "A")})});
        auto& subtitles = MakeProvider(OptionsWithClock());

        const auto error = AwaitFailure<OpenSubtitlesException>(subtitles.SearchAsync(FilmRequest()));
        EXPECT_EQ(error.StatusCode(), 429);
        // The unit follows the number: "30 seconds", but "1 second".
        const std::string seconds = std::to_string(c.Wait.count()) + (c.Wait.count() == 1 ? " second" : " seconds");
        EXPECT_NE(std::string(error.what()).find(seconds), std::string::npos) << error.what();

        // Neither a search nor a download goes out while the service asks to wait.
        EXPECT_EQ(AwaitFailure<OpenSubtitlesException>(subtitles.SearchAsync(FilmRequest())).StatusCode(), 429);
        EXPECT_EQ(AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(Candidate(1))).StatusCode(), 429);
        // The single request is the first search. The two later calls also report 429, but that
        // status came from the provider without asking the server.
        EXPECT_EQ(server.RequestsTo("GET", "/api/v1/subtitles").size(), 1u);
        EXPECT_TRUE(server.RequestsTo("POST", "/api/v1/download").empty());

        // Exactly the time asked and no more, so the block has to be over at that very moment.
        clock->Advance(c.Wait);
        EXPECT_EQ(Await(subtitles.SearchAsync(FilmRequest())).size(), 1u);
    }
}

TEST_F(OpenSubtitlesTest, ServiceAndTransportFailuresAreTold) {
    AnswerLogin();
    auto& subtitles = MakeProvider();
    server.On("GET", "/api/v1/subtitles", ScriptedResponse::Text(200, "<html>maintenance</html>", "text/html"));
    // The status says success, but the body is no search answer; the failure still reports the 200
    // it came with.
    EXPECT_EQ(AwaitFailure<OpenSubtitlesException>(subtitles.SearchAsync(FilmRequest())).StatusCode(), 200);
    server.On("GET", "/api/v1/subtitles", ScriptedResponse::Text(502, "<html>bad gateway</html>", "text/html"));
    EXPECT_EQ(AwaitFailure<OpenSubtitlesException>(subtitles.SearchAsync(FilmRequest())).StatusCode(), 502);

    // Nobody listens on the port: an HTTP request error, not a service failure.
    int closedPort = 0;
    {
        // Lives just long enough to give a port number, which is closed again once the block ends.
        LocalHttpServer gone;
        closedPort = gone.Port();
    }
    OpenSubtitlesOptions unreachable = Options();
    unreachable.BaseAddress = "http://127.0.0.1:" + std::to_string(closedPort) + "/api/v1";
    auto& offline = MakeProvider(unreachable);
    const auto error = AwaitFailure<Core::HttpRequestException>(offline.SearchAsync(FilmRequest()));
    // No answer arrived, so there is no status to report. The different exception type lets a
    // caller tell this from a refusal by the service.
    EXPECT_FALSE(error.StatusCode());
}

TEST_F(OpenSubtitlesTest, SecretsNeverReachLogsOrMessages) {
    // The viewer's key and account go into the store before the provider is made, each with a
    // distinctive value that a plain text search can find.
    Await(store->SetValueAsync(std::string(SubtitleApiKeySetting), "viewer-key-9876"));
    Await(store->SetValueAsync(std::string(SubtitleUserNameSetting), "viewer"));
    Await(store->SetValueAsync(std::string(SubtitlePasswordSetting), "viewer-password-5555"));
    const std::string token = "token-secret-4242";
    AnswerLogin(token);
    AnswerSearch({Entry(777, "en", "A")});
    // The answer repeats the key and the password, so passing on the service's message unchanged
    // would fail the test.
    server.On("POST", "/api/v1/download",
              ScriptedResponse::Json(R"({"message":"bad key viewer-key-9876 for viewer-password-5555"})", 400));
    auto& subtitles = MakeProvider();
    // Searching first puts log records of both calls under the check and gives the download a
    // candidate from a real answer.
    const auto found = Await(subtitles.SearchAsync(FilmRequest()));
    const auto error = AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(found.at(0)));

    // Includes the password from the options, although the store holds another one.
    const std::vector<std::string> secrets = {"viewer-key-9876", "viewer-password-5555", token, ConfigPassword};
    for (const auto& secret : secrets) {
        EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos) << error.what();
        // A secret could slip into any of three places in a record: the message, the exception
        // text or a property value. A record without an exception counts as empty text.
        for (const auto& record : sink->Records()) {
            EXPECT_EQ(record.Message.find(secret), std::string::npos) << record.Message;
            EXPECT_EQ(record.ExceptionMessage.value_or("").find(secret), std::string::npos);
            for (const auto& [name, value] : record.Properties) EXPECT_EQ(value.find(secret), std::string::npos);
        }
    }
    // Without this the loops above would pass when nothing was logged at all.
    EXPECT_FALSE(sink->Records().empty());
}

TEST_F(OpenSubtitlesTest, ADownloadNeedsAnAccount) {
    OpenSubtitlesOptions options = Options();
    // A single space: blanks do not make a password.
    options.Password = " ";
    auto& subtitles = MakeProvider(options);
    const auto error = AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(Candidate(777)));
    EXPECT_NE(std::string(error.what()).find("needs an account"), std::string::npos);
    // Not even a log-in is tried; the provider turns the call down by itself.
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace Tavro::Subtitles::OpenSubtitles::Tests

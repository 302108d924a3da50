/*
 * Runs the feedback service against a scripted HTTP server and a temporary log folder and compares
 * what it returns, sends and logs. A test scripts the answer for POST /api/reports, builds a
 * service, awaits the submission and then reads the result, the last received body or the captured
 * log records. Server, log sink and loggers are shared through the fixture, so the answer has to
 * be scripted before the submission. Cutting texts and reading the log excerpt are static
 * functions, which are also called without a request.
 */
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/backend/FeedbackService.h"
#include "app/tests/backend/BackendTestSupport.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::App::Tests {
namespace {

class FeedbackServiceTest : public BackendTest {
protected:
    // Each call builds a new service on the same server and log folder. The service adds
    // "/reports" to the "/api" address, which gives the path the tests script.
    FeedbackService Service() { return FeedbackService(Http, Server.Url("/api"), LogFolder.Path().string(), "1.2.3", Loggers); }

    // The last report the backend received.
    nlohmann::json LastReport() const {
        const auto requests = Server.RequestsTo("POST", "/api/reports");
        // Throws because a fatal gtest assertion cannot be used in a function that returns a
        // value, and back() on an empty list is undefined.
        if (requests.empty()) throw std::runtime_error("No report was sent.");
        return nlohmann::json::parse(requests.back().Body);
    }

    void WriteLog(const std::string& name, const std::string& text) {
        // Binary mode keeps each newline as one byte, which the size arithmetic further down
        // relies on. The stream closes on return, so the text is written out before the service
        // reads it.
        std::ofstream out(LogFolder / name, std::ios::binary);
        out << text;
    }

    Testing::TemporaryDirectory LogFolder;
};

TEST_F(FeedbackServiceTest, AnswersBecomeResults) {
    struct Case {
        const char* Name;
        ScriptedResponse Answer;
        FeedbackResult Result;
        std::size_t Warnings;
    };
    // A success status without a report number still counts as sent. A body that cannot be read as
    // expected gives Unavailable without a warning, while an error status gives one warning. The
    // name of a case with a warning has to be the bare status code, since the loop looks for that
    // name in the log.
    const std::vector<Case> cases{
        {"200 with a number", ScriptedResponse::Json(R"({"reportNumber": 4711})"), {FeedbackResultKind::Sent, 4711}, 0},
        {"200 without a number", ScriptedResponse::Json("{}"), {FeedbackResultKind::Sent, std::nullopt}, 0},
        {"201 empty", ScriptedResponse::Text(201, ""), {FeedbackResultKind::Sent, std::nullopt}, 0},
        {"204", ScriptedResponse::StatusOnly(204), {FeedbackResultKind::Sent, std::nullopt}, 0},
        {"429", ScriptedResponse::StatusOnly(429), {FeedbackResultKind::RateLimited, std::nullopt}, 1},
        {"500", ScriptedResponse::StatusOnly(500), {FeedbackResultKind::Failed, std::nullopt}, 1},
        {"400", ScriptedResponse::StatusOnly(400), {FeedbackResultKind::Failed, std::nullopt}, 1},
        {"malformed", ScriptedResponse::Json(R"({"reportNumber": "x"})"), {FeedbackResultKind::Unavailable, std::nullopt}, 0},
        {"not json", ScriptedResponse::Json("<html>"), {FeedbackResultKind::Unavailable, std::nullopt}, 0},
    };
    for (const auto& c : cases) {
        // Records of the previous case would otherwise be counted too: after 429 the 500 case
        // would see two warnings instead of one.
        Sink->Clear();
        Server.On("POST", "/api/reports", c.Answer);
        auto service = Service();
        EXPECT_EQ(Await(service.SubmitAsync("It stops", "After a minute", false)), c.Result) << c.Name;
        EXPECT_EQ(CountAt(Core::LogLevel::Warning), c.Warnings) << c.Name;
        if (c.Warnings > 0) {
            EXPECT_TRUE(Sink->Contains(c.Name)) << c.Name;  // the status
        }
        EXPECT_TRUE(NeverLogged("It stops")) << c.Name;
        EXPECT_TRUE(NeverLogged("After a minute")) << c.Name;
    }
}

TEST_F(FeedbackServiceTest, TheReportCarriesTheCutTextsAndTheApplicationsTexts) {
    Server.On("POST", "/api/reports", ScriptedResponse::Json(R"({"reportNumber": 1})"));
    auto service = Service();
    // Blanks are trimmed before the cut: 250 letters between blanks give exactly 200. Cutting
    // first would keep the 3 leading blanks and leave 197 letters.
    const std::string summary(250, 's');
    Await(service.SubmitAsync("   " + summary + "  \n", std::nullopt, false));
    const auto report = LastReport();
    EXPECT_EQ(report["summary"], std::string(200, 's'));
    EXPECT_EQ(report["description"], "");
    EXPECT_TRUE(report["logExcerpt"].is_null());
    EXPECT_EQ(report["product"], "tvr");
    EXPECT_EQ(report["version"], "1.2.3");
    EXPECT_EQ(report["platform"], "linuxtv");

    Await(service.SubmitAsync(std::nullopt, std::string(5000, 'd'), false));
    EXPECT_EQ(LastReport()["summary"], "");
    EXPECT_EQ(LastReport()["description"], std::string(4000, 'd'));
}

TEST_F(FeedbackServiceTest, TheLogExcerptIsScrubbedAndAnEmptyOneIsNone) {
    Server.On("POST", "/api/reports", ScriptedResponse::Json("{}"));
    auto service = Service();
    Await(service.SubmitAsync("s", "d", true));
    EXPECT_TRUE(LastReport()["logExcerpt"].is_null());

    WriteLog("tavro.log", "10:00 started\n10:01 GET https://api.example.com/files?token=s3cr3t-t0ken&x=1 failed\n"
                          "10:02 login token=abcdef123 refused\n");
    Await(service.SubmitAsync("s", "d", true));
    const std::string excerpt = LastReport()["logExcerpt"];
    EXPECT_NE(excerpt.find("10:00 started"), std::string::npos);
    EXPECT_NE(excerpt.find("token=***"), std::string::npos);
    EXPECT_EQ(excerpt.find("s3cr3t-t0ken"), std::string::npos);
    EXPECT_EQ(excerpt.find("abcdef123"), std::string::npos);
    EXPECT_EQ(excerpt.find("/files"), std::string::npos);
    // The static reader returns the text already scrubbed, equal to what was sent.
    EXPECT_EQ(FeedbackService::ReadLogExcerpt(LogFolder.Path().string()), excerpt);
    EXPECT_TRUE(NeverLogged("10:00 started"));

    // Without the include flag no excerpt is read.
    Await(service.SubmitAsync("s", "d", false));
    EXPECT_TRUE(LastReport()["logExcerpt"].is_null());
}

TEST_F(FeedbackServiceTest, AFullExcerptStartsAfterItsCutFirstLine) {
    // The oldest line is cut by the limit inside its secret's name: it must not reach the report.
    const std::string cutLine = "x token=leaked-secret-value\n";
    // The first line has 28 bytes, the filler 65516 and the end 11, together 65555. A tail of
    // 65536 bytes leaves out the first 19 and begins behind "token=", so the mark that scrubbing
    // could go by is gone.
    const std::string filler(65536 - 20, 'a');
    WriteLog("tavro.log", cutLine + filler + "\nlast line\n");
    const std::string excerpt = FeedbackService::ReadLogExcerpt(LogFolder.Path().string());
    EXPECT_EQ(excerpt.find("secret-value"), std::string::npos);
    EXPECT_NE(excerpt.find("last line"), std::string::npos);
    EXPECT_LE(excerpt.size(), 65536u);
}

TEST_F(FeedbackServiceTest, AReportLaterThanTheLimitIsUnavailable) {
    ManualClockScope time;
    Server.On("POST", "/api/reports", [](const RecordedRequest&) {
        ScriptedResponse late = ScriptedResponse::Json("{}");
        late.Delay = Hang;  // ends when the server stops
        return late;
    });
    auto service = Service();
    const auto sending = service.SubmitAsync("s", "d", false);
    // The clock moves only after the request has arrived, so the wait is under way. The limit is
    // 20000 ms: pending at 19999, ended one millisecond later.
    ASSERT_TRUE(Server.WaitForRequests(1));
    time.Clock->Advance(std::chrono::milliseconds(19999));
    EXPECT_FALSE(sending.IsCompleted());
    time.Clock->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Await(sending), (FeedbackResult{FeedbackResultKind::Unavailable, std::nullopt}));
    EXPECT_EQ(CountAt(Core::LogLevel::Information), 1u);
}

TEST_F(FeedbackServiceTest, TransportFailureAndNoAddressAreUnavailable) {
    FeedbackService unreachable(Http, "http://127.0.0.1:1/", LogFolder.Path().string(), "1.2.3", Loggers);
    EXPECT_EQ(Await(unreachable.SubmitAsync("s", "d", false)).Kind, FeedbackResultKind::Unavailable);

    // Without an address the submission ends before any request, even with the log asked for.
    FeedbackService unconfigured(Http, std::nullopt, LogFolder.Path().string(), "1.2.3", Loggers);
    EXPECT_FALSE(unconfigured.IsConfigured());
    EXPECT_EQ(Await(unconfigured.SubmitAsync("s", "d", true)), (FeedbackResult{FeedbackResultKind::Unavailable, std::nullopt}));
    EXPECT_EQ(Server.RequestCount(), 0u);
}

TEST(FeedbackServiceText, Truncate) {
    EXPECT_EQ(FeedbackService::Truncate(std::nullopt, 10), "");
    EXPECT_EQ(FeedbackService::Truncate("  abc  ", 10), "abc");
    // Cut before trimming, this would give "a" instead of "abc".
    EXPECT_EQ(FeedbackService::Truncate("  abcdef  ", 3), "abc");
    EXPECT_EQ(FeedbackService::Truncate("abc", 0), "");
    // Characters, not bytes: "é" is two bytes.
    EXPECT_EQ(FeedbackService::Truncate("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
}

}  // namespace
}  // namespace Tavro::App::Tests

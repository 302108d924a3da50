/*
 * Drives AppService over real HTTP against a local scripted server and checks how backend notices
 * are fetched, filtered and marked as seen. The fixture owns the server, an in-memory settings
 * store and a log sink, and hands the store, the client and a logger to the services it makes. A
 * test scripts an answer, makes a service, waits for its asynchronous result and then looks at the
 * returned list, the log records or the stored settings.
 */
#include <gtest/gtest.h>

#include "app/host/AppService.h"
#include "core/logging/Logger.h"
#include "core/testing/InMemoryAppSettings.h"
#include "net/curl/CurlHttpClient.h"
#include "testing/LocalHttpServer.h"

namespace Tavro::App {
namespace {

using Testing::ScriptedResponse;

class AppServiceTest : public ::testing::Test {
protected:
    Testing::LocalHttpServer server;
    // Trace lets entries of low severity through to the sink, so an unexpected one shows up in the
    // record counts.
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Trace);
    std::shared_ptr<Core::MemoryLogSink> logs = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Core::InMemoryAppSettings> settings = std::make_shared<Core::InMemoryAppSettings>();
    std::shared_ptr<Net::Curl::CurlHttpClient> http = std::make_shared<Net::Curl::CurlHttpClient>();

    void SetUp() override { loggers->AddSink(logs); }

    AppService Make(std::optional<std::string> base, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return AppService(settings, http, std::move(base), loggers->CreateLogger("AppService"), timeout);
    }
    std::string Base() const { return server.Url("/api/"); }
};

TEST_F(AppServiceTest, WithoutAnAddressNothingIsFetched) {
    auto service = Make(std::nullopt);
    EXPECT_TRUE(service.FetchNoticesAsync().Result().empty());
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(logs->Records().empty());
}

TEST_F(AppServiceTest, FailuresOfTheFetchGiveAnEmptyListAndOneInformationEntry) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
    };
    // The answer is held back for 2000 ms while the services in the loop wait 300 ms, so this case
    // ends in a timeout although its body is a valid empty list.
    ScriptedResponse slow = ScriptedResponse::Json("[]");
    slow.Delay = std::chrono::milliseconds(2000);
    const std::vector<Case> cases = {
        {"server error", ScriptedResponse::StatusOnly(500)},
        {"not JSON", ScriptedResponse::Json("<html>")},
        {"not a list", ScriptedResponse::Json(R"({"id": 1})")},
        {"wrong member kind", ScriptedResponse::Json(R"([{"id": "seven"}])")},
        {"too slow", slow},
        {"redirect", ScriptedResponse::Redirect(302, "http://127.0.0.1:9/elsewhere")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs->Clear();
        server.On("GET", "/api/notices", c.answer);
        auto service = Make(Base(), std::chrono::milliseconds(300));
        EXPECT_TRUE(service.FetchNoticesAsync().Result().empty());
        const auto records = logs->Records();
        // A wrong count ends the test here, because records[0] is read next.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Level, Core::LogLevel::Information);
    }
    // A JSON null gives an empty list as well; this service has the default timeout of five
    // seconds.
    server.On("GET", "/api/notices", ScriptedResponse::Json("null"));
    EXPECT_TRUE(Make(Base()).FetchNoticesAsync().Result().empty());
}

TEST_F(AppServiceTest, EachRevisionIsShownOnceInTheBackendsOrder) {
    server.On("GET", "/api/notices", ScriptedResponse::Json(R"([
        {"id": 3, "revision": "a", "title": "Third", "message": "m3"},
        {"id": 1, "revision": "b", "title": "First", "message": "m1"},
        {"id": 2, "revision": "c", "title": "Second", "message": "m2"}])"));
    auto service = Make(Base());
    auto unseen = service.GetUnseenNoticesAsync().Result();
    ASSERT_EQ(unseen.size(), 3u);
    EXPECT_EQ(unseen[0].Title, "Third");
    EXPECT_EQ(unseen[2].Title, "Second");

    // The backend's order is 3, 1, 2, so index 1 is the notice with id 1 and revision "b". Marking
    // it stores that revision under the id's key and leaves 3 and 2 unseen.
    service.MarkNoticeSeenAsync(unseen[1]).Wait();
    EXPECT_EQ(settings->GetAsync("notices.seen.1").Result(), "b");
    unseen = service.GetUnseenNoticesAsync().Result();
    ASSERT_EQ(unseen.size(), 2u);
    EXPECT_EQ(unseen[0].Id, 3);
    EXPECT_EQ(unseen[1].Id, 2);

    // A new revision, or one differing only in letter case, makes the notice unseen again.
    for (const char* stored : {"B", "old"}) {
        settings->SetAsync("notices.seen.1", std::string(stored)).Wait();
        EXPECT_FALSE(service.IsNoticeSeenAsync(AppService::BackendNotice{1, "b", "", ""}).Result()) << stored;
    }
}

}  // namespace
}  // namespace Tavro::App

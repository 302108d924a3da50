/*
 * Checks how a notice is fetched, validated, compared with the acknowledged key and acknowledged,
 * using the real HTTP client against a scripted local server. A fetch yields a record or nothing;
 * GetRecordAsync turns nothing into the built-in notice and marks the result as new unless its key
 * matches the stored one. AcknowledgeAsync writes that stored key, so the tests link the two calls
 * through the shared settings object. Failures of the backend are absorbed this way, while
 * failures of the settings reach the caller.
 */
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "app/backend/BackendRecordsClient.h"
#include "app/tests/backend/BackendTestSupport.h"
#include "core/library/StorageError.h"
#include "core/testing/InMemoryAppSettings.h"

namespace Tavro::App::Tests {
namespace {

using BackendServices::Contracts::BackendRecord;

// Holds a CRLF, trailing spaces and a run of three line breaks, so that each normalization step
// has something to change.
const std::string NoticeText = "Welcome.\r\nPlease read this.  \n\n\nThanks";

// The lambda takes unsigned char because std::toupper has undefined behaviour for negative values,
// which a plain char can hold.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Key and text are passed separately, so a test can pair a text with a digest that does not belong
// to it.
ScriptedResponse Record(const std::string& key, const std::string& text) {
    return ScriptedResponse::Json(nlohmann::json{{"key", key}, {"text", text}}.dump());
}

// Writes fail as well as reads. Both return faulted tasks, so the error surfaces when the client's
// task is awaited.
class FailingReadSettings : public Core::InMemoryAppSettings {
public:
    Core::Task<std::optional<std::string>> GetAsync(std::string, Core::CancellationToken) override {
        return Core::Task<>::FromException<std::optional<std::string>>(std::make_exception_ptr(Core::StorageError("unreadable")));
    }
    Core::Task<> SetAsync(std::string, std::optional<std::string>, Core::CancellationToken) override {
        return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::StorageError("unwritable")));
    }
};

class BackendRecordsClientTest : public BackendTest {
protected:
    // Builds a new client at each call over the same settings, server and loggers, so what
    // persists between two clients is what the settings hold. The base address ends in /api and
    // the client requests /api/record.
    BackendRecordsClient Client() { return BackendRecordsClient(Settings, Http, Server.Url("/api"), Loggers); }

    std::shared_ptr<Core::InMemoryAppSettings> Settings = std::make_shared<Core::InMemoryAppSettings>();
};

TEST_F(BackendRecordsClientTest, ABackendRecordIsCheckedAndNormalized) {
    Server.On("GET", "/api/record", Record(BackendRecord::Digest(NoticeText), NoticeText));
    auto client = Client();
    const auto record = Await(client.FetchRecordAsync());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Key, BackendRecord::Digest(NoticeText));
    // CRLF becomes LF, the two spaces after "this." go, and three line breaks shrink to two,
    // leaving one blank line.
    EXPECT_EQ(record->Text, "Welcome.\nPlease read this.\n\nThanks");

    // Nothing has been acknowledged yet, so the view is new.
    const BackendRecordView view = Await(client.GetRecordAsync());
    EXPECT_EQ(view, (BackendRecordView{true, record->Text, record->Key}));
}

TEST_F(BackendRecordsClientTest, TheAcknowledgedKeyIsComparedIgnoringCase) {
    const std::string digest = BackendRecord::Digest(NoticeText);
    // The upper-cased key must also pass the digest check, or the built-in notice would be
    // returned instead.
    Server.On("GET", "/api/record", Record(Upper(digest), NoticeText));
    auto client = Client();
    Await(Settings->SetAsync(std::string(BackendRecordsClient::AcknowledgedKeySetting), digest, {}));
    const BackendRecordView view = Await(client.GetRecordAsync());
    EXPECT_FALSE(view.IsNew);
    // The view keeps the key as the server spelled it; case is ignored just for comparing.
    EXPECT_EQ(view.Key, Upper(digest));

    // A new text is a new notice.
    const std::string changed = NoticeText + " again";
    Server.On("GET", "/api/record", Record(BackendRecord::Digest(changed), changed));
    EXPECT_TRUE(Await(client.GetRecordAsync()).IsNew);
}

TEST_F(BackendRecordsClientTest, AnythingButAGoodRecordGivesWayToTheBuiltInNotice) {
    struct Case {
        const char* Name;
        ScriptedResponse Answer;
        bool Warns;
    };
    // Only the digest mismatch is logged as a warning. The empty text comes with its own matching
    // digest, so it is turned down for being empty and not for its key.
    const std::vector<Case> cases{
        {"digest mismatch", Record(BackendRecord::Digest("another text"), NoticeText), true},
        {"empty text", Record(BackendRecord::Digest(""), ""), false},
        {"null", ScriptedResponse::Json("null"), false},
        {"malformed", ScriptedResponse::Json("{\"key\": 5}"), false},
        {"not json", ScriptedResponse::Json("<html>"), false},
        {"500", ScriptedResponse::StatusOnly(500), false},
        {"404", ScriptedResponse::StatusOnly(404), false},
    };
    for (const auto& c : cases) {
        Sink->Clear();
        Server.On("GET", "/api/record", c.Answer);
        auto client = Client();
        EXPECT_EQ(Await(client.FetchRecordAsync()), std::nullopt) << c.Name;
        // Counted before GetRecordAsync, whose own fetch could log the same warning again and
        // spoil the expected count of one.
        EXPECT_EQ(CountAt(Core::LogLevel::Warning), c.Warns ? 1u : 0u) << c.Name;
        const BackendRecordView view = Await(client.GetRecordAsync());
        EXPECT_EQ(view, (BackendRecordView{true, BackendRecord::DefaultText(), BackendRecord::DefaultKey()})) << c.Name;
    }
}

TEST_F(BackendRecordsClientTest, ARecordLaterThanTheLimitGivesWayToTheBuiltInNotice) {
    // Declared before the client, so the manual clock is in place when the limit starts and is
    // removed after the client is destroyed.
    ManualClockScope time;
    Server.On("GET", "/api/record", [](const RecordedRequest&) {
        ScriptedResponse late = Record(BackendRecord::Digest(NoticeText), NoticeText);
        late.Delay = Hang;  // ends when the server stops
        return late;
    });
    auto client = Client();
    const auto view = client.GetRecordAsync();
    // Waits until the request has reached the server, so the clock moves while an exchange is
    // really in flight.
    ASSERT_TRUE(Server.WaitForRequests(1));
    // The limit is 5000 ms: at 4999 the task is still pending, and one more millisecond ends it
    // with the built-in notice.
    time.Clock->Advance(std::chrono::milliseconds(4999));
    EXPECT_FALSE(view.IsCompleted());
    time.Clock->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Await(view), (BackendRecordView{true, BackendRecord::DefaultText(), BackendRecord::DefaultKey()}));
    EXPECT_EQ(CountAt(Core::LogLevel::Information), 1u);
}

TEST_F(BackendRecordsClientTest, WithoutAnAddressTheBuiltInNoticeIsJudgedWithoutARequest) {
    BackendRecordsClient client(Settings, Http, std::nullopt, Loggers);
    EXPECT_FALSE(client.IsConfigured());
    EXPECT_TRUE(Await(client.GetRecordAsync()).IsNew);
    // Acknowledging needs no address either. The same client then finds the built-in key in the
    // settings and reports the notice as no longer new.
    Await(client.AcknowledgeAsync(BackendRecord::DefaultKey()));
    EXPECT_EQ(Await(client.GetRecordAsync()), (BackendRecordView{false, BackendRecord::DefaultText(), BackendRecord::DefaultKey()}));
    EXPECT_EQ(Server.RequestCount(), 0u);
}

TEST_F(BackendRecordsClientTest, AcknowledgeStoresTheKeyAndTheTime) {
    ManualClockScope time;
    // The 125 ms show the stored precision: the fraction is written with seven digits, as
    // .1250000, followed by a zero UTC offset.
    time.Clock->SetWallNow(std::chrono::sys_days(std::chrono::year(2026) / 7 / 8) + std::chrono::hours(9) +
                           std::chrono::milliseconds(125));
    auto client = Client();
    Await(client.AcknowledgeAsync("abc123"));
    const auto stored = Settings->Snapshot();
    EXPECT_EQ(stored.at(std::string(BackendRecordsClient::AcknowledgedKeySetting)), "abc123");
    EXPECT_EQ(stored.at(std::string(BackendRecordsClient::AcknowledgedAtSetting)), "2026-07-08T09:00:00.1250000+00:00");

    for (const char* blank : {"", "   ", "\t\n"}) {
        // The task is dropped without being awaited, because a blank key has to throw from the
        // call itself. Whitespace counts as blank just like an empty key.
        try {
            (void)client.AcknowledgeAsync(blank);
            ADD_FAILURE() << "blank key accepted";
        } catch (const Core::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), "key");
        }
    }
}

TEST_F(BackendRecordsClientTest, SettingsFailuresRaise) {
    // A good record is served, so the failure of GetRecordAsync can come from the settings alone.
    // It must not be hidden behind the built-in notice.
    Server.On("GET", "/api/record", Record(BackendRecord::Digest(NoticeText), NoticeText));
    BackendRecordsClient client(std::make_shared<FailingReadSettings>(), Http, Server.Url("/api"), Loggers);
    EXPECT_TRUE(FailsWith<Core::StorageError>(client.GetRecordAsync()));
    EXPECT_TRUE(FailsWith<Core::StorageError>(client.AcknowledgeAsync("abc123")));
}

}  // namespace
}  // namespace Tavro::App::Tests

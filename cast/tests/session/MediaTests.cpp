// The media channel against the fake receiver: the LOAD payload, the commands with the media
// session id, the early commands, the duration and the position estimate on the manual clock.

#include "cast/session/CastEngine.h"
#include "cast/tests/session/CastTestSupport.h"

namespace Tavro::Cast::Tests {
namespace {

using Wire::NamespaceHeartbeat;
using Wire::NamespaceMedia;

class CastMediaTest : public CastFixture {};

TEST_F(CastMediaTest, TheLoadPayload) {
    struct Case {
        const char* Name;
        std::int64_t StartMs;
        std::optional<std::string> Title;
        std::string ContentType;
        bool Autoplay;
        double Seconds;
    };
    const std::vector<Case> cases = {
        {"seconds from milliseconds", 42'123, "A film", "video/mp4", true, 42.123},
        {"from the start, no title", 0, std::nullopt, "video/x-matroska", true, 0.0},
        {"long position, not playing", 5'400'999, "Episode 2", "video/mp2t", false, 5400.999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        auto session = StartSession();
        ASSERT_TRUE(session);
        MediaMetadata metadata(MediaMetadata::MediaTypeMovie);
        if (c.Title) metadata.PutString(MediaMetadata::KeyTitle, *c.Title);
        session->GetRemoteMediaClient()->Load(
            MediaLoadRequestData::Builder()
                .SetMediaInfo(MediaInfo::Builder("http://media.example/stream?token=abc")
                                  .SetStreamType(MediaInfo::StreamTypeBuffered)
                                  .SetContentType(c.ContentType)
                                  .SetMetadata(metadata)
                                  .Build())
                .SetAutoplay(c.Autoplay)
                .SetCurrentTime(c.StartMs)
                .Build());
        ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "LOAD"));
        const auto load = m_receiver->MessagesOfType("LOAD").at(0);
        EXPECT_EQ(load.DestinationId, "fake-transport-1");
        const auto& p = load.Payload;
        EXPECT_DOUBLE_EQ(p["currentTime"].get<double>(), c.Seconds);
        EXPECT_EQ(p["autoplay"], c.Autoplay);
        EXPECT_EQ(p["media"]["contentId"], "http://media.example/stream?token=abc");
        EXPECT_EQ(p["media"]["streamType"], "BUFFERED");
        EXPECT_EQ(p["media"]["contentType"], c.ContentType);
        EXPECT_EQ(p["media"]["metadata"]["metadataType"], 1);
        EXPECT_EQ(p["media"]["metadata"].contains("title"), c.Title.has_value());
        if (c.Title) {
            EXPECT_EQ(p["media"]["metadata"]["title"], *c.Title);
        }
        EXPECT_TRUE(p["requestId"].is_number_integer());
        // The log names the host only: the address may carry a token.
        EXPECT_TRUE(m_logs->Contains("media.example"));
        EXPECT_FALSE(m_logs->Contains("token=abc"));
        EXPECT_FALSE(m_logs->Contains("/stream"));
        TearDown();
    }
}

TEST_F(CastMediaTest, ALoadWithoutMediaInformationIsRefused) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    session->GetRemoteMediaClient()->Load(MediaLoadRequestData::Builder().Build());
    session->GetRemoteMediaClient()->RequestStatus();
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "GET_STATUS"));
    EXPECT_TRUE(m_receiver->MessagesOfType("LOAD").empty());
    EXPECT_TRUE(m_logs->Contains("without media information"));
}

TEST_F(CastMediaTest, CommandsReachTheReceiverWithTheMediaSessionId) {
    struct Case {
        const char* Type;
        std::function<void(RemoteMediaClient&)> Act;
        std::string State;
    };
    const std::vector<Case> cases = {
        {"SEEK", [](RemoteMediaClient& c) { c.Seek(MediaSeekOptions::Builder().SetPosition(90'500).Build()); }, "PLAYING"},
        {"PAUSE", [](RemoteMediaClient& c) { c.Pause(); }, "PAUSED"},
        {"PLAY", [](RemoteMediaClient& c) { c.Play(); }, "PLAYING"},
        {"STOP", [](RemoteMediaClient& c) { c.Stop(); }, "IDLE"},
    };
    auto client = StartPlaying();
    ASSERT_TRUE(client);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const auto statusRequests = CountIn(NamespaceMedia, "GET_STATUS");
        c.Act(*client);
        ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, c.Type));
        const auto sent = m_receiver->MessagesOfType(c.Type).back();
        EXPECT_EQ(sent.Payload["mediaSessionId"], 1);
        EXPECT_EQ(sent.DestinationId, "fake-transport-1");
        // Each command is followed by a status request.
        EXPECT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "GET_STATUS", statusRequests + 1));
        EXPECT_EQ(m_receiver->PlayerState(), c.State);
    }
    EXPECT_DOUBLE_EQ(m_receiver->MessagesOfType("SEEK").at(0).Payload["currentTime"].get<double>(), 90.5);
    EXPECT_DOUBLE_EQ(m_receiver->CurrentTime(), 90.5);
    EXPECT_TRUE(m_receiver->MessagesOfType("INVALID_REQUEST").empty());
}

TEST_F(CastMediaTest, TogglePlaybackFollowsTheReceiversState) {
    auto client = StartPlaying();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->IsPlaying());
    client->TogglePlayback();
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "PAUSE"));
    ASSERT_TRUE(Eventually([&] { return !client->IsPlaying(); }));
    client->TogglePlayback();
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "PLAY"));
    EXPECT_TRUE(Eventually([&] { return client->IsPlaying(); }));
}

TEST_F(CastMediaTest, CommandsBeforeTheMediaSessionWaitForIt) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    auto client = session->GetRemoteMediaClient();
    client->Pause();
    client->Seek(MediaSeekOptions::Builder().SetPosition(1'000).Build());
    client->RequestStatus();
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "GET_STATUS"));
    EXPECT_TRUE(m_receiver->MessagesOfType("PAUSE").empty());
    EXPECT_TRUE(m_receiver->MessagesOfType("SEEK").empty());

    client->Load(
        MediaLoadRequestData::Builder().SetMediaInfo(MediaInfo::Builder("http://media.example/a.mp4").Build()).Build());
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "SEEK"));
    std::vector<std::string> order;
    for (const auto& m : m_receiver->Messages())
        if (m.Namespace == NamespaceMedia && m.Payload.value("type", "") != "GET_STATUS")
            order.push_back(m.Payload.value("type", ""));
    EXPECT_EQ(order, (std::vector<std::string>{"LOAD", "PAUSE", "SEEK"}));
    EXPECT_EQ(m_receiver->MessagesOfType("PAUSE").at(0).Payload["mediaSessionId"], 1);
    EXPECT_TRUE(Eventually([&] { return m_receiver->PlayerState() == "PAUSED" && m_receiver->CurrentTime() == 1.0; }));
}

TEST_F(CastMediaTest, TheStreamDuration) {
    struct Case {
        double Seconds;
        std::int64_t Ms;
    };
    for (const Case c : {Case{0, 0}, Case{5400.25, 5'400'250}}) {
        SCOPED_TRACE(c.Seconds);
        SetUp();
        m_receiver->SetDuration(c.Seconds);
        auto client = StartPlaying();
        ASSERT_TRUE(client);
        EXPECT_EQ(client->StreamDuration(), c.Ms);
        TearDown();
    }
}

TEST_F(CastMediaTest, TheApproximatePositionAdvancesWithTheClockOnlyWhilePlaying) {
    auto client = StartPlaying(10'000);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->ApproximateStreamPosition(), 10'000);
    m_clock->Advance(3s);
    EXPECT_EQ(client->ApproximateStreamPosition(), 13'000);

    m_receiver->SendMediaStatus(20.0, "PAUSED");
    ASSERT_TRUE(Eventually([&] { return !client->IsPlaying(); }));
    EXPECT_EQ(client->ApproximateStreamPosition(), 20'000);
    m_clock->Advance(4s);
    EXPECT_EQ(client->ApproximateStreamPosition(), 20'000);

    m_receiver->SendMediaStatus(30.5, "PLAYING");
    ASSERT_TRUE(Eventually([&] { return client->IsPlaying(); }));
    m_clock->Advance(1500ms);
    EXPECT_EQ(client->ApproximateStreamPosition(), 32'000);
}

TEST_F(CastMediaTest, TheEstimateStopsWhenTheSessionEnds) {
    auto client = StartPlaying(10'000);
    ASSERT_TRUE(client);
    m_clock->Advance(2s);
    m_receiver->CloseConnection();
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    const auto atEnd = client->ApproximateStreamPosition();
    EXPECT_EQ(atEnd, 12'000);
    m_clock->Advance(4s);
    EXPECT_EQ(client->ApproximateStreamPosition(), atEnd);
    EXPECT_FALSE(client->IsPlaying());
    EXPECT_FALSE(client->HasMediaSession());
}

TEST_F(CastMediaTest, TheApproximatePositionStopsAtTheDuration) {
    m_receiver->SetDuration(12);
    auto client = StartPlaying(10'000);
    ASSERT_TRUE(client);
    m_clock->Advance(4s);
    EXPECT_EQ(client->ApproximateStreamPosition(), 12'000);
}

TEST_F(CastMediaTest, TheStatusIsAskedEveryFiveSeconds) {
    auto client = StartPlaying();
    ASSERT_TRUE(client);
    const auto before = CountIn(NamespaceMedia, "GET_STATUS");
    m_clock->Advance(5s);
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "GET_STATUS", before + 1));
    m_clock->Advance(5s);
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "GET_STATUS", before + 2));
    EXPECT_EQ(m_receiver->MessagesOfType("GET_STATUS").back().Payload["mediaSessionId"], 1);
}

TEST_F(CastMediaTest, MediaPayloadsAreNeverLogged) {
    auto client = StartPlaying();
    ASSERT_TRUE(client);
    client->Seek(MediaSeekOptions::Builder().SetPosition(5'000).Build());
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "SEEK"));
    m_context->Shutdown();
    for (const auto& record : m_logs->Records()) {
        EXPECT_EQ(record.Message.find("token=secret"), std::string::npos) << record.Message;
        EXPECT_EQ(record.Message.find("film.mp4"), std::string::npos) << record.Message;
        EXPECT_EQ(record.Message.find("contentId"), std::string::npos) << record.Message;
    }
}

TEST(CastHostForLog, GivesTheHostOnly) {
    struct Case {
        const char* Address;
        const char* Host;
    };
    const std::vector<Case> cases = {
        {"http://media.example/film.mp4?token=secret", "media.example"},
        {"https://user:password@cdn.example:8443/a/b", "cdn.example"},
        {"http://[2001:db8::1]:8080/x", "[2001:db8::1]"},
        {"http://192.0.2.7", "192.0.2.7"},
        {"file:///home/viewer/film.mkv", "(local file)"},
        {"not an address", "(no host)"},
        {"http:///path", "(no host)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Internal::HostForLog(c.Address), c.Host) << c.Address;
}

}  // namespace
}  // namespace Tavro::Cast::Tests

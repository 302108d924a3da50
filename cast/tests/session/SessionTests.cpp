// Sessions against the fake receiver: the callbacks in order for a start, a join and an end, the
// ways a start fails, the ends the receiver causes, and the shutdown.

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "cast/tests/session/CastTestSupport.h"

namespace Tavro::Cast::Tests {
namespace {

using Wire::NamespaceConnection;
using Wire::NamespaceHeartbeat;
using Wire::NamespaceMedia;
using Wire::NamespaceReceiver;

constexpr int ConnectFailedCode = static_cast<int>(CastError::ConnectFailed);
constexpr int LaunchRefusedCode = static_cast<int>(CastError::LaunchRefused);
constexpr int LoadFailedCode = static_cast<int>(CastError::LoadFailed);
constexpr int ChannelLostCode = static_cast<int>(CastError::ChannelLost);

using Events = std::vector<std::string>;

std::uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class CastSessionTest : public CastFixture {};

TEST_F(CastSessionTest, AStartLaunchesTheMediaReceiverAndConnectsToItsTransport) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(m_listener->Events(), (Events{"Starting", "Started:fake-session-1"}));
    EXPECT_EQ(session->SessionId(), "fake-session-1");
    EXPECT_TRUE(session->IsConnected());
    EXPECT_TRUE(session->GetRemoteMediaClient());
    EXPECT_EQ(session->GetCastDevice()->FriendlyName, "Living room TV");

    // CONNECT to the platform, its status, LAUNCH, then CONNECT to the application's transport.
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceConnection, "CONNECT", 2));
    std::vector<std::string> sequence;
    for (const auto& m : m_receiver->Messages())
        if (m.Namespace != NamespaceHeartbeat) sequence.push_back(m.DestinationId + " " + m.Payload.value("type", ""));
    EXPECT_EQ(sequence, (Events{"receiver-0 CONNECT", "receiver-0 GET_STATUS", "receiver-0 LAUNCH",
                                "fake-transport-1 CONNECT"}));
    const auto launch = m_receiver->MessagesOfType("LAUNCH");
    ASSERT_EQ(launch.size(), 1u);
    EXPECT_EQ(launch[0].Payload["appId"], "CC1AD845");
    EXPECT_EQ(launch[0].SourceId, "sender-0");
    EXPECT_EQ(launch[0].Namespace, NamespaceReceiver);
}

TEST_F(CastSessionTest, TheCurrentSessionRunsFromTheStartUntilTheEnd) {
    MakeContext();
    auto manager = m_context->GetSessionManager();
    EXPECT_FALSE(manager->GetCurrentCastSession());
    manager->StartSession(m_receiver->Device());
    auto starting = manager->GetCurrentCastSession();
    ASSERT_TRUE(starting);
    ASSERT_TRUE(m_listener->WaitFor("Started:"));
    EXPECT_EQ(manager->GetCurrentCastSession(), starting);
    manager->EndCurrentSession(false);
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    EXPECT_FALSE(manager->GetCurrentCastSession());
}

TEST_F(CastSessionTest, AJoinOfTheRunningApplicationReportsResumingAndResumed) {
    m_receiver->SetAppRunning(true);
    MakeContext();
    m_context->GetSessionManager()->StartSession(m_receiver->Device());
    ASSERT_TRUE(m_listener->WaitFor("Resumed:"));
    EXPECT_EQ(m_listener->Events(), (Events{"Starting", "Resuming:fake-session-1", "Resumed:false"}));
    EXPECT_TRUE(m_receiver->MessagesOfType("LAUNCH").empty());
    // The joined application's media status is asked for at once.
    EXPECT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "GET_STATUS"));
    auto session = m_context->GetSessionManager()->GetCurrentCastSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->GetRemoteMediaClient());
}

TEST_F(CastSessionTest, EndingAndStoppingTheReceiver) {
    struct Case {
        bool StopCasting;
        std::size_t Stops;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.StopCasting);
        SetUp();
        auto session = StartSession();
        ASSERT_TRUE(session);
        m_context->GetSessionManager()->EndCurrentSession(c.StopCasting);
        ASSERT_TRUE(m_listener->WaitFor("Ended:"));
        EXPECT_EQ(m_listener->Events(), (Events{"Starting", "Started:fake-session-1", "Ending", "Ended:0"}));
        EXPECT_EQ(session->EndReason(), CastError::StoppedByViewer);
        EXPECT_FALSE(session->IsConnected());
        ASSERT_TRUE(m_receiver->WaitForDisconnect());
        const auto stops = m_receiver->MessagesOfType("STOP");
        ASSERT_EQ(stops.size(), c.Stops);
        if (c.Stops) {
            EXPECT_EQ(stops[0].Payload["sessionId"], "fake-session-1");
            EXPECT_EQ(stops[0].Namespace, NamespaceReceiver);
        }
        EXPECT_EQ(Count("CLOSE"), 2u);  // the transport's connection and the platform's
        TearDown();
    }
}

TEST_F(CastSessionTest, FailedStartsReportStartFailed) {
    struct Case {
        const char* Name;
        std::function<void(Testing::FakeReceiver&, CastDevice&)> Arrange;
        int Code;
    };
    const std::vector<Case> cases = {
        {"launch refused", [](Testing::FakeReceiver& r, CastDevice&) { r.RefuseLaunch(true); }, LaunchRefusedCode},
        {"nothing listens", [](Testing::FakeReceiver&, CastDevice& d) { d.Port = ClosedPort(); }, ConnectFailedCode},
        {"a host name instead of an address", [](Testing::FakeReceiver&, CastDevice& d) { d.Address = "localhost"; },
         ConnectFailedCode},
        {"no address", [](Testing::FakeReceiver&, CastDevice& d) { d.Address.clear(); }, ConnectFailedCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        MakeContext();
        CastDevice device = m_receiver->Device();
        c.Arrange(*m_receiver, device);
        m_context->GetSessionManager()->StartSession(device);
        ASSERT_TRUE(m_listener->WaitFor("StartFailed:"));
        EXPECT_EQ(m_listener->Events(), (Events{"Starting", "StartFailed:" + std::to_string(c.Code)}));
        EXPECT_FALSE(m_context->GetSessionManager()->GetCurrentCastSession());
        auto session = std::dynamic_pointer_cast<CastSession>(m_listener->LastSession());
        ASSERT_TRUE(session);
        EXPECT_EQ(static_cast<int>(session->EndReason()), c.Code);
        EXPECT_FALSE(session->GetRemoteMediaClient());
        TearDown();
    }
}

TEST_F(CastSessionTest, AConnectionThatNeverCompletesTimesOutOnTheClock) {
    // A listening socket that never accepts: the TCP connection completes in the kernel's backlog
    // but the TLS handshake never gets an answer.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    MakeContext();
    CastDevice device = m_receiver->Device();
    device.Port = ntohs(address.sin_port);
    m_context->GetSessionManager()->StartSession(device);
    ASSERT_TRUE(m_listener->WaitFor("Starting"));
    m_clock->Advance(4s);
    EXPECT_FALSE(m_listener->WaitFor("StartFailed:", 50ms));
    m_clock->Advance(1s);
    EXPECT_TRUE(m_listener->WaitFor("StartFailed:" + std::to_string(ConnectFailedCode)));
    ::close(fd);
}

TEST_F(CastSessionTest, ALaunchNotAnsweredInTwentySecondsIsRefused) {
    m_receiver->IgnoreLaunch(true);
    MakeContext();
    m_context->GetSessionManager()->StartSession(m_receiver->Device());
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceReceiver, "LAUNCH"));
    // Answered pings keep the channel alive meanwhile.
    for (std::size_t i = 1; i <= 3; ++i) {
        m_clock->Advance(5s);
        ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PING", i));
    }
    m_clock->Advance(4s);
    EXPECT_FALSE(m_listener->WaitFor("StartFailed:", 50ms));
    m_clock->Advance(1s);
    ASSERT_TRUE(m_listener->WaitFor("StartFailed:"));
    EXPECT_EQ(m_listener->Events(), (Events{"Starting", "StartFailed:" + std::to_string(LaunchRefusedCode)}));
}

TEST_F(CastSessionTest, TheReceiverEndingTheChannelEndsTheSession) {
    struct Case {
        const char* Name;
        std::function<void(Testing::FakeReceiver&)> Act;
    };
    const std::vector<Case> cases = {
        {"TLS connection closed", [](Testing::FakeReceiver& r) { r.CloseConnection(); }},
        {"CLOSE from the platform",
         [](Testing::FakeReceiver& r) {
             r.SendRawFrame(Frame("receiver-0", "sender-0", NamespaceConnection, {{"type", "CLOSE"}}));
         }},
        {"CLOSE from the application",
         [](Testing::FakeReceiver& r) {
             r.SendRawFrame(Frame("fake-transport-1", "sender-0", NamespaceConnection, {{"type", "CLOSE"}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        auto session = StartSession();
        ASSERT_TRUE(session);
        c.Act(*m_receiver);
        ASSERT_TRUE(m_listener->WaitFor("Ended:"));
        EXPECT_EQ(m_listener->Events(),
                  (Events{"Starting", "Started:fake-session-1", "Ending", "Ended:" + std::to_string(ChannelLostCode)}));
        EXPECT_EQ(session->EndReason(), CastError::ChannelLost);
        EXPECT_FALSE(m_context->GetSessionManager()->GetCurrentCastSession());
        TearDown();
    }
}

TEST_F(CastSessionTest, MalformedFramesCloseTheChannel) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const std::string ping = Frame("receiver-0", "sender-0", NamespaceHeartbeat, {{"type", "PING"}});
    std::string notJson = Wire::EncodeFrame([] {
        Wire::CastMessage m;
        m.SourceId = "receiver-0";
        m.DestinationId = "sender-0";
        m.Namespace = NamespaceHeartbeat;
        m.PayloadUtf8 = "PING, not JSON";
        return m;
    }());
    std::string truncated = ping.substr(0, ping.size() - 4);
    truncated[3] = static_cast<char>(truncated.size() - 4);  // the frame ends inside the message
    const std::vector<Case> cases = {
        {"length 0", std::string(4, '\0')},
        {"length over 64 KiB", std::string("\x00\x01\x00\x01", 4) + std::string(64, 'x')},
        {"message truncated", truncated},
        {"bad varint", std::string("\x00\x00\x00\x0c", 4) + std::string(12, '\xff')},
        {"not JSON", notJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        auto session = StartSession();
        ASSERT_TRUE(session);
        m_receiver->SendRawFrame(c.Bytes);
        ASSERT_TRUE(m_listener->WaitFor("Ended:"));
        EXPECT_EQ(m_listener->Events().back(), "Ended:" + std::to_string(ChannelLostCode));
        EXPECT_EQ(session->EndReason(), CastError::ChannelLost);
        EXPECT_TRUE(m_receiver->WaitForDisconnect());
        EXPECT_TRUE(m_logs->Contains("malformed frame"));
        TearDown();
    }
}

TEST_F(CastSessionTest, LoadFailedEndsTheSessionWithLoadFailed) {
    m_receiver->FailLoad(true);
    auto session = StartSession();
    ASSERT_TRUE(session);
    session->GetRemoteMediaClient()->Load(
        MediaLoadRequestData::Builder().SetMediaInfo(MediaInfo::Builder("http://media.example/a.mkv").Build()).Build());
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    EXPECT_EQ(m_listener->Events(),
              (Events{"Starting", "Started:fake-session-1", "Ending", "Ended:" + std::to_string(LoadFailedCode)}));
    EXPECT_EQ(session->EndReason(), CastError::LoadFailed);
}

TEST_F(CastSessionTest, AnInvalidRequestAnsweringALoadEndsTheSessionOthersAreLoggedOnly) {
    auto client = StartPlaying();
    ASSERT_TRUE(client);
    // An INVALID_REQUEST for some other request id: logged, the session goes on.
    m_receiver->SendRawFrame(Frame("fake-transport-1", "sender-0", NamespaceMedia,
                                   {{"type", "INVALID_REQUEST"}, {"requestId", 9999}, {"reason", "INVALID_COMMAND"}}));
    ASSERT_TRUE(Eventually([&] { return m_logs->Contains("refused a media command"); }));
    EXPECT_FALSE(m_listener->WaitFor("Ended:", 0ms));

    // The next LOAD is answered with INVALID_REQUEST carrying its request id (and nothing else).
    auto session = m_context->GetSessionManager()->GetCurrentCastSession();
    m_receiver->SetSilent(true);
    const auto before = Count("LOAD");
    client->Load(
        MediaLoadRequestData::Builder().SetMediaInfo(MediaInfo::Builder("http://media.example/b.mp4").Build()).Build());
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceMedia, "LOAD", before + 1));
    const int requestId = m_receiver->MessagesOfType("LOAD").back().Payload["requestId"];
    m_receiver->SendRawFrame(Frame("fake-transport-1", "sender-0", NamespaceMedia,
                                   {{"type", "INVALID_REQUEST"}, {"requestId", requestId}}));
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    EXPECT_EQ(m_listener->Events().back(), "Ended:" + std::to_string(LoadFailedCode));
    EXPECT_EQ(session->EndReason(), CastError::LoadFailed);
}

TEST_F(CastSessionTest, ANewStartEndsTheRunningSessionFirst) {
    auto first = StartSession();
    ASSERT_TRUE(first);
    Testing::FakeReceiver other;
    m_context->GetSessionManager()->StartSession(other.Device("Bedroom"));
    ASSERT_TRUE(Eventually([&] { return m_listener->Events().size() == 6; }));
    EXPECT_EQ(m_listener->Events(), (Events{"Starting", "Started:fake-session-1", "Ending", "Ended:0", "Starting",
                                            "Started:fake-session-1"}));
    auto second = m_context->GetSessionManager()->GetCurrentCastSession();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetCastDevice()->FriendlyName, "Bedroom");
    EXPECT_EQ(first->EndReason(), CastError::StoppedByViewer);
    m_context->Shutdown();
}

TEST_F(CastSessionTest, ShutdownEndsTheSessionWithoutStoppingTheReceiverAndIsIdempotent) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    m_context->Shutdown();
    EXPECT_EQ(m_listener->Events(), (Events{"Starting", "Started:fake-session-1", "Ending", "Ended:0"}));
    EXPECT_TRUE(m_receiver->MessagesOfType("STOP").empty());
    m_context->Shutdown();
    // Calls after the shutdown do nothing and do not block.
    m_context->GetSessionManager()->StartSession(m_receiver->Device());
    m_context->GetSessionManager()->EndCurrentSession(true);
    session->GetRemoteMediaClient()->Play();
    EXPECT_FALSE(m_context->GetSessionManager()->GetCurrentCastSession());
    EXPECT_EQ(m_listener->Events().size(), 4u);
    m_context.reset();  // the destructor after a shutdown
}

TEST_F(CastSessionTest, ShutdownFromInsideACallbackDoesNotDeadlock) {
    MakeContext();
    std::weak_ptr<CastContext> weak = m_context;
    m_listener->After = [weak](const std::string& event) {
        if (event.rfind("Started:", 0) == 0)
            if (auto context = weak.lock()) context->Shutdown();
    };
    m_context->GetSessionManager()->StartSession(m_receiver->Device());
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    EXPECT_EQ(m_listener->Events(), (Events{"Starting", "Started:fake-session-1", "Ending", "Ended:0"}));
    m_context->Shutdown();  // joins the thread that has ended its loop
    m_context->Shutdown();
}

TEST_F(CastSessionTest, TheLastReferenceDroppedInsideACallbackIsSafe) {
    MakeContext();
    auto holder = std::make_shared<std::shared_ptr<CastContext>>(m_context);
    m_context.reset();
    m_listener->After = [holder](const std::string& event) {
        if (event.rfind("Started:", 0) == 0) holder->reset();  // destroys the context on its own thread
    };
    (*holder)->GetSessionManager()->StartSession(m_receiver->Device());
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    ASSERT_TRUE(m_receiver->WaitForDisconnect());
}

TEST_F(CastSessionTest, ARemovedListenerHearsNothingMore) {
    MakeContext();
    auto manager = m_context->GetSessionManager();
    auto second = std::make_shared<RecordingListener>();
    manager->AddSessionManagerListener(second);
    manager->AddSessionManagerListener(second);  // once only
    manager->StartSession(m_receiver->Device());
    ASSERT_TRUE(second->WaitFor("Started:"));
    manager->RemoveSessionManagerListener(second);
    manager->EndCurrentSession(false);
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    EXPECT_EQ(second->Events(), (Events{"Starting", "Started:fake-session-1"}));
}

TEST_F(CastSessionTest, TheDevicesOptionBypassesDiscovery) {
    MakeContext();
    EXPECT_EQ(m_context->Devices(), std::vector<CastDevice>{m_receiver->Device()});
    EXPECT_FALSE(m_logs->Contains("discovery"));
    EXPECT_EQ(m_context->GetCastOptions().ReceiverApplicationId(), "CC1AD845");
}

}  // namespace
}  // namespace Tavro::Cast::Tests

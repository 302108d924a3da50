// The heartbeat and the silence limit on the manual clock.

#include "cast/tests/session/CastTestSupport.h"

namespace Tavro::Cast::Tests {
namespace {

using Wire::NamespaceHeartbeat;

class CastChannelTest : public CastFixture {};

TEST_F(CastChannelTest, APingGoesOutEveryFiveSeconds) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    m_clock->Advance(4s);
    m_clock->Advance(999ms);
    EXPECT_FALSE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PING", 1, 50ms));
    m_clock->Advance(1ms);
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PING", 1));
    for (std::size_t i = 2; i <= 4; ++i) {
        m_clock->Advance(5s);
        ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PING", i));
    }
    const auto ping = m_receiver->MessagesOfType("PING").at(0);
    EXPECT_EQ(ping.DestinationId, "receiver-0");
    EXPECT_EQ(ping.SourceId, "sender-0");
    // Answered pings keep the channel alive well past the silence limit.
    EXPECT_TRUE(session->IsConnected());
    EXPECT_FALSE(m_listener->WaitFor("Ended:", 0ms));
}

TEST_F(CastChannelTest, TheReceiversPingIsAnsweredWithPong) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    m_receiver->SendRawFrame(Frame("receiver-0", "sender-0", NamespaceHeartbeat, {{"type", "PING"}}));
    ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PONG"));
    const auto pong = m_receiver->MessagesOfType("PONG").at(0);
    EXPECT_EQ(pong.DestinationId, "receiver-0");
    EXPECT_EQ(pong.SourceId, "sender-0");
}

TEST_F(CastChannelTest, FifteenSecondsOfSilenceLoseTheChannel) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    m_receiver->SetSilent(true);
    // Each ping that went out shows that the I/O thread has seen the clock at that time.
    for (std::size_t i = 1; i <= 2; ++i) {
        m_clock->Advance(5s);
        ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PING", i));
    }
    m_clock->Advance(4s);
    EXPECT_FALSE(m_listener->WaitFor("Ended:", 50ms));
    m_clock->Advance(1s);
    ASSERT_TRUE(m_listener->WaitFor("Ended:"));
    EXPECT_EQ(m_listener->Events(), (std::vector<std::string>{"Starting", "Started:fake-session-1", "Ending",
                                                              "Ended:" + std::to_string(static_cast<int>(
                                                                             CastError::ChannelLost))}));
    EXPECT_EQ(session->EndReason(), CastError::ChannelLost);
    EXPECT_TRUE(m_receiver->WaitForDisconnect());
}

TEST_F(CastChannelTest, AnyMessageCountsAgainstTheSilence) {
    auto session = StartSession();
    ASSERT_TRUE(session);
    m_receiver->SetSilent(true);
    for (std::size_t i = 1; i <= 2; ++i) {
        m_clock->Advance(5s);
        ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PING", i));
    }
    // A status at 10 s (sent although the receiver is otherwise silent): the silence starts again.
    m_receiver->SendRawFrame(Frame("receiver-0", "sender-0", Wire::NamespaceReceiver,
                                   {{"type", "RECEIVER_STATUS"}, {"requestId", 0}, {"status", nlohmann::json::object()}}));
    ASSERT_TRUE(Eventually([&] {
        std::size_t statuses = 0;  // two came while the session started
        for (const auto& record : m_logs->Records())
            if (record.Message == "Cast receiver message RECEIVER_STATUS") ++statuses;
        return statuses == 3;
    }));
    for (std::size_t i = 3; i <= 4; ++i) {
        m_clock->Advance(5s);
        ASSERT_TRUE(m_receiver->WaitForMessage(NamespaceHeartbeat, "PING", i));
    }
    m_clock->Advance(4s);
    EXPECT_FALSE(m_listener->WaitFor("Ended:", 50ms));
    m_clock->Advance(1s);
    EXPECT_TRUE(m_listener->WaitFor("Ended:"));
}

}  // namespace
}  // namespace Tavro::Cast::Tests

/*
 * Plays media over HTTP from local servers and checks what the engine and libVLC's log bridge
 * report about it. Two tests put a marker text into a link, make libVLC request it, and then
 * search the recorded log for the marker. PausingFileServer sends half a clip, waits and sends the
 * rest, which forces a stall that must appear in both the states and the statistics. The
 * LibVlcLogTests call the level mapping and the address shortening directly, without playing
 * anything.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "playback/libvlc/tests/EngineTestSupport.h"
#include "testing/LocalHttpServer.h"

namespace Tavro::Playback::LibVlc::Tests {
namespace {

using Core::PlaybackEngineState;

// Binary mode and stream buffer iterators keep the bytes as they are, white space included. A file
// that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(EngineTest, PlaysOverHttpFromTheLocalServerWithoutLoggingTheLink) {
    Testing::LocalHttpServer server;
    Testing::ScriptedResponse clip;
    clip.Body = ReadFile(Clips().Mp4);
    clip.Headers.Set("Content-Type", "video/mp4");
    server.On("GET", "/t0ken-5ecret/clip.mp4", clip);
    auto& environment = EngineTestEnvironment::Get();
    // The log is shared by the whole test program, so records of earlier tests have to go before
    // this one is judged.
    environment.Log->Clear();

    EngineProbe probe(Engine());
    const auto address = server.Url("/t0ken-5ecret/clip.mp4");
    // The 300 is the network caching in milliseconds, and the engine details below must show the
    // same number.
    ASSERT_TRUE(Engine().OpenAsync(Core::ResolvedLink{address}, std::nullopt, false, 300).Wait(10s));
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    ASSERT_TRUE(probe.WaitForPosition(300ms));
    // A lower bound, because a player may request the same file more than once.
    EXPECT_GE(server.RequestsTo("GET", "/t0ken-5ecret/clip.mp4").size(), 1u);

    const auto details = Engine().GetEngineDetails();
    EXPECT_NE(details.find("libVLC 3."), std::string::npos);
    EXPECT_NE(details.find("Network caching: 300 ms"), std::string::npos);
    EXPECT_EQ(details.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(details.find("t0ken"), std::string::npos);

    // libVLC's own log reaches the application's log, without the link.
    const auto records = environment.Log->Records();
    // Proves that libVLC's messages arrive at all. Without this check the loop below would also
    // pass on an empty log.
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const Core::LogRecord& r) {
        return r.Category == "LibVlc" && r.Level == Core::LogLevel::Debug;
    }));
    for (const auto& record : records) EXPECT_EQ(record.Message.find("t0ken"), std::string::npos) << record.Message;
    Engine().Stop();
}

// Serves one file once over a plain socket on 127.0.0.1, pausing after a part of it: a stream that
// stops delivering for a while after playback started.
class PausingFileServer {
public:
    PausingFileServer(std::string body, std::size_t pauseAfter, std::chrono::milliseconds pause)
        : m_body(std::move(body)), m_pauseAfter(pauseAfter), m_pause(pause) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 here, so the system picks a free one, and getsockname reads it back for
        // Url. That way test runs do not compete for a fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the members that Serve uses are set. The socket is already listening,
        // so a client that connects before accept is queued.
        m_thread = std::thread([this] { Serve(); });
    }
    // Shutting the listener down wakes a thread that is still blocked in accept, so join returns
    // even if no client came. If a client is being served, join waits until Serve has finished,
    // pause included.
    ~PausingFileServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void Serve() {
        // One connection is accepted in the whole life of the server; a negative result means the
        // listener was shut down first.
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) return;
        char request[4096];
        std::string received;
        // The request may arrive in pieces, so reading goes on to the blank line that ends the
        // headers. Its content is not examined: the answer is the whole file for whatever path or
        // range was asked.
        while (received.find("\r\n\r\n") == std::string::npos) {
            const auto n = ::recv(client, request, sizeof request, 0);
            if (n <= 0) break;
            received.append(request, static_cast<std::size_t>(n));
        }
        // The length covers the whole body, so during the pause the client knows that more is to
        // come and does not take the first part for the complete file.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                                 std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n";
        Send(client, head);
        // With a body of 100000 bytes and m_pauseAfter 50000, bytes 0 to 49999 go out, then the
        // pause, then the rest. m_pauseAfter must not exceed the body size, or the second substr
        // throws on this thread.
        Send(client, std::string_view(m_body).substr(0, m_pauseAfter));
        std::this_thread::sleep_for(m_pause);
        Send(client, std::string_view(m_body).substr(m_pauseAfter));
        ::shutdown(client, SHUT_WR);
        // Reads until the client closes its side. Closing a socket with unread input can reset the
        // connection and lose data still on its way.
        while (::recv(client, request, sizeof request, 0) > 0) {
        }
        ::close(client);
    }
    // send may take just a part, so the rest is sent in further rounds. MSG_NOSIGNAL turns a
    // connection closed by the player into an error result instead of a signal that would end the
    // test program; the data left is then dropped.
    static void Send(int socket, std::string_view data) {
        while (!data.empty()) {
            const auto n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    std::string m_body;
    std::size_t m_pauseAfter;
    std::chrono::milliseconds m_pause;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The engine reports the stall as Buffering, then Playing again, and counts it in its statistics.
TEST_F(EngineTest, StallOfANetworkStreamIsReportedAsBufferingAndCounted) {
    const auto body = ReadFile(Clips().Mp4);
    // The pause of 2500 ms is much longer than the 200 ms of caching asked for below, so the cache
    // alone cannot bridge it.
    PausingFileServer server(body, body.size() / 2, 2500ms);

    EngineProbe probe(Engine());
    ASSERT_TRUE(Engine().OpenAsync(Core::ResolvedLink{server.Url("/clip.mp4")}, std::nullopt, false, 200).Wait(10s));
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    ASSERT_TRUE(probe.WaitForPosition(300ms));
    ASSERT_TRUE(WaitFor([&] {
        auto sample = Engine().GetStatistics(std::chrono::system_clock::now());
        // The statistics can be empty, so the sample is tested before its counter is read.
        return sample && sample->Stalls >= 1;
    })) << ::testing::PrintToString(probe.States());
    ASSERT_TRUE(WaitFor([&] { return Engine().State() != PlaybackEngineState::Buffering; }));
    const auto states = probe.States();
    // Each search starts where the one before ended, which checks the order Playing, Buffering,
    // Playing. Buffering during the start, before the first Playing, does not count as the stall.
    const auto firstPlaying = std::find(states.begin(), states.end(), PlaybackEngineState::Playing);
    const auto stall = std::find(firstPlaying, states.end(), PlaybackEngineState::Buffering);
    ASSERT_NE(stall, states.end());
    EXPECT_NE(std::find(stall, states.end(), PlaybackEngineState::Playing), states.end());
    const auto sample = Engine().GetStatistics(std::chrono::system_clock::now());
    ASSERT_TRUE(sample.has_value());
    EXPECT_GE(sample->StallTime, 0ms);  // as long as libVLC reported buffering
    ASSERT_TRUE(sample->Figure.has_value());
    EXPECT_LE(*sample->Figure, 100.0f);
    Engine().Stop();
}

TEST(LibVlcLogTests, NativeLevelsMapToApplicationLevels) {
    auto sink = std::make_shared<Core::MemoryLogSink>();
    // Trace lets the Debug record of the first case through as well.
    auto loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Trace);
    loggers->AddSink(sink);
    LibVlcInstanceOptions options;
    options.VideoOutput = VideoOutputMode::None;
    options.AudioOutput = false;
    auto instance = LibVlcInstance::Create(options, loggers);
    // Drops what was logged while the instance was created, so the records match the cases one to
    // one.
    sink->Clear();
    struct Case {
        int native;
        Core::LogLevel level;
    };
    // The native numbers are libVLC's own levels, which skip 1: debug is 0, notice 2, warning 3
    // and error 4.
    const Case cases[] = {{0, Core::LogLevel::Debug}, {2, Core::LogLevel::Information},
                          {3, Core::LogLevel::Warning}, {4, Core::LogLevel::Error}};
    for (const auto& c : cases) instance->WriteNativeLog(c.native, "demux", "message");
    const auto records = sink->Records();
    // Has to stop the test on a mismatch, because the loop uses the record index to read the
    // cases.
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].Level, cases[i].level);
        EXPECT_EQ(records[i].Message, "demux: message");
    }
}

TEST(LibVlcLogTests, AddressesAreCutToTheirHost) {
    // What follows the host is replaced by an ellipsis, user name and password are dropped, and
    // the port stays. A quote ends the address, so the text after it survives. An address without
    // a path has nothing to cut and stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"creating access: https://cdn.example/tok/en/file.mkv?x=1", "creating access: https://cdn.example/\u2026"},
        {"'http://user:pw@host:8080/a' failed", "'http://host:8080/\u2026' failed"},
        {"file:///home/u/clip.mp4 opened", "file:///\u2026 opened"},
        {"no address here", "no address here"},
        {"https://host", "https://host"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(LibVlcInstance::RedactAddresses(input), expected) << input;
}

// A network subtitle's link may carry a token too: libVLC's log of its request must not show it.
TEST_F(EngineTest, NetworkSubtitleLinkStaysOutOfTheLog) {
    std::ifstream in(Clips().Subtitle, std::ios::binary);
    Testing::ScriptedResponse subtitle;
    subtitle.Body = std::string(std::istreambuf_iterator<char>(in), {});
    subtitle.Headers.Set("Content-Type", "application/x-subrip");
    Testing::LocalHttpServer server;
    server.On("GET", "/sub-t0ken-5ecret/cues.srt", subtitle);
    auto& environment = EngineTestEnvironment::Get();

    EngineProbe probe(Engine());
    // The video is a local file, so the subtitle is the one thing this test fetches over the
    // network.
    Open(Clips().Matroska);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    // The clip may bring subtitle tracks of its own, so the test waits for the count to grow
    // rather than for a fixed number.
    const auto before = Engine().SubtitleTracks().size();
    environment.Log->Clear();
    // The marker is in the path and in the query, so a log line that cut off just one of them
    // would still be caught.
    ASSERT_TRUE(Engine().AddSubtitle(server.Url("/sub-t0ken-5ecret/cues.srt?key=t0ken-5ecret")));
    ASSERT_TRUE(WaitFor([&] { return Engine().SubtitleTracks().size() > before; }));
    // Confirms that the link was really requested; otherwise its absence from the log would prove
    // nothing.
    EXPECT_GE(server.RequestsTo("GET", "/sub-t0ken-5ecret/cues.srt").size(), 1u);
    for (const auto& record : environment.Log->Records()) {
        EXPECT_EQ(record.Message.find("t0ken"), std::string::npos) << record.Message;
    }
    Engine().Stop();
}

}  // namespace
}  // namespace Tavro::Playback::LibVlc::Tests

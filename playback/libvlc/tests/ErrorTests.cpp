/*
 * Checks how the engine reports failures: files it cannot play, addresses it refuses, a canceled
 * open and a failure that arrives late. An unplayable file gets through OpenAsync and shows up
 * afterwards as the Error state, while a refused address makes the returned task throw and sets
 * Error as well. ExpectErrorStays then checks that Error survives a call to Play. The last test
 * builds its own instance with a blocking log sink, so that it can act while the worker is still
 * handling the failure.
 */
#include <fstream>
#include <memory>

#include "playback/libvlc/tests/EngineTestSupport.h"

namespace Tavro::Playback::LibVlc::Tests {
namespace {

using Core::PlaybackEngineState;

// After an error the engine reports Error and keeps it (libVLC would later say "ended").
void ExpectErrorStays(EngineProbe& probe, Core::IPlaybackEngine& engine) {
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Error)) << ::testing::PrintToString(probe.States());
    // There is no event to wait for when nothing should happen, so fixed pauses give a late state
    // time to arrive: 300 ms before Play and 200 ms after it.
    std::this_thread::sleep_for(300ms);
    engine.Play();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(engine.State(), PlaybackEngineState::Error);
    const auto states = probe.States();
    const auto error = std::find(states.begin(), states.end(), PlaybackEngineState::Error);
    ASSERT_NE(error, states.end());
    // From the first Error onwards no other state may follow, so Opening, Error, Error passes and
    // Opening, Error, Idle fails.
    for (auto it = error; it != states.end(); ++it) EXPECT_EQ(*it, PlaybackEngineState::Error);
    // Also covers the states before the first Error, which the loop skips.
    EXPECT_EQ(std::count(states.begin(), states.end(), PlaybackEngineState::Ended), 0);
}

TEST_F(EngineTest, BrokenAndMissingFilesReachTheErrorStateAndStayThere) {
    const auto broken = Root() / "broken.mp4";
    {
        // The inner block closes the stream, so the text is written out before the engine opens
        // the file.
        std::ofstream out(broken, std::ios::binary);
        out << "This is no video at all.\n";
    }
    for (const auto& path : {broken, Root() / "missing.mkv"}) {
        SCOPED_TRACE(path.string());
        // One engine serves both paths. Stop ends the failed session of the previous pass, and the
        // new probe starts with empty lists.
        Engine().Stop();
        EngineProbe probe(Engine());
        // The hand-over succeeds; the failure comes as the Error state.
        Open(path);
        ExpectErrorStays(probe, Engine());
    }
}

TEST_F(EngineTest, RefusedAddressesFailTheOpenAndReachTheErrorState) {
    // Besides foreign schemes the list holds a file outside the allowed folders, a file address
    // with another host, and a path that climbs out: media/../../outside.mp4 ends one level above
    // the root.
    const std::string refused[] = {
        "ftp://127.0.0.1/clip.mp4",
        "smb://server/share/clip.mp4",
        "file:///etc/hostname",
        "file://otherhost" + Root().string() + "/media/clip.mp4",
        MediaAddressPolicy::ToFileAddress(Root() / "media" / ".." / ".." / "outside.mp4"),
        "media/clip.mp4",
        "",
        "dvd:///dev/sr0",
    };
    for (const auto& address : refused) {
        SCOPED_TRACE(address);
        Engine().Stop();
        EngineProbe probe(Engine());
        auto open = Engine().OpenAsync(Core::ResolvedLink{address}, std::nullopt, false, 0);
        // Wait rethrows the exception of the task. The state is read right afterwards without
        // polling, so it must already be Error when the task fails.
        EXPECT_THROW(open.Wait(), Core::InvalidOperationException);
        EXPECT_EQ(Engine().State(), PlaybackEngineState::Error);
        ExpectErrorStays(probe, Engine());
    }
}

TEST_F(EngineTest, CanceledOpenIsReportedAsCancellation) {
    Core::CancellationTokenSource source;
    // Canceled before the open starts, so the result does not depend on timing. The exception type
    // differs from that of a refused address, which lets callers tell the two apart.
    source.Cancel();
    EXPECT_THROW(Engine().OpenAsync(FileLink(Clips().Mp4), std::nullopt, false, 0, source.Token()).Wait(),
                 Core::OperationCanceledException);
}

// Holds the first warning of the engine's worker until released, so that the main thread can act
// while the worker is half-way through handling a native event.
class GateLogSink : public Core::ILogSink {
public:
    // Blocks the calling thread on the first matching warning; later ones pass, because m_used
    // stays set. Waiting gives up the mutex, so WaitReached and Release can take it meanwhile. The
    // wait has no time limit: once WaitReached has returned true, Release must follow or that
    // thread stays stuck.
    void Write(const Core::LogRecord& record) override {
        if (record.Category != "LibVlcPlaybackEngine" || record.Level != Core::LogLevel::Warning) return;
        std::unique_lock lock(m_mutex);
        if (m_used) return;
        m_used = m_reached = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
    }
    bool WaitReached(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_reached; });
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_used = false;
    bool m_reached = false;
    bool m_released = false;
};

// A failure of the previous media that the worker is still handling when Stop or OpenAsync comes
// must not latch the error into the new session.
TEST(EngineSessionTests, LateErrorOfThePreviousMediaDoesNotReachTheNextSession) {
    auto& environment = EngineTestEnvironment::Get();
    const auto broken = environment.Root.Path() / "late-error.mp4";
    {
        std::ofstream out(broken, std::ios::binary);
        out << "This is no video at all.\n";
    }
    const auto goodLink = Core::ResolvedLink{MediaAddressPolicy::ToFileAddress(environment.Clips.Mp4)};
    const auto brokenLink = Core::ResolvedLink{MediaAddressPolicy::ToFileAddress(broken)};
    enum class Next { Stop, Open };
    for (const auto next : {Next::Stop, Next::Open}) {
        SCOPED_TRACE(next == Next::Stop ? "Stop" : "OpenAsync");
        // The gate needs an instance of its own, since a blocking sink in the shared environment
        // would stay there for the other tests. A new gate per pass is needed because it holds
        // just one warning.
        auto gate = std::make_shared<GateLogSink>();
        auto loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Information);
        loggers->AddSink(gate);
        LibVlcInstanceOptions options;
        options.AllowedRoots = {environment.Root.Path(), Testing::TestClips::SharedFolder()};
        options.VideoOutput = VideoOutputMode::None;
        options.AudioOutput = false;
        auto instance = LibVlcInstance::Create(options, loggers);
        LibVlcPlaybackEngine engine(instance, Core::PlaybackEngineOptions{});

        ASSERT_TRUE(engine.OpenAsync(brokenLink, std::nullopt, false, 0).Wait(10s));
        ASSERT_TRUE(gate->WaitReached(10s));  // the worker is about to report the failure
        // Empty in the Stop pass. In the other pass the task is kept and waited for after Release,
        // because the worker is still held at this point.
        std::optional<Core::Task<>> open;
        if (next == Next::Stop) {
            engine.Stop();
        } else {
            open = engine.OpenAsync(goodLink, std::nullopt, false, 0);
        }
        gate->Release();
        if (next == Next::Stop) {
            // Gives the released worker time to finish with the old failure; if that still reached
            // the new session, the state would turn from Idle to Error.
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(engine.State(), PlaybackEngineState::Idle);
        } else {
            ASSERT_TRUE(open->Wait(10s));
            EXPECT_TRUE(WaitFor([&] { return engine.State() == PlaybackEngineState::Playing; }))
                << static_cast<int>(engine.State());
        }
        EXPECT_TRUE(engine.DisposeAsync().Wait(10s));
    }
}

}  // namespace
}  // namespace Tavro::Playback::LibVlc::Tests

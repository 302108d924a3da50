#include <fstream>

#include "playback/libvlc/tests/EngineTestSupport.h"

namespace Tavro::Playback::LibVlc::Tests {
namespace {

using Core::PlaybackEngineState;

// After an error the engine reports Error and keeps it (libVLC would later say "ended").
void ExpectErrorStays(EngineProbe& probe, Core::IPlaybackEngine& engine) {
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Error)) << ::testing::PrintToString(probe.States());
    std::this_thread::sleep_for(300ms);
    engine.Play();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(engine.State(), PlaybackEngineState::Error);
    const auto states = probe.States();
    const auto error = std::find(states.begin(), states.end(), PlaybackEngineState::Error);
    ASSERT_NE(error, states.end());
    for (auto it = error; it != states.end(); ++it) EXPECT_EQ(*it, PlaybackEngineState::Error);
    EXPECT_EQ(std::count(states.begin(), states.end(), PlaybackEngineState::Ended), 0);
}

TEST_F(EngineTest, BrokenAndMissingFilesReachTheErrorStateAndStayThere) {
    const auto broken = Root() / "broken.mp4";
    {
        std::ofstream out(broken, std::ios::binary);
        out << "This is no video at all.\n";
    }
    for (const auto& path : {broken, Root() / "missing.mkv"}) {
        SCOPED_TRACE(path.string());
        Engine().Stop();
        EngineProbe probe(Engine());
        // The hand-over succeeds; the failure comes as the Error state.
        Open(path);
        ExpectErrorStays(probe, Engine());
    }
}

TEST_F(EngineTest, RefusedAddressesFailTheOpenAndReachTheErrorState) {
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
        EXPECT_THROW(open.Wait(), Core::InvalidOperationException);
        EXPECT_EQ(Engine().State(), PlaybackEngineState::Error);
        ExpectErrorStays(probe, Engine());
    }
}

TEST_F(EngineTest, CanceledOpenIsReportedAsCancellation) {
    Core::CancellationTokenSource source;
    source.Cancel();
    EXPECT_THROW(Engine().OpenAsync(FileLink(Clips().Mp4), std::nullopt, false, 0, source.Token()).Wait(),
                 Core::OperationCanceledException);
}

}  // namespace
}  // namespace Tavro::Playback::LibVlc::Tests

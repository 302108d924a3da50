/*
 * Drives the engine through whole sessions: open, seek, pause, end, stop, reopen, dispose and
 * destruction. A test usually starts a clip, waits on an EngineProbe for a reported state or
 * position, and then reads the engine directly. Some values must be right as soon as a call
 * returns, such as the position after SeekTo, while others arrive later from the engine's worker
 * and are waited for. Order matters, since the probe's waits look at the latest report and a
 * repeated state needs a Clear in between.
 */
#include <fstream>

#include "playback/libvlc/tests/EngineTestSupport.h"

namespace Tavro::Playback::LibVlc::Tests {
namespace {

using Core::PlaybackEngineState;

TEST_F(EngineTest, OpenPlaysAdvancesSeeksPausesAndReachesTheEnd) {
    EngineProbe probe(Engine());
    // Before a media is opened there is no sample, which is different from a sample full of zeros.
    EXPECT_EQ(Engine().GetStatistics(std::chrono::system_clock::now()), std::nullopt);
    Open(Clips().Mp4);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    EXPECT_EQ(probe.States().front(), PlaybackEngineState::Opening);

    ASSERT_TRUE(probe.WaitForPosition(300ms));
    // The duration may become known after playback has started, so it is polled. The check then
    // allows 250 ms around 4000.
    ASSERT_TRUE(WaitFor([&] { return Engine().Duration().has_value(); }));
    EXPECT_NEAR(static_cast<double>(Engine().Duration()->count()), 4000.0, 250.0);
    EXPECT_TRUE(Engine().Chapters().empty());  // libVLC reports -1 chapters for this file
    EXPECT_EQ(Engine().CurrentChapter(), -1);

    Engine().SeekTo(2000ms);
    // Position gives the seek target at once, before libVLC has reported a new time; the wait
    // after it covers the real report.
    EXPECT_EQ(Engine().Position(), 2000ms);
    ASSERT_TRUE(probe.WaitForPosition(2000ms));

    Engine().Pause();
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Paused));
    // The caller supplies the time of the sample, so the same value can be compared exactly with
    // At.
    const auto now = std::chrono::system_clock::now();
    const auto sample = Engine().GetStatistics(now);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->At, now);
    EXPECT_GT(sample->ReadBytes, 0);
    EXPECT_GT(sample->DemuxBytes, 0);
    EXPECT_GT(sample->DisplayedPictures, 0);
    EXPECT_EQ(sample->Stalls, 0);

    Engine().Play();
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    // About 400 ms remain of the clip of roughly 4000 ms, so the end comes soon without playing
    // the rest.
    Engine().SeekTo(3600ms);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Ended));
    for (auto state : probe.States()) EXPECT_NE(state, PlaybackEngineState::Error);
    EXPECT_NE(Engine().FrameSink(), nullptr);
    EXPECT_GT(Engine().FrameSink()->FrameCount(), 0);
    const auto frame = Engine().FrameSink()->LatestFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->Width, 320u);
    EXPECT_GE(frame->Height, 240u);  // libVLC may hand over padded pictures
    // The pitch is in bytes and the width in pixels. At 4 bytes per pixel a row of 320 pixels
    // needs at least 1280 bytes; padding may make it longer.
    EXPECT_GE(frame->Pitch, frame->Width * 4);
}

TEST_F(EngineTest, StartPositionIsHonouredAndAnEndedMediaPlaysAgain) {
    EngineProbe probe(Engine());
    Open(Clips().Mp4, 3000ms);
    EXPECT_EQ(Engine().Position(), 3000ms);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    ASSERT_TRUE(probe.WaitForPosition(3000ms));
    const auto positions = probe.Positions();
    ASSERT_FALSE(positions.empty());
    // Allows 500 ms before the requested 3000 ms, which still tells a proper start from one at 0.
    EXPECT_GE(positions.front(), 2500ms);  // started at the start position, not at 0
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Ended));
    Engine().Play();
    // The latest recorded state was Ended, so this wait needs a new Playing; the one from the
    // first run does not satisfy it.
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
}

TEST_F(EngineTest, StopIdlesResetsDelaysAndTheEngineOpensAgain) {
    EngineProbe probe(Engine());
    Open(Clips().Mp4);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    Engine().SetAudioDelay(200ms);
    Engine().SetRate(1.5f);
    Engine().Stop();
    // State is Idle as soon as Stop returns, while the event for the probe may come later. The
    // audio delay belongs to the session and goes back to 0, but the rate of 1.5 is kept.
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Idle);
    EXPECT_EQ(Engine().AudioDelay(), 0ms);
    EXPECT_EQ(Engine().Rate(), 1.5f);
    EXPECT_EQ(Engine().Duration(), std::nullopt);
    EXPECT_EQ(Engine().GetStatistics(std::chrono::system_clock::now()), std::nullopt);
    // Idle must be recorded before the Clear below. Arriving after it, Idle would be the first
    // state of the next session instead of Opening.
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Idle));

    probe.Clear();
    Open(Clips().Matroska);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    EXPECT_EQ(probe.States().front(), PlaybackEngineState::Opening);
}

// Handlers run on the engine's worker, never inside libVLC's callback: stopping and disposing
// from a handler must neither deadlock nor crash.
TEST_F(EngineTest, HandlersMayStopAndDisposeTheEngine) {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Core::Task<>> disposal;
    bool stopped = false;
    Engine().StateChanged().Subscribe([&](Core::IPlaybackEngine& sender, const Core::PlaybackStateChange& change) {
        // This mutex is not recursive, so Stop and DisposeAsync must not call the handler again on
        // the same thread. stopped is set before Stop, so a further Playing does not start a
        // second round.
        std::lock_guard lock(mutex);
        if (change.State == PlaybackEngineState::Playing && !stopped) {
            stopped = true;
            sender.Stop();
            disposal = sender.DisposeAsync();
            changed.notify_all();
        }
    });
    Open(Clips().Mp4);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return disposal.has_value(); }));
    // The handler refers to locals of this test, so the disposal has to finish before they go out
    // of scope.
    EXPECT_TRUE(disposal->Wait(10s));
    EXPECT_EQ(Engine().StateChanged().HandlerCount(), 0u);
}

TEST_F(EngineTest, DisposeWhilePlayingReleasesAndSilencesTheEngine) {
    EngineProbe probe(Engine());
    Open(Clips().Matroska);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    ASSERT_TRUE(Engine().AddSubtitle(Clips().Subtitle.string()));

    auto disposal = Engine().DisposeAsync();
    ASSERT_TRUE(disposal.Wait(10s));
    // Counted after the disposal has completed, so states reported during it are included. The
    // calls below must not add to this number.
    const auto seen = probe.States().size();
    // A second disposal has nothing left to do and returns a task that is already complete.
    EXPECT_TRUE(Engine().DisposeAsync().IsCompleted());
    EXPECT_THROW(Engine().OpenAsync(FileLink(Clips().Mp4), std::nullopt, false, 0).Wait(),
                 Core::InvalidOperationException);
    Engine().Play();
    Engine().Stop();
    EXPECT_FALSE(Engine().AddSubtitle(Clips().Subtitle.string()));
    EXPECT_EQ(probe.States().size(), seen);
    EXPECT_EQ(Engine().GetStatistics(std::chrono::system_clock::now()), std::nullopt);
}

// libVLC takes pass-through from the instance only: a pass-through stream plays on a player of the
// pass-through variant, and the next ordinary stream on the ordinary one, frames arriving each time.
TEST_F(EngineTest, PassthroughStreamsPlayOnTheInstanceVariantWithTheFrameSinkKept) {
    EngineProbe probe(Engine());
    // Kept just for comparing identity: another pointer later on means that the engine has
    // switched players.
    auto* ordinary = Engine().MediaPlayer();
    ASSERT_NE(ordinary, nullptr);
    const auto sink = Engine().FrameSink();
    ASSERT_NE(sink, nullptr);

    ASSERT_TRUE(Engine().OpenAsync(FileLink(Clips().Mp4), std::nullopt, true, 0).Wait(10s));
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    auto* passthrough = Engine().MediaPlayer();
    EXPECT_NE(passthrough, ordinary);
    EXPECT_NE(Engine().GetEngineDetails().find("Audio pass-through: on"), std::string::npos);
    // The sink was fetched before the switch, so a growing count shows that the new player
    // delivers to the same sink.
    const auto before = sink->FrameCount();
    EXPECT_TRUE(WaitFor([&] { return sink->FrameCount() > before; }));
    EXPECT_EQ(Engine().FrameSink(), sink);

    // A second pass-through stream keeps that player.
    ASSERT_TRUE(Engine().OpenAsync(FileLink(Clips().Mp4), std::nullopt, true, 0).Wait(10s));
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    EXPECT_EQ(Engine().MediaPlayer(), passthrough);

    // Without this, the Playing of the pass-through stream would satisfy the next wait at once.
    probe.Clear();
    ASSERT_TRUE(Engine().OpenAsync(FileLink(Clips().Mp4), std::nullopt, false, 0).Wait(10s));
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    // Requires a player other than the pass-through one, but does not insist on the very first
    // one.
    EXPECT_NE(Engine().MediaPlayer(), passthrough);
    const auto again = sink->FrameCount();
    EXPECT_TRUE(WaitFor([&] { return sink->FrameCount() > again; }));
    for (auto state : probe.States()) EXPECT_NE(state, PlaybackEngineState::Error);
}

TEST(EngineLifetimeTests, DroppingAPlayingEngineWithoutDisposalIsSafe) {
    auto& environment = EngineTestEnvironment::Get();
    for (int i = 0; i < 3; ++i) {
        auto engine = std::make_unique<LibVlcPlaybackEngine>(environment.Instance, Core::PlaybackEngineOptions{});
        {
            // The inner block ends the probe before the engine is destroyed, because its
            // destructor unsubscribes through the engine reference.
            EngineProbe probe(*engine);
            const Core::ResolvedLink link{MediaAddressPolicy::ToFileAddress(environment.Clips.Mp4)};
            ASSERT_TRUE(engine->OpenAsync(link, std::nullopt, false, 0).Wait(10s));
            // The first engine is dropped while it may still be starting, the others while playing.
            if (i > 0) {
                ASSERT_TRUE(probe.WaitForState(Core::PlaybackEngineState::Playing));
            }
        }
        // No DisposeAsync came before, so the destructor has to end the playback itself. The
        // shared instance must stay usable, since the next round builds another engine on it.
        engine.reset();  // releases on the engine's worker
    }
}

}  // namespace
}  // namespace Tavro::Playback::LibVlc::Tests

/*
 * Exercises the scripted playback engine that stands in for a real player. A Recorder subscribed
 * before the first call collects state and position events, and the tests compare these with the
 * engine's properties and its log of calls. Covered are the normal open and play path, a failing
 * open, tracks and chapters, and what Stop and disposal leave behind.
 */
#include "core/testing/FakePlaybackEngine.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace Tavro::Core::Testing {
namespace {

using namespace std::chrono_literals;

// The handlers capture this, so a Recorder must stay at its address while the engine can raise
// events. Declare it after the engine and do not copy it.
struct Recorder {
    std::vector<PlaybackEngineState> states;
    std::vector<std::chrono::milliseconds> positions;
    EventToken stateToken;
    EventToken positionToken;

    explicit Recorder(IPlaybackEngine& engine) {
        stateToken = engine.StateChanged().Subscribe(
            [this](IPlaybackEngine&, const PlaybackStateChange& change) { states.push_back(change.State); });
        positionToken = engine.PositionChanged().Subscribe(
            [this](IPlaybackEngine&, const PlaybackPositionChange& change) { positions.push_back(change.Position); });
    }
};

TEST(FakePlaybackEngineTests, OpenPlaysFromTheStartPositionAndRecordsTheRequest) {
    FakePlaybackEngine engine;
    Recorder recorder(engine);
    engine.OpenAsync(ResolvedLink{"http://127.0.0.1/a.mp4"}, 5s, true, 3000).Wait();
    engine.Pause();
    engine.SeekTo(7s);
    engine.Play();

    EXPECT_EQ(recorder.states, (std::vector<PlaybackEngineState>{PlaybackEngineState::Opening,
                                                                  PlaybackEngineState::Playing,
                                                                  PlaybackEngineState::Paused,
                                                                  PlaybackEngineState::Playing}));
    // Only the seek raises a position event; the 5 second start position is not reported here but
    // is kept in the open request.
    EXPECT_EQ(recorder.positions, (std::vector<std::chrono::milliseconds>{7s}));
    ASSERT_EQ(engine.OpenRequests().size(), 1u);
    EXPECT_EQ(engine.OpenRequests()[0],
              (FakePlaybackEngine::OpenRequest{ResolvedLink{"http://127.0.0.1/a.mp4"}, 5s, true, 3000}));
    // The seek is logged in milliseconds, so 7s appears as "SeekTo:7000".
    EXPECT_EQ(engine.Calls(), (std::vector<std::string>{"Open", "Pause", "SeekTo:7000", "Play"}));
}

TEST(FakePlaybackEngineTests, ScriptedOpenFailureEndsInErrorAndFaultsTheTask) {
    FakePlaybackEngine engine;
    Recorder recorder(engine);
    engine.SetOpenFailure(std::make_exception_ptr(HttpRequestException("refused", 403)));
    // The call itself returns a task; the scripted exception surfaces when the task is waited on,
    // and the engine is left in Error.
    auto task = engine.OpenAsync(ResolvedLink{"http://127.0.0.1/a.mp4"}, std::nullopt, false, 0);
    EXPECT_THROW(task.Wait(), HttpRequestException);
    EXPECT_EQ(engine.State(), PlaybackEngineState::Error);
    // Play does not lead out of Error.
    engine.Play();
    EXPECT_EQ(engine.State(), PlaybackEngineState::Error);
}

TEST(FakePlaybackEngineTests, TracksSelectionAndChapters) {
    FakePlaybackEngine engine;
    engine.SetTracks({{-1, "Disable"}, {1, "English"}, {2, "Czech"}}, {{-1, "Off"}, {3, "English"}});
    EXPECT_EQ(engine.AudioTracks().size(), 2u);  // never the off entry
    // With nothing selected yet, the current track is 1, the first real entry, not the -1 entry.
    EXPECT_EQ(engine.CurrentAudioTrack(), 1);
    EXPECT_TRUE(engine.SelectAudioTrack(2));
    // An unknown id is refused and leaves the earlier choice, track 2, in place.
    EXPECT_FALSE(engine.SelectAudioTrack(9));
    EXPECT_EQ(engine.CurrentAudioTrack(), 2);
    EXPECT_TRUE(engine.SelectSubtitleTrack(3));
    // For subtitles -1 is a valid choice that switches them off, whereas the audio list leaves
    // that entry out.
    EXPECT_TRUE(engine.SelectSubtitleTrack(-1));
    EXPECT_EQ(engine.CurrentSubtitleTrack(), -1);

    EXPECT_EQ(engine.CurrentChapter(), -1);
    engine.SetChapters({{"One", 0, 0s}, {"Two", 1, 60s}});
    engine.SetChapter(1);
    // There are only chapters 0 and 1, so 5 is ignored: the chapter stays 1 and the position stays
    // at its start, 60s.
    engine.SetChapter(5);
    EXPECT_EQ(engine.CurrentChapter(), 1);
    EXPECT_EQ(engine.Position(), 60s);
}

TEST(FakePlaybackEngineTests, StopResetsDelaysAndDisposeSilencesEvents) {
    FakePlaybackEngine engine;
    Recorder recorder(engine);
    engine.OpenAsync(ResolvedLink{"file:///tmp/a.mp4"}, std::nullopt, false, 0).Wait();
    engine.SetAudioDelay(150ms);
    engine.SetSubtitleDelay(-50ms);
    engine.SetRate(1.25f);
    EXPECT_EQ(engine.AudioDelay(), 150ms);
    EXPECT_EQ(engine.SubtitleDelay(), -50ms);
    EXPECT_TRUE(engine.GetStatistics(std::chrono::system_clock::now()).has_value());
    engine.Stop();
    EXPECT_EQ(engine.AudioDelay(), 0ms);
    EXPECT_EQ(engine.SubtitleDelay(), 0ms);
    // The rate survives Stop, unlike the two delays, which go back to zero, and the statistics,
    // which are gone.
    EXPECT_EQ(engine.Rate(), 1.25f);
    EXPECT_FALSE(engine.GetStatistics(std::chrono::system_clock::now()).has_value());

    // Taken after Stop so that states raised by Stop itself are already counted and only events
    // after disposal could change the number.
    const auto seen = recorder.states.size();
    engine.DisposeAsync().Wait();
    engine.RaiseState(PlaybackEngineState::Playing);
    engine.RaisePosition(1s);
    EXPECT_EQ(recorder.states.size(), seen);
    EXPECT_TRUE(recorder.positions.empty());
    // A disposed engine cannot be opened again.
    EXPECT_THROW(engine.OpenAsync(ResolvedLink{"file:///tmp/a.mp4"}, std::nullopt, false, 0).Wait(),
                 InvalidOperationException);
}

}  // namespace
}  // namespace Tavro::Core::Testing

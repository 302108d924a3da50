/*
 * Checks that a media session keeps its own state, mirrors it to the platform's session service
 * and passes transport requests to its callback until it is released. The harness supplies a
 * recording service, and the tests compare the session's getters with what that service noted. A
 * harness must therefore exist, with its service configured, before the session is constructed.
 * Further cases cover a service that fails and a platform that has none.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/media/MediaSessionCompat.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/testing/RecordingMediaSessions.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// Turns each callback into a string in arrival order, so one vector comparison checks both which
// requests came and their sequence.
struct Recorder : MediaSessionCompat::Callback {
    std::vector<std::string> Heard;
    void OnPlay() override { Heard.push_back("play"); }
    void OnPause() override { Heard.push_back("pause"); }
    void OnStop() override { Heard.push_back("stop"); }
    void OnSeekTo(std::int64_t position) override { Heard.push_back("seek " + std::to_string(position)); }
    void OnFastForward() override { Heard.push_back("forward"); }
    void OnRewind() override { Heard.push_back("rewind"); }
};

// The action mask and the speed of 1.0 are the same in each state built here; tests vary only the
// state and the position.
PlaybackStateCompat State(int state, std::int64_t position = 0) {
    return PlaybackStateCompat::Builder().SetActions(0x34F).SetState(state, position, 1.0f).Build();
}

class MediaSessionTest : public ::testing::Test {
protected:
    PlatformHarness harness;
    Context context;
};

TEST_F(MediaSessionTest, KeepsItsStateAndShowsItThroughTheService) {
    MediaSessionCompat session(&context, "TavroVideo");
    // Last() has to follow the constructor, as it returns the record of the newest session. The
    // record is kept in a local and read again after the release.
    auto record = harness.MediaSessions().Last();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Tag, "TavroVideo");
    session.SetActive(true);
    session.SetPlaybackState(State(PlaybackStateCompat::StatePlaying, 1500));
    const auto metadata = MediaMetadataCompat::Builder()
                              .PutString(MediaMetadataCompat::MetadataKeyTitle, "Film")
                              .PutLong(MediaMetadataCompat::MetadataKeyDuration, 5400000)
                              .Build();
    session.SetMetadata(metadata);
    EXPECT_TRUE(session.IsActive());
    ASSERT_TRUE(session.GetPlaybackState());
    EXPECT_EQ(session.GetPlaybackState()->GetPosition(), 1500);
    EXPECT_EQ(session.GetMetadata()->GetString(MediaMetadataCompat::MetadataKeyTitle), "Film");
    EXPECT_EQ(session.GetMetadata()->GetLong(MediaMetadataCompat::MetadataKeyDuration), 5400000);
    // An absent key reads as 0, so only ContainsKey on the next line can tell it from a stored 0.
    EXPECT_EQ(session.GetMetadata()->GetLong(MediaMetadataCompat::MetadataKeyArtUri), 0);
    EXPECT_FALSE(session.GetMetadata()->ContainsKey(MediaMetadataCompat::MetadataKeyArtUri));
    EXPECT_EQ(record->ActiveChanges, std::vector<bool>{true});
    ASSERT_EQ(record->States.size(), 1u);
    EXPECT_EQ(record->States[0].GetState(), PlaybackStateCompat::StatePlaying);
    EXPECT_EQ(record->Metadata, std::vector<MediaMetadataCompat>{metadata});

    session.Release();
    // Releasing twice is allowed, and the service hears of it once: ReleaseCount stays 1.
    session.Release();
    EXPECT_TRUE(session.IsReleased());
    EXPECT_FALSE(session.IsActive());
    EXPECT_EQ(record->ReleaseCount, 1);
    // After the release nothing reaches the service.
    session.SetPlaybackState(State(PlaybackStateCompat::StatePaused));
    session.SetActive(true);
    // Both sizes are still those from before the release, and the late calls return without
    // throwing.
    EXPECT_EQ(record->States.size(), 1u);
    EXPECT_EQ(record->ActiveChanges.size(), 1u);
}

TEST_F(MediaSessionTest, TransportRequestsReachTheCallbackUntilTheRelease) {
    MediaSessionCompat session(&context, "TavroVideo");
    session.DispatchPlay();  // no callback yet: nothing happens
    auto recorder = std::make_shared<Recorder>();
    // The earlier play was dropped rather than queued; otherwise Heard would begin with two "play"
    // entries.
    session.SetCallback(recorder);
    session.DispatchPlay();
    session.DispatchPause();
    session.DispatchStop();
    session.DispatchSeekTo(42000);
    session.DispatchFastForward();
    session.DispatchRewind();
    // The toggle follows the state.
    session.DispatchPlayPause();
    // With no state set yet, the toggle above meant play. The dispatches only notify the callback,
    // so the state has to be set here before the next toggle means pause.
    session.SetPlaybackState(State(PlaybackStateCompat::StatePlaying));
    session.DispatchPlayPause();
    EXPECT_EQ(recorder->Heard, (std::vector<std::string>{"play", "pause", "stop", "seek 42000", "forward", "rewind",
                                                         "play", "pause"}));
    session.Release();
    session.DispatchPlay();
    // Eight is the six direct requests plus the two toggles; the play after the release adds
    // nothing.
    EXPECT_EQ(recorder->Heard.size(), 8u);
}

TEST_F(MediaSessionTest, AFailingServiceFailsTheCallAndAMissingContextIsNamed) {
    // Must be set before the session is made. The constructor still succeeds, and the failure
    // surfaces in the calls that follow.
    harness.MediaSessions().FailNewSessions = true;
    MediaSessionCompat session(&context, "TavroVideo");
    EXPECT_THROW(session.SetActive(true), std::runtime_error);
    EXPECT_THROW(session.SetPlaybackState(State(PlaybackStateCompat::StatePlaying)), std::runtime_error);
    EXPECT_THROW(session.Release(), std::runtime_error);
    // The session counts as released even though Release threw.
    EXPECT_TRUE(session.IsReleased());
    EXPECT_THROW(MediaSessionCompat(nullptr, "TavroVideo"), Core::ArgumentNullException);
}

TEST(MediaSessionWithoutServiceTest, KeepsItsStateAlone) {
    PlatformHarness harness;
    // Removed before the session is constructed, so the session never meets a service.
    harness.GetPlatform().SetMediaSessionService(nullptr);
    Context context;
    MediaSessionCompat session(&context, "TavroVideo");
    session.SetActive(true);
    session.SetPlaybackState(State(PlaybackStateCompat::StateBuffering));
    EXPECT_EQ(session.GetPlaybackState()->GetState(), PlaybackStateCompat::StateBuffering);
    // The harness's recording service still exists but was not asked for a session.
    EXPECT_TRUE(harness.MediaSessions().Sessions().empty());
}

}  // namespace
}  // namespace Tavro::Platform::Tests

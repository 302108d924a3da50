/*
 * Checks what MediaSessionController writes into a platform media session and where requests from
 * that session end up. Outgoing tests push a state or metadata and read the record kept by the
 * harness. Incoming tests dispatch transport calls on the session and compare the call list of the
 * fake engine, or of a fake cast client. The controller has to exist before a record or session is
 * read, because its constructor creates the session and writes the first state.
 */
#include <gtest/gtest.h>

#include "app/tvhome/MediaSessionCallback.h"
#include "app/tvhome/MediaSessionController.h"
#include "app/tests/player/CastTestDoubles.h"
#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "core/testing/FakePlaybackEngine.h"
#include "platform/app/Context.h"
#include "platform/media/MediaSessionCompat.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/testing/RecordingMediaSessions.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;
using Core::PlaybackEngineState;
using Platform::MediaMetadataCompat;
using Platform::PlaybackStateCompat;

// The fixture members outlive the controllers, which are locals of the tests. The controller is
// given a raw pointer to context, so that order matters.
class MediaSessionControllerTest : public ::testing::Test {
protected:
    Platform::Testing::PlatformHarness harness;
    Platform::Context context;
    std::shared_ptr<Core::Testing::FakePlaybackEngine> engine = std::make_shared<Core::Testing::FakePlaybackEngine>();
    std::shared_ptr<Core::MemoryLogSink> logs = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Debug);

    // Adding the sink before any test calls Make means messages are captured from the constructor
    // onwards.
    void SetUp() override { loggers->AddSink(logs); }

    // Reads the engine member at the moment of the call, so a test may replace engine first and
    // get a controller bound to the new one.
    std::unique_ptr<MediaSessionController> Make() {
        return std::make_unique<MediaSessionController>(&context, engine, loggers->CreateLogger("MediaSession"));
    }
    // Gives the record of the latest session, so call it after Make. Holding the shared pointer
    // keeps the record readable after the controller has dropped its session.
    std::shared_ptr<Platform::Testing::RecordingMediaSessions::Record> Record() { return harness.MediaSessions().Last(); }
};

TEST_F(MediaSessionControllerTest, StartsActiveBufferingAtZero) {
    auto controller = Make();
    auto record = Record();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Tag, "TavroVideo");
    EXPECT_EQ(std::string(MediaSessionController::MediaSessionTag).size(), 10u);
    EXPECT_EQ(record->ActiveChanges, std::vector<bool>{true});
    // Construction writes exactly one state. The whole state is compared below, so actions,
    // position and speed must all match.
    ASSERT_EQ(record->States.size(), 1u);
    EXPECT_EQ(record->States[0],
              PlaybackStateCompat::Builder().SetActions(0x34F).SetState(PlaybackStateCompat::StateBuffering, 0, 0.0f).Build());
    EXPECT_TRUE(controller->Session()->GetCallback());
}

TEST_F(MediaSessionControllerTest, EngineStatesMapToSessionStatesWithSpeedOnlyWhilePlaying) {
    // The engine state is a plain int so that the table can hold values meant to fall through to
    // the default, such as 7 and -1, which both give StateNone.
    struct Case {
        int engineState;
        int sessionState;
        float speed;
    };
    const std::vector<Case> cases = {
        {0, PlaybackStateCompat::StateNone, 0.0f},      {1, PlaybackStateCompat::StateBuffering, 0.0f},
        {2, PlaybackStateCompat::StatePlaying, 1.0f},   {3, PlaybackStateCompat::StatePaused, 0.0f},
        {4, PlaybackStateCompat::StateBuffering, 0.0f}, {5, PlaybackStateCompat::StateStopped, 0.0f},
        {6, PlaybackStateCompat::StateError, 0.0f},     {7, PlaybackStateCompat::StateNone, 0.0f},
        {-1, PlaybackStateCompat::StateNone, 0.0f},
    };
    // One controller serves all rows, so a row also shows that nothing sticks from the row before,
    // such as the 1.0 speed of Playing when Paused follows.
    auto controller = Make();
    for (const auto& c : cases) {
        // The position is passed on in milliseconds in every state, including none, stopped and
        // error.
        controller->UpdatePlaybackState(static_cast<PlaybackEngineState>(c.engineState), 61234ms);
        const auto& state = Record()->States.back();
        EXPECT_EQ(state.GetState(), c.sessionState) << c.engineState;
        EXPECT_FLOAT_EQ(state.GetPlaybackSpeed(), c.speed) << c.engineState;
        EXPECT_EQ(state.GetPosition(), 61234) << c.engineState;
        EXPECT_EQ(state.GetActions(), 0x34F);
    }
    // Positions below zero are raised to zero, so -5 ms is published as 0.
    for (auto position : {0ms, -5ms}) {
        controller->UpdatePlaybackState(PlaybackEngineState::Paused, position);
        EXPECT_EQ(Record()->States.back().GetPosition(), 0);
    }
}

TEST_F(MediaSessionControllerTest, MetadataWritesOnlyTheKeysItHas) {
    auto controller = Make();
    controller->UpdateMetadata(std::string("Film"), std::string("Season 1"), 5400123ms, std::string("https://img/poster.jpg"));
    // Takes a copy, so the later updates that append to the same list cannot disturb it.
    auto full = Record()->Metadata.back();
    // The title is stored under two keys, and so is the artwork address further down.
    EXPECT_EQ(full.GetString(MediaMetadataCompat::MetadataKeyTitle), "Film");
    EXPECT_EQ(full.GetString(MediaMetadataCompat::MetadataKeyDisplayTitle), "Film");
    EXPECT_EQ(full.GetString(MediaMetadataCompat::MetadataKeyDisplaySubtitle), "Season 1");
    EXPECT_EQ(full.GetLong(MediaMetadataCompat::MetadataKeyDuration), 5400123);
    EXPECT_EQ(full.GetString(MediaMetadataCompat::MetadataKeyDisplayIconUri), "https://img/poster.jpg");
    EXPECT_EQ(full.GetString(MediaMetadataCompat::MetadataKeyArtUri), "https://img/poster.jpg");

    // A missing title is still written, as an empty string under both title keys. An empty
    // subtitle, a zero duration and an empty artwork address leave their keys out altogether.
    controller->UpdateMetadata(std::nullopt, std::string(), 0ms, std::string());
    auto bare = Record()->Metadata.back();
    // The comparison depends on order: the display title key has to come first in the set.
    EXPECT_EQ(bare.KeySet(), (std::vector<std::string>{MediaMetadataCompat::MetadataKeyDisplayTitle,
                                                        MediaMetadataCompat::MetadataKeyTitle}));
    EXPECT_EQ(bare.GetString(MediaMetadataCompat::MetadataKeyTitle), "");
    // An absent duration behaves like the zero one above.
    controller->UpdateMetadata(std::string("Film"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(Record()->Metadata.back().ContainsKey(MediaMetadataCompat::MetadataKeyDuration));
}

TEST_F(MediaSessionControllerTest, ReleaseIsOnceAndLaterCallsDoNothing) {
    auto controller = Make();
    // Fetched before the release, since the controller returns no session afterwards.
    auto record = Record();
    controller->Release();
    controller->Release();
    EXPECT_EQ(record->ReleaseCount, 1);
    // The session is switched active once at construction and inactive once at release. The second
    // Release adds nothing.
    EXPECT_EQ(record->ActiveChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(controller->Session(), nullptr);
    // Counted after the release, so any state written by the updates below would show as growth.
    const auto states = record->States.size();
    controller->UpdatePlaybackState(PlaybackEngineState::Playing, 1s);
    controller->UpdateMetadata(std::string("x"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(record->States.size(), states);
    EXPECT_TRUE(record->Metadata.empty());
}

TEST_F(MediaSessionControllerTest, PlatformFailuresAreLoggedNotRaisedAndTheSessionIsStillForgotten) {
    auto controller = Make();
    auto record = Record();
    // Set after Make, so creating the session succeeds and only the three calls below meet the
    // failure.
    record->Failing = true;
    EXPECT_NO_THROW(controller->UpdatePlaybackState(PlaybackEngineState::Playing, 1s));
    EXPECT_NO_THROW(controller->UpdateMetadata(std::string("Film"), std::nullopt, std::nullopt, std::nullopt));
    EXPECT_NO_THROW(controller->Release());
    // The session is dropped even though releasing it failed, so the controller does not go on
    // using it.
    EXPECT_EQ(controller->Session(), nullptr);
    EXPECT_TRUE(logs->Contains("state could not be set"));
    EXPECT_TRUE(logs->Contains("metadata could not be set"));
    EXPECT_TRUE(logs->Contains("could not be released"));
}

TEST_F(MediaSessionControllerTest, MissingArgumentsAreNamed) {
    EXPECT_THROW(MediaSessionController(nullptr, engine), Core::ArgumentNullException);
    EXPECT_THROW(MediaSessionController(&context, nullptr), Core::ArgumentNullException);
    // Without a logger it still works.
    MediaSessionController quiet(&context, engine);
    quiet.UpdatePlaybackState(PlaybackEngineState::Playing, 1s);
}

TEST_F(MediaSessionControllerTest, TransportRequestsDriveTheEngine) {
    auto controller = Make();
    auto* session = controller->Session();
    session->DispatchPlay();
    session->DispatchPause();
    session->DispatchStop();
    session->DispatchSeekTo(42000);
    // Negative seek targets are raised to zero before they reach the engine, hence SeekTo:0.
    session->DispatchSeekTo(-5);
    EXPECT_EQ(engine->Calls(), (std::vector<std::string>{"Play", "Pause", "Stop", "SeekTo:42000", "SeekTo:0"}));
    EXPECT_TRUE(logs->Contains("seek to 42000"));
}

TEST_F(MediaSessionControllerTest, WhileTheScreenCastsTheRequestsGoToTheReceiverNotTheEngine) {
    auto controller = Make();
    auto client = std::make_shared<FakeRemoteMediaClient>();
    client->PositionMs = 30000;
    client->DurationMs = 35000;
    bool casting = true;
    // The lambda captures casting by reference, so its answer changes when the flag does. The
    // controller has to ask again for a later request instead of keeping the first client.
    controller->SetRemoteClientSource([&]() -> std::shared_ptr<Cast::RemoteMediaClient> {
        return casting ? client : nullptr;
    });
    auto* session = controller->Session();
    session->DispatchPlay();
    session->DispatchPause();
    session->DispatchSeekTo(42000);
    session->DispatchFastForward();  // 30 s + 10 s, stopped at the receiver's 35 s
    // The fake client's position stays at 30000 whatever seeks it receives, so the rewind gives
    // 30000 - 10000 = 20000 and not 35000 - 10000.
    session->DispatchRewind();
    session->DispatchStop();
    EXPECT_EQ(client->CallList(),
              (std::vector<std::string>{"Play", "Pause", "Seek:42000", "Seek:35000", "Seek:20000", "Stop"}));
    EXPECT_TRUE(engine->Calls().empty());
    // The casting over, the engine takes the requests again.
    casting = false;
    session->DispatchPlay();
    EXPECT_EQ(engine->Calls(), std::vector<std::string>{"Play"});
}

TEST_F(MediaSessionControllerTest, StepsStopAtTheEndsAndNoOrAZeroDurationDoesNotLimit) {
    struct Case {
        const char* name;
        std::chrono::milliseconds position;
        std::optional<std::chrono::milliseconds> duration;
        bool forward;
        std::string seek;
    };
    // A step is 10 s. Forward from 55 s would reach 65 s and is cut to a 60 s duration, but stays
    // 65 s when the duration is missing. Rewind from 4 s would give -6 s and is raised to 0.
    const std::vector<Case> cases = {
        {"forward in the middle", 30s, 60s, true, "SeekTo:40000"},
        {"forward near the end", 55s, 60s, true, "SeekTo:60000"},
        {"forward without a duration", 55s, std::nullopt, true, "SeekTo:65000"},
        {"forward with a zero duration", 5s, 0ms, true, "SeekTo:15000"},
        {"forward with a negative duration", 5s, -1ms, true, "SeekTo:15000"},
        {"rewind in the middle", 30s, 60s, false, "SeekTo:20000"},
        {"rewind near the start", 4s, 60s, false, "SeekTo:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each row keeps durations and calls from carrying over. It has to be
        // replaced before Make, which hands the current engine to the controller.
        engine = std::make_shared<Core::Testing::FakePlaybackEngine>();
        engine->SetDuration(c.duration);
        // This sets the starting position but is itself recorded as a call, which is why only the
        // last call is compared below.
        engine->SeekTo(c.position);
        auto controller = Make();
        if (c.forward) {
            controller->Session()->DispatchFastForward();
        } else {
            controller->Session()->DispatchRewind();
        }
        EXPECT_EQ(engine->Calls().back(), c.seek);
    }
}

}  // namespace
}  // namespace Tavro::App::Tests

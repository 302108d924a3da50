/*
 * Drives a player screen against a fake engine and checks what can be observed of it: the controls
 * and their hide timer, the views bound at creation, picture-in-picture, the hold on the screen
 * saver and the order of release at the end. A typical test starts a playing screen, acts on the
 * activity or the harness, lets queued work run through RunLoop or harness.Advance, and then reads
 * the views, the engine's call list or the harness's records. Time is moved by hand, so delays can
 * be checked to the millisecond. The aspect ratio rule is tested without a screen.
 */
#include <gtest/gtest.h>

#include "app/player/PlayerActivity.h"
#include "app/player/PlayerLayout.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "app/tvhome/MediaSessionController.h"
#include "core/Errors.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/LayoutInflater.h"
#include "platform/content/PackageManager.h"
#include "platform/media/MediaSessionCompat.h"
#include "platform/os/Build.h"
#include "platform/testing/FakeScreenSaverInhibitor.h"
#include "platform/testing/RecordingMediaSessions.h"
#include "platform/widget/Button.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/VideoSurfaceView.h"

namespace Tavro::App::Tests {
namespace {

using Core::PlaybackEngineState;
using Platform::View;

class PlayerScreenTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        source->AddFile({"file-1", "Film.2020.1080p.mkv", 0, "https://cdn.example/film.mkv", std::nullopt});
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed start
    // therefore comes back as null, and the caller has to assert on the result before it uses the
    // player.
    std::shared_ptr<PlayerActivity> StartPlaying(PlayerStartKind kind = PlayerStartKind::SecondaryScreen) {
        auto player = StartStream("file-1", "Film.2020.1080p.mkv", kind);
        EXPECT_TRUE(player);
        EXPECT_TRUE(FakeEngine()) << "no engine was looked up";
        if (player && FakeEngine()) {
            EXPECT_EQ(FakeEngine()->State(), PlaybackEngineState::Playing);
        }
        return player;
    }

    // True needs both panels visible, so false says only that at least one is not. A test that
    // cares which panel went has to read the two visibilities itself.
    static bool ControlsShown(const PlayerActivity& player) {
        return player.UpperControls->GetVisibility() == View::Visible &&
               player.LowerControls->GetVisibility() == View::Visible;
    }
};

TEST_F(PlayerScreenTest, TheCloseButtonDependsOnTheStartKind) {
    const std::vector<std::pair<PlayerStartKind, int>> cases = {
        {PlayerStartKind::MainScreen, View::Gone},
        {PlayerStartKind::SecondaryScreen, View::Visible},
        {PlayerStartKind::None, View::Visible},
    };
    for (const auto& [kind, visibility] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto player = StartStream("file-1", "Film.2020.1080p.mkv", kind);
        ASSERT_TRUE(player && player->CloseButton);
        EXPECT_EQ(player->CloseButton->GetVisibility(), visibility);
        EXPECT_EQ(player->CloseButton->GetText(), "Close");
        // The destroyed flag is read after RunLoop, so the close has been carried through before
        // the next case starts another screen in the same harness.
        player->CloseButton->PerformClick();
        RunLoop();
        EXPECT_TRUE(player->IsDestroyed());
    }
}

TEST_F(PlayerScreenTest, ControlsHide3500MillisecondsAfterCreationUnlessAControlHasTheFocus) {
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    EXPECT_TRUE(ControlsShown(*player));
    // The two advances add up to exactly 3500 ms, which pins the limit from both sides: still
    // shown at 3499, hidden at 3500.
    harness.Advance(3499ms);
    EXPECT_TRUE(ControlsShown(*player));
    harness.Advance(1ms);
    EXPECT_EQ(player->UpperControls->GetVisibility(), View::Invisible);
    EXPECT_EQ(player->LowerControls->GetVisibility(), View::Invisible);
    EXPECT_EQ(player->ThumbnailPanel->GetVisibility(), View::Invisible);

    // A focused control keeps them up without a timer; losing the focus starts it again.
    player->KeepControlsVisible(true);
    // Ten seconds is far beyond the 3500 ms limit, so controls that are still up show that no hide
    // is pending while a button has the focus.
    ASSERT_TRUE(player->PlayPauseButton->RequestFocus());
    harness.Advance(10s);
    EXPECT_TRUE(ControlsShown(*player));
    // Moving the focus to the video view grants a full new 3500 ms from this moment, whatever time
    // went by before it.
    ASSERT_TRUE(player->VideoView->RequestFocus());
    harness.Advance(3499ms);
    EXPECT_TRUE(ControlsShown(*player));
    harness.Advance(1ms);
    EXPECT_FALSE(ControlsShown(*player));
}

TEST_F(PlayerScreenTest, CreationBindsTheViewsAndTheMediaSession) {
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    ASSERT_EQ(player->VideoContainer->GetChildAt(0), player->VideoView);
    // The engine plays at once: the playing glyph.
    EXPECT_EQ(player->PlayPauseButton->GetText(), Resources::UiTexts::PlayerPlayingGlyph());
    EXPECT_EQ(player->PositionText->GetText(), Resources::UiTexts::PlayerPositionPlaceholder());
    EXPECT_EQ(player->NextPlayButton->GetText(), "Play");
    EXPECT_EQ(player->SeekBar->GetKeyProgressIncrement(), 10);
    EXPECT_EQ(player->StatusText->GetText(), "Opening…");
    // Only the libVLC engine draws into the video view.
    EXPECT_FALSE(player->VideoView->IsAttached());
    auto session = harness.MediaSessions().Last();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->Tag, MediaSessionController::MediaSessionTag);
    ASSERT_FALSE(session->States.empty());
    // Reads the first state the session was given, not the latest: the engine is already playing
    // here, and the session must still have begun as buffering.
    EXPECT_EQ(session->States.front().GetState(), Platform::PlaybackStateCompat::StateBuffering);
}

TEST_F(PlayerScreenTest, EveryScreenLooksUpAnEngineOfItsOwn) {
    ASSERT_TRUE(StartPlaying());
    // The second screen opens the same stream while the first has not been closed, so an engine
    // shared by stream key would show up as one entry or as two equal pointers.
    harness.StartActivity(StreamIntent("file-1", "Film.2020.1080p.mkv"));
    RunLoop();
    ASSERT_EQ(engines.size(), 2u);
    EXPECT_NE(engines[0], engines[1]);
}

TEST_F(PlayerScreenTest, TheHomeButtonOpensTheCatalogueAndRulesOutPictureInPicture) {
    harness.EnablePictureInPicture();
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Record);
    player->HomeButton->PerformClick();
    RunLoop();
    ASSERT_FALSE(StartedComponents().empty());
    EXPECT_EQ(StartedComponents().back(), "MainBrowseActivity");
    EXPECT_TRUE(player->LeavingHome);
    EXPECT_FALSE(player->IsFinishing());
    // The same hint makes a playing screen enter picture-in-picture in the next test. Here it must
    // not, although the feature is on and the screen has not finished, because the home button has
    // set LeavingHome.
    harness.SendUserLeaveHint();
    EXPECT_FALSE(player->IsInPictureInPictureMode());
}

TEST_F(PlayerScreenTest, LeavingWhilePlayingEntersPictureInPictureAndPauseKeepsPlaying) {
    harness.EnablePictureInPicture();
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    player->SetKeepScreenOn(true);
    harness.SendUserLeaveHint();
    ASSERT_TRUE(player->IsInPictureInPictureMode());
    ASSERT_TRUE(player->GetPictureInPictureParams().has_value());
    // 16:9 is also what PictureInPictureAspectFor gives when the video size is not known.
    EXPECT_EQ(player->GetPictureInPictureParams()->GetAspectRatio(), Platform::Rational(16, 9));
    // In picture-in-picture the video goes on: no pause, the screen stays on, the controls are gone.
    const auto calls = FakeEngine()->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Pause"), 0);
    EXPECT_TRUE(harness.ScreenSaver().IsInhibited());
    EXPECT_EQ(player->UpperControls->GetVisibility(), View::Gone);
    EXPECT_EQ(player->LowerControls->GetVisibility(), View::Gone);
    EXPECT_EQ(player->StatusLine->GetVisibility(), View::Invisible);
    // The hide timer sets the panels to Invisible, here they are Gone. A hide left over from full
    // screen would fire within these ten seconds and change the value.
    harness.Advance(10s);
    EXPECT_EQ(player->LowerControls->GetVisibility(), View::Gone);
    // Back to full screen: the controls show and hide again.
    harness.LeavePictureInPicture();
    EXPECT_TRUE(ControlsShown(*player));
    harness.Advance(3500ms);
    EXPECT_FALSE(ControlsShown(*player));
}

TEST_F(PlayerScreenTest, PauseInFullScreenPausesAndLetsTheScreenSleep) {
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    player->SetKeepScreenOn(true);
    ASSERT_TRUE(harness.ScreenSaver().IsInhibited());
    harness.SendUserLeaveHint();  // no picture-in-picture on this device
    EXPECT_FALSE(player->IsInPictureInPictureMode());
    const auto calls = FakeEngine()->Calls();
    // An exact count, so a second pause on the way out would fail as well. EnablePictureInPicture
    // was not called, which is why leaving pauses here.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Pause"), 1);
    EXPECT_FALSE(harness.ScreenSaver().IsInhibited());
    EXPECT_EQ(harness.ScreenSaver().Calls(), (std::vector<std::string>{"Inhibit", "Release"}));
}

TEST_F(PlayerScreenTest, PictureInPictureNeedsPlayingLevel26AndTheFeature) {
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    struct Case {
        PlaybackEngineState state;
        int level;
        bool feature;
    };
    std::vector<Case> cases;
    // Five states, three levels and two feature values make 30 cases, of which two may enter:
    // Playing with the feature at level 26 and at level 33. Level 25 lies just below the limit.
    for (auto state : {PlaybackEngineState::Opening, PlaybackEngineState::Buffering, PlaybackEngineState::Playing,
                       PlaybackEngineState::Paused, PlaybackEngineState::Ended}) {
        for (int level : {25, 26, 33}) {
            for (bool feature : {false, true}) cases.push_back({state, level, feature});
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state) << ", level " << c.level
                                        << ", feature " << c.feature);
        // Each case sets the level, the feature and the engine state anew, so no case depends on
        // what the one before left behind.
        Platform::Build::SetSdkIntForTesting(c.level);
        Platform::PackageManager::Instance().SetFeature(Platform::PackageManager::FeaturePictureInPicture, c.feature);
        FakeEngine()->RaiseState(c.state);
        player->EnterPictureInPicture();
        RunLoop();
        const bool expected = c.state == PlaybackEngineState::Playing && c.level >= 26 && c.feature;
        EXPECT_EQ(player->IsInPictureInPictureMode(), expected);
        // One screen goes through all the cases, so it is brought back to full screen each time.
        // Otherwise the case after a successful one would find it still in picture-in-picture.
        player->LeavePictureInPictureMode();
        RunLoop();
    }
}

TEST(PlayerPictureInPictureAspect, TheVideosRatioWithinBoundsElseSixteenToNine) {
    auto video = [](int width, int height) {
        Core::MediaDetails details;
        details.Video = Core::VideoTrackDetails{std::nullopt, width, height, std::nullopt};
        return std::optional<Core::MediaDetails>(details);
    };
    const Platform::Rational wide(16, 9);
    // The limits 2.39:1 and 1:2.39 are themselves allowed. A ratio beyond them is not trimmed to
    // the limit but replaced: 2400 by 1000 is 2.40 and gives 16:9, as does 1000 by 3000. A size of
    // 0 by 0 has no ratio and gives 16:9 too.
    const std::vector<std::tuple<const char*, std::optional<Core::MediaDetails>, Platform::Rational>> cases = {
        {"no details", std::nullopt, wide},
        {"no video", Core::MediaDetails{}, wide},
        {"size unknown", video(0, 0), wide},
        {"2.40:1", video(2400, 1000), wide},
        {"1:3", video(1000, 3000), wide},
        {"2.39:1", video(2390, 1000), Platform::Rational(2390, 1000)},
        {"1:2.39", video(1000, 2390), Platform::Rational(1000, 2390)},
        {"full HD", video(1920, 1080), Platform::Rational(1920, 1080)},
    };
    for (const auto& [name, details, expected] : cases) {
        EXPECT_EQ(PlayerActivity::PictureInPictureAspectFor(details), expected) << name;
    }
}

// Records the disposal in the same journal as the other fakes.
class JournalEngine : public Core::Testing::FakePlaybackEngine {
public:
    explicit JournalEngine(std::function<void(const std::string&)> journal) : m_journal(std::move(journal)) {}
    // The line is written before the base class disposes, so the journal shows when disposal began
    // in relation to the other releases.
    Core::Task<> DisposeAsync() override {
        m_journal("engine disposed");
        return FakePlaybackEngine::DisposeAsync();
    }

private:
    std::function<void(const std::string&)> m_journal;
};

TEST_F(PlayerScreenTest, DestructionReleasesInItsOrder) {
    auto journal = std::make_shared<std::vector<std::string>>();
    auto write = [journal](const std::string& line) { journal->push_back(line); };
    // Has to be set before the screen starts, since the start looks up the engine.
    makeEngine = [write] { return std::make_shared<JournalEngine>(write); };
    harness.ScreenSaver().Journal = write;
    harness.MediaSessions().Journal = write;
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    // Without a hold on the screen there would be no screen saver release for the journal to show.
    player->SetKeepScreenOn(true);
    // Drops whatever the start and the hold wrote, so the later comparison sees the lines of the
    // destruction alone.
    journal->clear();
    // Stands in for a start still in progress. The tokens are copied out before Finish, so they
    // can be asked afterwards even if the activity has dropped its sources.
    player->StartCancellation.emplace();
    const auto startToken = player->StartCancellation->Token();
    player->RememberedPassword = "secret";
    ASSERT_TRUE(player->SaveLoopCancellation && player->StatsLoopCancellation);
    const auto saveToken = player->SaveLoopCancellation->Token();

    player->Finish();
    RunLoop();
    ASSERT_TRUE(player->IsDestroyed());
    // Compares the whole list, so a missing, repeated or swapped release fails. The engine goes
    // last.
    EXPECT_EQ(*journal, (std::vector<std::string>{"screen saver released", "media session released", "engine disposed"}));
    EXPECT_TRUE(startToken.IsCancellationRequested());
    EXPECT_TRUE(saveToken.IsCancellationRequested());
    EXPECT_FALSE(player->RememberedPassword);
    EXPECT_EQ(PlayerActivity::ActiveStreamKey(), std::nullopt);
    EXPECT_FALSE(player->MediaSession);
    EXPECT_TRUE(FakeEngine()->IsDisposed());
    // The pending hide went with the screen.
    harness.Advance(5s);
    // Visible is the value from before the destruction. A hide that outlived the screen would have
    // been due after 3500 ms, within the five seconds, and made the panel Invisible.
    EXPECT_EQ(player->UpperControls->GetVisibility(), View::Visible);
}

TEST_F(PlayerScreenTest, OnlyTheDiagnosticsAnswerTakesThePendingReport) {
    auto player = StartPlaying();
    ASSERT_TRUE(player);
    player->PendingDiagnostics = "report";
    // A successful result under a foreign request code must leave the report alone, while a
    // cancelled one under the right code takes it. The request code decides, not the outcome.
    player->OnActivityResult(1234, Platform::Activity::ResultOk, nullptr);
    EXPECT_EQ(player->PendingDiagnostics, "report");
    player->OnActivityResult(PlayerActivity::DiagnosticsRequestCode, Platform::Activity::ResultCanceled, nullptr);
    EXPECT_EQ(player->PendingDiagnostics, std::nullopt);
}

TEST_F(PlayerScreenTest, WithoutAVideoContainerTheScreenIsNotCreated) {
    // A bare FrameLayout with no children, so the screen finds no video container in it.
    Platform::LayoutInflater::Register("player-without-video", [](Platform::Context& context) {
        return std::make_shared<Platform::FrameLayout>(&context);
    });
    PlayerActivity::SetLayoutName("player-without-video");
    std::exception_ptr failure;
    // The failure during creation reaches the test through this handler and not as an exception
    // from StartStream. The first error is kept, so a later one cannot hide the cause.
    harness.GetPlatform().SetUncaughtExceptionHandler([&](std::exception_ptr error) {
        if (!failure) failure = error;
    });
    StartStream("file-1", "Film.2020.1080p.mkv");
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), Core::InvalidOperationException);
    // Creation has to fail before it looks up an engine or opens a media session, so nothing is
    // left over to release.
    EXPECT_TRUE(engines.empty());
    EXPECT_TRUE(harness.MediaSessions().Sessions().empty());
    // The handler refers to the local variable failure, so it is replaced before that variable
    // goes out of scope.
    harness.GetPlatform().SetUncaughtExceptionHandler(std::function<void(std::exception_ptr)>());
}

}  // namespace
}  // namespace Tavro::App::Tests

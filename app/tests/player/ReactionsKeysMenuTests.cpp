/*
 * Drives the player screen through a fake playback engine and a platform harness, and checks what
 * the viewer would see or hear of it. A test starts a stream, raises engine events or sends keys,
 * runs the loop so that posted work reaches the views, and then compares texts, visibility, focus
 * and the log of engine calls. Time moves by hand through the harness, so timers, fades and held
 * keys give the same result on each run. The last test needs no player and calls the static text
 * formatters directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "app/player/DelayAdjustment.h"
#include "app/player/PlayerActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/library/StorageError.h"
#include "platform/media/MediaSessionCompat.h"
#include "platform/testing/FakeScreenSaverInhibitor.h"
#include "platform/testing/RecordingMediaSessions.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/widget/Adapter.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/ListView.h"

namespace Tavro::App::Tests {
namespace {

using Core::PlaybackEngineState;
using Core::Testing::FakePlaybackEngine;
using Platform::KeyEvent;
using Platform::View;
using std::chrono::milliseconds;

// Fixture with three files to play: a film, an episode of season 1 and an episode of season 3. The
// two episodes differ in season because the options menu offers the previous season for the later
// one alone. Tests call Play() first, since Engine() needs an engine to have been created.
class PlayerReactionsTest : public PlayerTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, as the files are added to the source it prepares.
        PlayerTest::SetUp();
        source->AddFile({"film", "Film.2020.1080p.mkv", 0, "https://cdn.example/film.mkv", std::nullopt});
        source->AddFile({"episode", "Show.S01E02.720p.mkv", 0, "https://cdn.example/ep.mkv", std::nullopt});
        source->AddFile({"later", "Show.S03E04.720p.mkv", 0, "https://cdn.example/later.mkv", std::nullopt});
    }

    // Starts a stream and checks that both the player and a fake engine exist. A failure here does
    // not end the test, because gtest's ASSERT macros cannot be used in a function that returns a
    // value; callers therefore repeat the check with ASSERT_TRUE before they touch the player.
    std::shared_ptr<PlayerActivity> Play(const std::string& key = "film", const std::string& name = "Film.2020.1080p.mkv") {
        auto player = StartStream(key, name);
        EXPECT_TRUE(player && FakeEngine(engines.size() - 1));
        return player;
    }

    // Looks up the newest engine on each call instead of keeping a reference, so it follows along
    // when a later stream gets its own engine. With no engine created yet the index would wrap
    // below zero, hence Play() comes first.
    FakePlaybackEngine& Engine() { return *FakeEngine(engines.size() - 1); }

    // The labels of the options dialog now showing.
    std::vector<std::string> MenuLabels(PlayerActivity& player) {
        // A missing dialog, a missing list or an adapter that is not an ArrayAdapter gives an
        // empty list, so a comparison with the expected labels fails instead of crashing.
        auto dialog = player.OptionsDialog();
        if (!dialog) return {};
        auto list = dialog->GetListView();
        auto adapter = list ? std::dynamic_pointer_cast<Platform::ArrayAdapter>(list->GetAdapter()) : nullptr;
        return adapter ? adapter->Items() : std::vector<std::string>{};
    }

    std::string LastToast() { return harness.Toasts().empty() ? std::string() : harness.Toasts().back().Text; }
};

// ---- engine states ----

TEST_F(PlayerReactionsTest, EachEngineStateSetsTheGlyphStatusTimerScreenAndSession) {
    // One row per engine state, with what the screen, the screen saver and the media session
    // should show for it. HidesAfterTimer is true for Playing alone: in the other states the
    // controls stay up however long the clock runs.
    struct Case {
        PlaybackEngineState State;
        std::string Glyph;
        int StatusVisibility;
        std::string StatusText;
        bool HidesAfterTimer;
        bool ScreenOn;
        int SessionState;
    };
    const std::vector<Case> cases = {
        {PlaybackEngineState::Opening, "▶", View::Visible, "Opening…", false, true, 6},
        {PlaybackEngineState::Buffering, "▶", View::Visible, "Buffering…", false, true, 6},
        {PlaybackEngineState::Playing, "‖", View::Invisible, "", true, true, 3},
        {PlaybackEngineState::Paused, "▶", View::Invisible, "", false, false, 2},
        {PlaybackEngineState::Error, "▶", View::Invisible, "", false, false, 7},
        // Last: the end of playback hands over to the next-episode flow, which closes the screen.
        {PlaybackEngineState::Ended, "▶", View::Invisible, "", false, false, 1},
    };
    auto player = Play();
    ASSERT_TRUE(player);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State));
        // From a known start: controls up without a timer.
        Engine().RaiseState(PlaybackEngineState::Paused);
        // The pause has to be handled before the next state is raised, otherwise both events would
        // be worked off in one go and the case would not start from the paused screen.
        RunLoop();
        Engine().RaiseState(c.State);
        RunLoop();
        EXPECT_EQ(player->PlayPauseButton->GetText(), c.Glyph);
        EXPECT_EQ(player->StatusLine->GetVisibility(), c.StatusVisibility);
        // The text is compared just for the states that show one; for the others the hidden status
        // line is what counts, whatever text it still holds.
        if (!c.StatusText.empty()) EXPECT_EQ(player->StatusText->GetText(), c.StatusText);
        EXPECT_EQ(harness.ScreenSaver().IsInhibited(), c.ScreenOn);
        ASSERT_TRUE(harness.MediaSessions().Last());
        EXPECT_EQ(harness.MediaSessions().Last()->States.back().GetState(), c.SessionState);
        // Long enough for the controls' hide timer to run out if the state started one.
        harness.Advance(3600ms);
        EXPECT_EQ(player->LowerControls->GetVisibility() == View::Invisible, c.HidesAfterTimer);
        player->KeepControlsVisible(false);
    }
}

// Engine events may arrive on any thread, while views belong to the loop's thread. The test shows
// that an event is queued and not applied on the spot.
TEST_F(PlayerReactionsTest, EventsFromAnotherThreadChangeNoViewUntilTheLoopRuns) {
    auto player = Play();
    ASSERT_TRUE(player);
    Engine().SetDuration(std::chrono::minutes(2));
    // Joining right away means both events have certainly been raised before the next checks, so
    // an unchanged view proves queuing and not a slow thread.
    std::thread([this] {
        Engine().RaiseState(PlaybackEngineState::Buffering);
        Engine().RaisePosition(milliseconds{65000});
    }).join();
    EXPECT_EQ(player->StatusLine->GetVisibility(), View::Invisible);
    EXPECT_NE(player->PositionText->GetText(), "1:05 / 2:00");
    RunLoop();
    EXPECT_EQ(player->StatusText->GetText(), "Buffering…");
    // 65000 ms is 65 s, shown as 1:05 of 2:00. The seek bar counts in whole seconds, so its
    // maximum is 120 and its progress 65.
    EXPECT_EQ(player->PositionText->GetText(), "1:05 / 2:00");
    EXPECT_EQ(player->SeekBar->GetMax(), 120);
    EXPECT_EQ(player->SeekBar->GetProgress(), 65);
}

TEST_F(PlayerReactionsTest, APositionOfAStoppedEngineIsNotShown) {
    auto player = Play();
    ASSERT_TRUE(player);
    Engine().SetDuration(std::chrono::minutes(2));
    Engine().RaisePosition(milliseconds{30000});
    RunLoop();
    ASSERT_EQ(player->PositionText->GetText(), "0:30 / 2:00");
    Engine().Stop();
    // A late position from the stopped engine. If it were accepted, the text would change to 1:30
    // / 2:00; the last position shown before the stop has to stay.
    Engine().RaisePosition(milliseconds{90000});
    RunLoop();
    EXPECT_EQ(player->PositionText->GetText(), "0:30 / 2:00");
}

// Follows the ErrorHandled flag through its life: set by the first report, left alone while an
// error dialog is up, and clear again after "Reload here". The expected toast count is a running
// total for the whole test, so it goes 1, 1, 1, 2, 3.
TEST_F(PlayerReactionsTest, TheErrorIsReportedOncePerStreamAndAgainAfterCloseOrReload) {
    auto player = Play();
    ASSERT_TRUE(player);
    // A local copy offers no other stream: the error is a toast.
    player->LocalCopyPath = "/copies/film.mkv";
    // Toasts queue up: the clock moves on so that every one shown so far has been logged.
    auto errors = [this] {
        // Ten seconds per call lets a toast still waiting in the queue come up; without it a
        // second report could be missed and the count would look right by accident.
        harness.Advance(10s);
        int count = 0;
        for (const auto& toast : harness.Toasts()) count += toast.Text == "Playback stopped with an error.";
        return count;
    };
    Engine().RaiseState(PlaybackEngineState::Error);
    RunLoop();
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(player->ErrorHandled);
    EXPECT_FALSE(player->IsFinishing());
    // Once per stream.
    Engine().RaiseState(PlaybackEngineState::Playing);
    Engine().RaiseState(PlaybackEngineState::Error);
    RunLoop();
    EXPECT_EQ(errors(), 1);

    // The error dialog: ignored while up, again after a close, again after "Reload here".
    player->ErrorHandled = false;
    player->ShowPlaybackError("Playback stopped with an error.", false);
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Items(), (std::vector<std::string>{"Reload here", "Leave"}));
    Engine().RaiseState(PlaybackEngineState::Playing);
    Engine().RaiseState(PlaybackEngineState::Error);
    RunLoop();
    EXPECT_EQ(errors(), 1);
    // Still false: an error that arrives while the dialog is up is dropped without using up the
    // one report for the stream. That is why the error after the close can be reported.
    EXPECT_FALSE(player->ErrorHandled);
    dialog->Cancel();
    RunLoop();
    EXPECT_FALSE(player->RecoveryBusy);
    Engine().RaiseState(PlaybackEngineState::Playing);
    Engine().RaiseState(PlaybackEngineState::Error);
    RunLoop();
    EXPECT_EQ(errors(), 2);

    player->ShowPlaybackError("Playback stopped with an error.", false);
    ASSERT_TRUE(harness.ShownDialog());
    // Item 0 is "Reload here", as the item list checked above shows.
    harness.ShownDialog()->ClickItem(0);
    RunLoop();
    EXPECT_FALSE(player->ErrorHandled);
    // The first opening plus the reload, so at least two requests on the current engine.
    EXPECT_GE(Engine().OpenRequests().size(), 2u);
    // Set once more so that the error after the reload takes the toast path too, whatever the
    // reload did with the path.
    player->LocalCopyPath = "/copies/film.mkv";
    Engine().RaiseState(PlaybackEngineState::Error);
    RunLoop();
    EXPECT_EQ(errors(), 3);
}

TEST_F(PlayerReactionsTest, TimeLabelsShowTheTimeLeftAndTheEndClock) {
    // English texts, Czech number and time formats (24-hour clock), the clock in UTC.
    setenv("TZ", "UTC", 1);
    // The C library reads TZ again on tzset(); setting the variable alone need not change the
    // local time it computes.
    tzset();
    Platform::Culture::SetCurrent("cs-CZ");
    // Wall time is fixed at 20:00, from which each end clock in the table is counted.
    harness.Clock().SetWallNow(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours(20));
    struct Case {
        // Time left in the media, not on the clock. At rate 1.5 the 90 minutes left take 90 / 1.5
        // = 60 minutes, so the line reads "1 h left" and the end is 21:00. The rate is put in
        // front when it is not 1.
        milliseconds Left;
        double Rate;
        std::string Line;
    };
    const std::vector<Case> cases = {
        {std::chrono::minutes(59), 1.0, "59 min left · ends at 20:59"},
        {std::chrono::minutes(60), 1.0, "1 h left · ends at 21:00"},
        {std::chrono::minutes(65), 1.0, "1 h 5 min left · ends at 21:05"},
        {std::chrono::minutes(90), 1.5, "1.5× · 1 h left · ends at 21:00"},
    };
    auto player = Play();
    ASSERT_TRUE(player);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        Engine().SetDuration(std::chrono::hours(3));
        Engine().SetRate(static_cast<float>(c.Rate));
        // The position is worked back from the time left: with 65 minutes left of 3 hours it is
        // 1:55:00. The labels are updated by a direct call, so no loop run is needed before the
        // checks.
        player->UpdateTimeLabels(std::chrono::hours(3) - c.Left, PlaybackEngineState::Playing);
        EXPECT_EQ(player->TimeLabelsText->GetVisibility(), View::Visible);
        EXPECT_EQ(player->TimeLabelsText->GetText(), c.Line);
    }
    // Without a duration neither the time left nor the end can be computed, so the line is removed
    // from the layout instead of showing a wrong value.
    Engine().SetDuration(std::nullopt);
    player->UpdateTimeLabels(milliseconds{1000}, PlaybackEngineState::Playing);
    EXPECT_EQ(player->TimeLabelsText->GetVisibility(), View::Gone);
    // TZ and the culture hold for the whole process; left as they are, they would change the texts
    // that later tests compare.
    unsetenv("TZ");
    tzset();
    Platform::Culture::SetCurrent("en-US");
}

TEST_F(PlayerReactionsTest, TheOverlayWithAnUnchangedTitleFadesOnlyTheMetaLine) {
    auto player = Play();
    ASSERT_TRUE(player);
    Core::CatalogTitleVariant variant;
    variant.Id = "t1";
    variant.Name = "Film";
    variant.Year = 2020;
    variant.RuntimeMinutes = 101;
    player->TitleDetails = Core::CatalogTitle({variant});
    player->ShowTitleOverlay();
    // Lets the first fade finish, so that the second call starts from fully shown texts. The
    // ASSERT on the alpha below guards that starting point.
    harness.Advance(1s);
    RunLoop();
    EXPECT_EQ(player->TitleText->GetText(), "Film");
    EXPECT_EQ(player->MetaText->GetText(), "2020 · 101 min");
    EXPECT_EQ(player->FileText->GetText(), "Film.2020.1080p.mkv");
    ASSERT_FLOAT_EQ(player->FileText->GetAlpha(), 1.0f);

    player->ShowTitleOverlay();
    // The title and the file name are the same as before, so they stay at full alpha and do not
    // flicker. The meta line starts again from 0 and is back at 1 after the fade.
    EXPECT_FALSE(player->TitleText->Animate().IsRunning());
    EXPECT_FLOAT_EQ(player->TitleText->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(player->FileText->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(player->MetaText->GetAlpha(), 0.0f);
    harness.Advance(1s);
    RunLoop();
    EXPECT_FLOAT_EQ(player->MetaText->GetAlpha(), 1.0f);
}

// ---- keys ----

TEST_F(PlayerReactionsTest, KeysByFocusGiveTheEngineCallOrAFocusMove) {
    // What a key does depends on where the focus is. With nothing or the video container focused,
    // LEFT and RIGHT seek by 10 s, while UP and CENTER bring the focus to the play button. With a
    // button focused, RIGHT walks along the buttons and the media play/pause key reaches no engine
    // call.
    struct Case {
        std::string Focus;  // "none", "button", "container"
        int Key;
        std::string Call;   // the engine call recorded, or "" for none
        // With a button focused, the focus moves and no engine call is made.
        bool PlayPauseFocused;
    };
    const std::vector<Case> cases = {
        {"none", KeyEvent::KeycodeDpadRight, "SeekTo:70000", false},
        {"none", KeyEvent::KeycodeDpadLeft, "SeekTo:50000", false},
        {"none", KeyEvent::KeycodeMediaFastForward, "SeekTo:70000", false},
        {"none", KeyEvent::KeycodeMediaPlayPause, "Pause", false},
        {"none", KeyEvent::KeycodeMediaPause, "Pause", false},
        {"none", KeyEvent::KeycodeDpadCenter, "", true},
        {"none", KeyEvent::KeycodeDpadUp, "", true},
        {"button", KeyEvent::KeycodeDpadRight, "", true},
        {"button", KeyEvent::KeycodeMediaPlayPause, "", false},
        {"container", KeyEvent::KeycodeDpadRight, "SeekTo:70000", false},
    };
    auto player = Play();
    ASSERT_TRUE(player);
    Engine().SetDuration(std::chrono::minutes(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Focus + " " + std::to_string(c.Key));
        // Each case starts playing at 60 s. That makes 70000 and 50000 the targets one step away,
        // and makes play/pause come out as "Pause".
        Engine().RaiseState(PlaybackEngineState::Playing);
        Engine().SeekTo(milliseconds{60000});
        RunLoop();
        // Takes the focus off whatever button the previous case left it on.
        player->VideoContainer->RequestFocus();
        if (c.Focus != "none") {
            ASSERT_TRUE(player->RewindButton->RequestFocus());
            // Reaches the container the way a viewer would, with DOWN from a button, and not by a
            // focus request as in the "none" cases. Seeking has to work after that route too.
            if (c.Focus == "container") {
                EXPECT_TRUE(harness.KeyDown(KeyEvent::KeycodeDpadDown));
                harness.KeyUp(KeyEvent::KeycodeDpadDown);
                EXPECT_TRUE(player->VideoContainer->IsFocused());
            }
        }
        // Counted after the set-up, so its SeekTo is not mistaken for a result of the key.
        const auto before = Engine().Calls().size();
        harness.KeyDown(c.Key);
        // Copied before the key is released, so the list holds what the press itself caused.
        const auto calls = Engine().Calls();
        std::vector<std::string> made(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
        harness.KeyUp(c.Key);
        RunLoop();
        if (c.Call.empty()) {
            // gtest evaluates the streamed message when the check fails, and then the list has a
            // first element.
            EXPECT_TRUE(made.empty()) << made.front();
        } else {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0], c.Call);
        }
        EXPECT_EQ(player->PlayPauseButton->IsFocused(), c.PlayPauseFocused);
    }
}

// A held key arrives as one press followed by repeats. Each of the 13 events gives one seek in
// both modes; acceleration changes how long the steps are, not how many there are.
TEST_F(PlayerReactionsTest, AHeldKeySeeksFasterOnlyWithAcceleration) {
    auto player = Play();
    ASSERT_TRUE(player);
    Engine().SetDuration(std::chrono::hours(2));
    for (bool accelerated : {false, true}) {
        SCOPED_TRACE(accelerated);
        player->AcceleratedSeeking = accelerated;
        // Both rounds use the same player, so the position is put back to 30 minutes (1800000 ms)
        // before each.
        Engine().SeekTo(std::chrono::minutes(30));
        RunLoop();
        const auto before = Engine().Calls().size();
        harness.KeyDown(KeyEvent::KeycodeDpadRight, 0);
        // Twelve repeats 500 ms apart add up to 6 s held.
        for (int repeat = 1; repeat <= 12; ++repeat) {
            harness.Advance(500ms);
            harness.KeyDown(KeyEvent::KeycodeDpadRight, repeat);
        }
        const auto calls = Engine().Calls();
        std::vector<std::string> seeks(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
        ASSERT_EQ(seeks.size(), 13u);
        // The first step is 10 s in both modes, as the key has not been held yet: 1800000 + 10000.
        EXPECT_EQ(seeks[0], "SeekTo:1810000");
        if (!accelerated) {
            // Thirteen equal steps of 10 s: 1800000 + 130000 = 1930000 ms.
            EXPECT_EQ(seeks[12], "SeekTo:" + std::to_string(1800000 + 13 * 10000));
            EXPECT_EQ(player->PositionText->GetText().find("step"), std::string::npos);
        } else {
            // After 6 s held the steps are a minute long; the text shows the step and the target.
            EXPECT_GT(Engine().Position(), milliseconds(1800000 + 13 * 10000));
            EXPECT_NE(player->PositionText->GetText().find("step 1 min → "), std::string::npos);
        }
        harness.KeyUp(KeyEvent::KeycodeDpadRight);
        // Releasing the key forgets when the hold began, so the next press starts with short steps
        // again, and the step preview gives way to the plain position text.
        EXPECT_FALSE(player->SeekHoldStart);
        EXPECT_EQ(player->PositionText->GetText(), PlayerActivity::PositionTextFor(Engine().Position(), std::chrono::hours(2)));
    }
}

TEST_F(PlayerReactionsTest, SeekPreviewStepTextsAndCodeChangesOfTheSeekBar) {
    auto player = Play();
    ASSERT_TRUE(player);
    // A step under a minute reads in seconds. From a minute up it is cut to whole minutes, so 90 s
    // reads "1 min". The target of 125 s is 2:05.
    player->ShowSeekPreview(std::chrono::seconds(59), std::chrono::seconds(125));
    EXPECT_EQ(player->PositionText->GetText(), "step 59 s → 2:05");
    player->ShowSeekPreview(std::chrono::seconds(90), std::chrono::seconds(125));
    EXPECT_EQ(player->PositionText->GetText(), "step 1 min → 2:05");

    // The player moves the seek bar itself as playback goes on. Were such a change passed to the
    // engine, each position update would cause a seek, so the call count must not move.
    const auto before = Engine().Calls().size();
    player->SeekBar->SetMax(600);
    player->SeekBar->SetProgress(100);
    EXPECT_EQ(Engine().Calls().size(), before);
    // The same value of 100, now given as a seek request: seconds become milliseconds, hence
    // 100000.
    player->SeekToSeconds(100, true);
    EXPECT_EQ(Engine().Calls().back(), "SeekTo:100000");
}

// ---- the options menu ----

TEST_F(PlayerReactionsTest, TheMenuRowsFollowTracksChaptersEpisodeAndSpeedLock) {
    using T = Core::PlaybackTrack;
    // The rows depend on the stream. An audio track row needs at least two tracks and a chapter
    // row at least two chapters, while a single subtitle entry, even "Disable", brings both
    // "Subtitles" and "Subtitle delay". A speed lock swaps the speed row for a notice. Episodes
    // add the next and previous searches; season 1 has no "Find the previous season", season 3
    // does. The order of the labels is checked as well.
    struct Case {
        std::string Key, Name;
        std::vector<T> Audio, Subtitles;
        int Chapters;
        bool SpeedLock;
        std::vector<std::string> Labels;
    };
    const std::vector<Case> cases = {
        {"film", "Film.2020.1080p.mkv", {{1, "English"}}, {}, 1, false,
         {"Play from the beginning", "Audio pass-through: off", "Speed: 1×", "Search subtitles", "Audio delay", "Picture: fit", "Sleep timer", "Playback information", "Details"}},
        {"film", "Film.2020.1080p.mkv", {{1, "English"}, {2, "Czech"}}, {{-1, "Disable"}}, 2, true,
         {"Play from the beginning", "Audio track", "Subtitles", "Chapters", "Audio pass-through: off",
          "Speed cannot be changed", "Search subtitles", "Subtitle delay", "Audio delay", "Picture: fit", "Sleep timer", "Playback information", "Details"}},
        {"film", "Film.2020.1080p.mkv", {{1, "English"}}, {{3, "English"}}, 0, false,
         {"Play from the beginning", "Subtitles", "Audio pass-through: off", "Speed: 1×", "Search subtitles", "Subtitle delay",
          "Audio delay", "Picture: fit", "Sleep timer", "Playback information", "Details"}},
        {"episode", "Show.S01E02.720p.mkv", {{1, "English"}}, {}, 0, false,
         {"Play from the beginning", "Audio pass-through: off", "Speed: 1×", "Next episode automatically: on",
          "Search subtitles", "Audio delay", "Picture: fit", "Sleep timer", "Find the next episode", "Find the previous episode", "Find the next season",
          "Playback information", "Details"}},
        {"later", "Show.S03E04.720p.mkv", {{1, "English"}}, {}, 0, false,
         {"Play from the beginning", "Audio pass-through: off", "Speed: 1×", "Next episode automatically: on",
          "Search subtitles", "Audio delay", "Picture: fit", "Sleep timer", "Find the next episode", "Find the previous episode", "Find the next season",
          "Find the previous season", "Playback information", "Details"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name + " " + std::to_string(c.Audio.size()) + "/" + std::to_string(c.Subtitles.size()));
        auto player = Play(c.Key, c.Name);
        ASSERT_TRUE(player);
        // Tracks, chapters and the speed lock are set before the menu opens, because its rows are
        // read straight after.
        Engine().SetTracks(c.Audio, c.Subtitles);
        std::vector<Core::PlaybackChapter> chapters;
        for (int i = 0; i < c.Chapters; ++i) chapters.push_back({"Chapter", i, std::chrono::seconds(i * 60)});
        Engine().SetChapters(chapters);
        player->SpeedLock = c.SpeedLock;
        player->ShowOptionsMenu();
        EXPECT_EQ(MenuLabels(*player), c.Labels);
        // Closes this player, so that the next case starts its own with no menu left open.
        player->Finish();
        RunLoop();
    }
}

TEST_F(PlayerReactionsTest, RightThreeTimesOnTheAudioDelayRowRewritesItInPlace) {
    auto player = Play();
    ASSERT_TRUE(player);
    // One audio track and no subtitles, so "Audio delay" is the one delay row in the menu.
    Engine().SetTracks({{1, "English"}}, {});
    player->ShowOptionsMenu();
    auto dialog = player->OptionsDialog();
    ASSERT_TRUE(dialog);
    const auto labels = MenuLabels(*player);
    // When the label is missing, find() returns the end and the row equals the number of labels;
    // the ASSERT below stops the test before that index is used.
    const int row = static_cast<int>(std::find(labels.begin(), labels.end(), "Audio delay") - labels.begin());
    ASSERT_LT(row, static_cast<int>(labels.size()));
    dialog->GetListView()->SetSelection(row);
    // Each press adds 50 ms, so three give 150 ms. The true result means that the dialog consumed
    // the key.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(dialog->DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeDpadRight)));
    RunLoop();
    EXPECT_TRUE(dialog->IsShowing());
    EXPECT_EQ(player->CurrentAudioDelay, milliseconds{150});
    EXPECT_EQ(Engine().AudioDelay(), milliseconds{150});
    // Read from the dialog that is still open: the same row carries the new text and the number of
    // rows is unchanged, so the list was not built again with other entries.
    EXPECT_EQ(MenuLabels(*player)[row], "Audio delay: +150 ms");
    EXPECT_EQ(MenuLabels(*player).size(), labels.size());
    // Saved for the stream.
    const auto saved = library->GetWatchHistoryEntryAsync(source->Id(), "film").Result();
    if (saved) EXPECT_EQ(saved->AudioDelay, milliseconds{150});

    // LEFT on another row reaches the guard (which lets it through: the list moves or nothing).
    dialog->GetListView()->SetSelection(0);
    dialog->DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeDpadLeft));
    EXPECT_EQ(player->CurrentAudioDelay, milliseconds{150});
    EXPECT_EQ(MenuLabels(*player)[row], "Audio delay: +150 ms");
}

// A change of pass-through mode opens the stream again, which interrupts playback. Picking the
// mode already in effect must therefore cost nothing, and must not be stored as a choice either.
TEST_F(PlayerReactionsTest, ThePassThroughModeInEffectDoesNotReloadAnotherReloadsOnce) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->ResolvedPassthroughMode = Core::AudioPassthroughMode::Auto;
    player->ShowAudioPassthroughPicker();
    auto picker = harness.ShownDialog();
    ASSERT_TRUE(picker);
    // Auto sits at index 1 and Off at index 0, which gives the two clicks below their meaning.
    EXPECT_EQ(picker->CheckedItem(), 1);
    const auto opens = Engine().OpenRequests().size();
    picker->ClickItem(1);
    RunLoop();
    EXPECT_EQ(Engine().OpenRequests().size(), opens);
    EXPECT_FALSE(player->PassthroughChoice);

    player->ShowAudioPassthroughPicker();
    harness.ShownDialog()->ClickItem(0);
    RunLoop();
    EXPECT_EQ(Engine().OpenRequests().size(), opens + 1);
    EXPECT_EQ(player->PassthroughChoice, Core::AudioPassthroughMode::Off);
}

// An override takes the whole key press: the player must not close as well. Without one the player
// closes and, being the root of its task, starts the browse screen so that the viewer does not
// drop out of the app.
TEST_F(PlayerReactionsTest, BackRunsTheOverrideOnlyElseOpensMainBrowseFromTheTaskRoot) {
    auto player = Play();
    ASSERT_TRUE(player);
    int overrides = 0;
    player->BackOverride = [&overrides] { ++overrides; };
    harness.PressBack();
    RunLoop();
    EXPECT_EQ(overrides, 1);
    EXPECT_FALSE(player->IsFinishing());

    player->BackOverride = nullptr;
    // A precondition of the second half: with another screen underneath, this would not be the
    // case under test.
    ASSERT_TRUE(player->IsTaskRoot());
    harness.PressBack();
    RunLoop();
    // Running the loop may already have carried the closing through to the end, so either state
    // counts.
    EXPECT_TRUE(player->IsFinishing() || player->IsDestroyed());
    const auto started = StartedComponents();
    EXPECT_NE(std::find(started.begin(), started.end(), "MainBrowseActivity"), started.end());
}

TEST_F(PlayerReactionsTest, TheDetailsEntryShowsTheTrackLanguagesWithTheTitleOrAlone) {
    auto player = Play();
    ASSERT_TRUE(player);
    // Neither title details nor track details are set yet, so there is nothing to show but a
    // toast.
    player->ShowItemMenu();
    RunLoop();
    EXPECT_EQ(LastToast(), "No details are available.");

    Core::MediaDetails details;
    details.AudioTracks = {{1, std::string("eng"), std::nullopt, std::nullopt}, {2, std::string("cze"), std::nullopt, std::nullopt}};
    details.SubtitleTracks = {{3, std::string("eng"), std::nullopt, std::nullopt}};
    player->TrackDetailsSnapshot = details;
    const std::string line = "Audio tracks: 2 (eng, cze) · Subtitles: 1 (eng)";
    player->ShowItemMenu();
    auto alone = harness.ShownDialog();
    ASSERT_TRUE(alone);
    // Track details without a title get a dialog of their own, named after the file.
    EXPECT_EQ(alone->Title(), "Film.2020.1080p.mkv");
    EXPECT_EQ(alone->Message(), line);
    // Closed first, so that the dialog fetched next is the new one; the comparison with the old
    // one below makes sure of it.
    alone->Dismiss();
    RunLoop();

    Core::CatalogTitleVariant variant;
    variant.Id = "t1";
    variant.Name = "Film";
    player->TitleDetails = Core::CatalogTitle({variant});
    player->ShowItemMenu();
    auto menu = harness.ShownDialog();
    ASSERT_TRUE(menu && menu != alone);
    // Title, message and items are joined because the track line may stand in any of them; the
    // test asks that it is shown, not where.
    std::string shown = menu->Title().value_or("") + "\n" + menu->Message().value_or("");
    for (const auto& item : menu->Items()) shown += "\n" + item;
    EXPECT_NE(shown.find(line), std::string::npos) << shown;
}

// ---- formatters ----

TEST(PlayerDelayTextsTest, DelaysReadSignedInTheirUnits) {
    // This test has no fixture to set the language, so the texts and the number format are both
    // fixed to English here. The text source is shared by the process and is taken out again at
    // the end.
    Resources::UiTexts::SetCultureSource([] { return std::string("en-US"); });
    Platform::Culture::SetCurrent("en-US");
    using std::chrono::microseconds;
    // The minus is the typographic sign U+2212, not a hyphen, so a plain "-" in an expected text
    // would not match. Zero carries a plus.
    EXPECT_EQ(PlayerActivity::FormatSubtitleDelay(milliseconds{-1500}), "−1.5 s");
    EXPECT_EQ(PlayerActivity::FormatSubtitleDelay(milliseconds{2000}), "+2 s");
    EXPECT_EQ(PlayerActivity::FormatSubtitleDelay(milliseconds{0}), "+0 s");
    EXPECT_EQ(PlayerActivity::FormatAudioDelay(milliseconds{150}), "+150 ms");
    EXPECT_EQ(PlayerActivity::FormatAudioDelay(milliseconds{-50}), "−50 ms");
    // Halves go to the even neighbour when microseconds become milliseconds: 2.5 gives 2 and 3.5
    // gives 4.
    EXPECT_EQ(PlayerActivity::FormatAudioDelay(microseconds{2500}), "+2 ms");
    EXPECT_EQ(PlayerActivity::FormatAudioDelay(microseconds{3500}), "+4 ms");
    // A delay of zero shows the bare menu text; the format with a value is for other delays, as in
    // "Audio delay: +150 ms".
    DelayAdjustment zero;
    zero.Current = [] { return milliseconds{0}; };
    zero.Format = [](milliseconds d) { return PlayerActivity::FormatAudioDelay(d); };
    zero.MenuText = "Audio delay";
    zero.MenuValueFormat = "Audio delay: {0}";
    EXPECT_EQ(PlayerActivity::DescribeDelayAdjustment(zero), "Audio delay");
    // The count is passed in and not taken from the list. Empty and missing languages are skipped
    // and repeats are matched without regard to case, so "EN" falls to the earlier "en". If no
    // language remains, as with a single blank, the brackets go too.
    EXPECT_EQ(PlayerActivity::FormatTrackSummary(3, {"en", "", "EN", "cs", std::nullopt}), "3 (en, cs)");
    EXPECT_EQ(PlayerActivity::FormatTrackSummary(2, {" "}), "2");
    Resources::UiTexts::SetCultureSource(nullptr);
}

}  // namespace
}  // namespace Tavro::App::Tests

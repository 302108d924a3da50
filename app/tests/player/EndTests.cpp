/*
 * Plays a stream to its end and checks what the player does next: a ten-second panel that leads to
 * the next episode, a status line while the search is slow, or simply closing. The fixture puts
 * files into a source, opens a player, and the tests call OnPlaybackEndedAsync by hand. RunLoop
 * lets pending work run, while harness.Advance moves time forward. Results are read from the
 * player's views and from the starts, toasts and searches recorded so far, so most checks compare
 * a count taken before the end with one taken after.
 */
#include <gtest/gtest.h>

#include "app/player/PlayerActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/player/SleepTimer.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "app/uikit/TextFormat.h"
#include "resources/UiTexts.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;

// The two names differ only in S01E01 and S01E02, which makes the second file the successor of the
// first.
constexpr const char* EpisodeKey = "ep-1";
constexpr const char* EpisodeName = "Lantern.Street.S01E01.1080p.WEB-DL.H.264-KOSTKA.mkv";
constexpr const char* NextKey = "ep-2";
constexpr const char* NextName = "Lantern.Street.S01E02.1080p.WEB-DL.H.264-KOSTKA.mkv";
constexpr const char* NextLink = "https://cdn.example/ep2.mkv";

// Only the current episode is in the source from the start. A test that wants a successor has to
// call AddNext before playback ends.
class PlayerEndTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        source->AddFile({EpisodeKey, EpisodeName, 0, "https://cdn.example/ep1.mkv", std::nullopt});
    }

    void AddNext(std::optional<std::string> password = std::nullopt) {
        source->AddFile({NextKey, NextName, 0, NextLink, password});
    }

    // A playing episode with auto-next on.
    std::shared_ptr<PlayerActivity> Playing() {
        // StartStream can give null; the guard leaves it to the caller's ASSERT_TRUE to report
        // that instead of crashing here.
        auto player = StartStream(EpisodeKey, EpisodeName);
        if (player) player->AutoNextOverride = true;
        return player;
    }

    // Counts every recorded player start so far, so a caller takes the value first and compares
    // the difference.
    std::size_t PlayerStarts() const {
        const auto names = StartedComponents();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), PlayerActivity::ClassName));
    }

    // Needs at least one recorded start, because back() on an empty list is undefined. The tests
    // assert the start count before they call it.
    const Platform::Intent& LastStart() const { return harness.StartedIntents().back().Request; }

    // A missing view counts as not visible, so a false result doesn't prove that the view exists.
    bool Visible(const std::shared_ptr<Platform::View>& view) const {
        return view && view->GetVisibility() == Platform::View::Visible;
    }
};

TEST_F(PlayerEndTest, APanelLeftAloneCountsDownAndStartsTheNextEpisodeWithItsLink) {
    AddNext();
    auto player = Playing();
    ASSERT_TRUE(player);
    const auto startsBefore = PlayerStarts();
    // The returned task is kept because it must complete only together with the whole sequence,
    // countdown included.
    auto ended = player->OnPlaybackEndedAsync();
    RunLoop();
    // The search came back at once: no status line, the panel with 10.
    EXPECT_FALSE(Visible(player->StatusLine));
    ASSERT_TRUE(Visible(player->NextPanel));
    EXPECT_EQ(player->NextNameText->GetText(), NextName);
    EXPECT_EQ(player->NextCountdownText->GetText(), TextFormat::Format(UiTexts::PlayerNextEpisodeCountdown(), 10));
    EXPECT_TRUE(player->PendingPanelDecline);
    // Nine steps of one second take the text from 10 down to 1, and at 1 nothing has started yet.
    // The tenth second, after the loop, is the one that starts the episode.
    for (int shown = 9; shown >= 1; --shown) {
        harness.Advance(std::chrono::milliseconds(1000));
        EXPECT_EQ(player->NextCountdownText->GetText(), TextFormat::Format(UiTexts::PlayerNextEpisodeCountdown(), shown));
        EXPECT_EQ(PlayerStarts(), startsBefore);
    }
    harness.Advance(std::chrono::milliseconds(1000));
    RunLoop();
    EXPECT_TRUE(ended.IsCompleted());
    ASSERT_EQ(PlayerStarts(), startsBefore + 1);
    const auto& next = LastStart();
    EXPECT_EQ(next.GetStringExtra(PlayerExtras::StreamKey), NextKey);
    EXPECT_EQ(next.GetStringExtra(PlayerExtras::Link), NextLink);
    // The fallback is false, so an intent without this extra fails here as well.
    EXPECT_TRUE(next.GetBooleanExtra(PlayerExtras::SkipResume, false));
    EXPECT_TRUE(player->IsFinishing() || player->IsDestroyed());
    // The decline function exists only while the panel waits; a leftover one would let a later
    // call act on a finished countdown.
    EXPECT_FALSE(player->PendingPanelDecline);
}

TEST_F(PlayerEndTest, ASlowSearchShowsTheStatusLineAfter200Milliseconds) {
    AddNext();
    auto player = Playing();
    ASSERT_TRUE(player);
    // Keeps the search unanswered, so that the delay can run out while it is still pending.
    source->HoldSearches();
    player->OnPlaybackEndedAsync();
    RunLoop();
    // Hides any earlier status, so that a line seen below comes from the delay alone.
    player->HideStatusText();
    // 199 ms plus 1 ms pins the limit at exactly 200 ms.
    harness.Advance(std::chrono::milliseconds(199));
    EXPECT_FALSE(Visible(player->StatusLine));
    harness.Advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(Visible(player->StatusLine));
    EXPECT_EQ(player->StatusText->GetText(), UiTexts::PlayerNextEpisodeStatus());
    source->ReleaseSearches();
    ASSERT_TRUE(RunUntil([&] { return Visible(player->NextPanel); }));
    EXPECT_FALSE(Visible(player->StatusLine));
    // Declines the panel so that the test doesn't end with a countdown still running.
    player->PendingPanelDecline();
    RunLoop();
}

TEST_F(PlayerEndTest, CancelBackOrDestructionDuringTheCountdownStartNothing) {
    AddNext();
    enum class Stop { CancelButton, LeaveAction, Destruction };
    // Each pass opens its own player, while the next episode is added once, before the loop,
    // because the source is shared by all three.
    for (const auto stop : {Stop::CancelButton, Stop::LeaveAction, Stop::Destruction}) {
        SCOPED_TRACE(static_cast<int>(stop));
        auto player = Playing();
        ASSERT_TRUE(player);
        const auto startsBefore = PlayerStarts();
        player->OnPlaybackEndedAsync();
        RunLoop();
        ASSERT_TRUE(Visible(player->NextPanel));
        // Stops in the middle of the countdown, with 3 of 10 seconds gone.
        harness.Advance(std::chrono::milliseconds(3000));
        switch (stop) {
            case Stop::CancelButton: player->NextCancelButton->PerformClick(); break;
            // Calls the stored function directly, in place of a real leave action.
            case Stop::LeaveAction: player->PendingPanelDecline(); break;
            case Stop::Destruction: player->Finish(); break;
        }
        RunLoop();
        // 15 seconds is more than the 7 that were left, so a countdown that was still alive would
        // start the episode here.
        harness.Advance(std::chrono::milliseconds(15000));
        RunLoop();
        EXPECT_EQ(PlayerStarts(), startsBefore);
        EXPECT_TRUE(player->IsFinishing() || player->IsDestroyed());
        EXPECT_FALSE(Visible(player->NextPanel));
    }
}

TEST_F(PlayerEndTest, WithoutThePanelsViewsTheNextEpisodeStartsAtOnceWithItsPasswordFlag) {
    AddNext(std::string("secret"));
    auto player = Playing();
    ASSERT_TRUE(player);
    // Without the panel there is nothing to count down on, so the start has to come from RunLoop
    // alone, with no Advance.
    player->NextPanel.reset();
    const auto startsBefore = PlayerStarts();
    player->OnPlaybackEndedAsync();
    RunLoop();
    ASSERT_EQ(PlayerStarts(), startsBefore + 1);
    EXPECT_EQ(LastStart().GetStringExtra(PlayerExtras::StreamKey), NextKey);
    EXPECT_TRUE(LastStart().GetBooleanExtra(PlayerExtras::PasswordProtected, false));
}

TEST_F(PlayerEndTest, WhatEndsWithoutANextEpisode) {
    // searched tells whether the source may be asked at all. Only the first row expects it; the
    // other three must be settled before any search.
    struct Case {
        const char* name;
        bool next;              // the source has the next episode
        bool autoNext;
        bool endOfItemTimer;
        bool lastEpisode;       // the title says the season's last episode has played
        bool searched;
        std::optional<std::string> toast;
    };
    const std::vector<Case> cases = {
        {"nothing found", false, true, false, false, true, std::nullopt},
        {"auto-next off", true, false, false, false, false, std::nullopt},
        {"sleep timer at the end of the item", true, true, true, false, false, std::nullopt},
        {"last episode", true, true, false, true, false, UiTexts::PlayerNoNextEpisode()},
    };
    // The first row must run before the next episode is added, since the file stays in the source
    // for the rows after it.
    bool added = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.next && !added) {
            AddNext();
            added = true;
        }
        auto player = Playing();
        ASSERT_TRUE(player);
        // Replaces the true that Playing has just set.
        player->AutoNextOverride = c.autoNext;
        if (c.endOfItemTimer) {
            player->SleepTimer = Core::SleepTimerOptions::Start(Core::SleepTimerOption::EndOfItem, {});
        }
        if (c.lastEpisode) {
            Core::CatalogTitleVariant series;
            series.Id = "tv-lantern";
            series.Name = "Lantern Street";
            series.SeasonCount = 1;
            // Episode 1 of 1 in the only season, so nothing can follow.
            series.Episode = Core::TitleEpisode{.Season = 1, .Episode = 1, .Total = 1};
            player->TitleDetails = Core::CatalogTitle({series});
        }
        const auto searchesBefore = source->Searches().size();
        const auto toastsBefore = harness.Toasts().size();
        const auto startsBefore = PlayerStarts();
        player->OnPlaybackEndedAsync();
        RunLoop();
        EXPECT_EQ(source->Searches().size() > searchesBefore, c.searched);
        EXPECT_EQ(PlayerStarts(), startsBefore);
        EXPECT_TRUE(player->IsFinishing() || player->IsDestroyed());
        if (c.toast) {
            ASSERT_EQ(harness.Toasts().size(), toastsBefore + 1);
            EXPECT_EQ(harness.Toasts().back().Text, *c.toast);
        } else {
            EXPECT_EQ(harness.Toasts().size(), toastsBefore);
        }
        if (c.searched) {
            // The search asks for the first page only, 20 entries from offset 0.
            EXPECT_EQ(source->Searches().back().Offset, 0);
            EXPECT_EQ(source->Searches().back().Limit, 20);
        }
        harness.Advance(std::chrono::seconds(5));  // the toast goes
        RunLoop();
    }
}

TEST_F(PlayerEndTest, ADirectAddressStartLooksForNothing) {
    // Catches the intent that StartForEntry builds, so that the same intent can open the player
    // under test.
    struct Capture : Platform::Context {
        std::optional<Platform::Intent> Started;
        void StartActivity(const Platform::Intent& intent) override { Started = intent; }
    } capture;
    PlayerActivity::StartForEntry(&capture, std::string("https://trailers.example/S01E01.mp4"), EpisodeName);
    auto player = StartPlayer(*capture.Started);
    ASSERT_TRUE(player);
    player->AutoNextOverride = true;
    // Numbers and auto-next are both set, so the absent search can't be put down to a missing
    // episode number.
    player->EpisodeNumbers = Core::ParsedTitle{.Title = "Lantern Street", .Year = std::nullopt, .Season = 1, .Episode = 1};
    player->OnPlaybackEndedAsync();
    RunLoop();
    EXPECT_TRUE(source->Searches().empty());
    EXPECT_TRUE(player->IsFinishing() || player->IsDestroyed());
}

}  // namespace
}  // namespace Tavro::App::Tests

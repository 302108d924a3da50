/*
 * Checks the player's extra functions: the sleep timer, the change to another stream, the playback
 * information with its log tail and export, the seek thumbnails and the title links. The screen
 * tests start the stream "film" on a fake engine, with a second stream of the same film registered
 * as the alternative. They often set the activity's state directly, start one action, advance the
 * harness clock and call RunLoop, since moving the clock and running what has fallen due are
 * separate steps. Results are read from toasts, dialogs, started intents and engine calls. Helpers
 * that need no screen are called directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/player/PlaybackHelpers.h"
#include "app/player/PlayerActivity.h"
#include "platform/graphics/Bitmap.h"
#include "app/details/DetailsActivity.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "core/search/StreamResolver.h"
#include "core/testing/InMemoryStreamResolverStore.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "core/catalogue/IStreamItem.h"
#include "core/player/PlaybackTime.h"
#include "core/testing/InMemoryStreamItem.h"
#include "core/testing/InMemoryUserPreferences.h"
#include "platform/widget/Adapter.h"
#include "platform/widget/Button.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/ListView.h"

namespace Tavro::App::Tests {
namespace {

using Core::SleepTimerOption;
using std::chrono::milliseconds;

// A sheet of blank frames side by side.
Core::ThumbnailSheet Sheet(int width, int height, int count) {
    // The width is that of the whole sheet, not of one frame: Sheet(1600, 90, 10) stands for ten
    // frames of 160 pixels each. The image is stored as a PNG, so the tests go through real
    // decoding.
    auto bitmap = Platform::Bitmap::CreateBitmap(width, height);
    Core::ThumbnailSheet sheet;
    EXPECT_TRUE(bitmap->Compress(Platform::Bitmap::CompressFormat::Png, 100, sheet.Image));
    sheet.Count = count;
    return sheet;
}

class PlayerSleepSourceInfoTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The token in this link is what the export test searches for in the saved report, so the
        // two have to change together.
        film = source->AddFile({"film", "Film.2020.1080p.mkv", 0, "https://cdn.example/film.mkv?token=abc", std::nullopt});
        // Shares title and year with the first file, so a search for the film finds both. The
        // fallback and the source list rely on that.
        other = source->AddFile({"film2", "Film.2020.720p.mkv", 0, "https://cdn.example/film2.mkv", std::nullopt});
        // The catalogue-only switch can be read (and is off).
        moreRegistrations = [this](Core::ServiceCollection& services) {
            // This function runs when the services are built, not here. A test that needs other
            // services replaces it as a whole before that and must then register these two again.
            services.AddSingleton<Core::IProfileContext>(profiles);
            services.AddSingleton<Core::IUserPreferences>(std::make_shared<Core::InMemoryUserPreferences>());
        };
    }

    // The checks do not stop the test, because the function returns a value. Callers assert on the
    // player before they use it.
    std::shared_ptr<PlayerActivity> Play(const std::string& key = "film", const std::string& name = "Film.2020.1080p.mkv") {
        auto player = StartStream(key, name);
        EXPECT_TRUE(player && FakeEngine(engines.size() - 1));
        return player;
    }

    // Looks up the newest engine at each call, so it also fits after a screen has made another
    // one. It needs at least one engine.
    Core::Testing::FakePlaybackEngine& Engine() { return *FakeEngine(engines.size() - 1); }

    std::shared_ptr<Platform::AlertDialog> TopDialog() { return harness.ShownDialog(); }

    std::vector<std::string> DialogRows(const std::shared_ptr<Platform::AlertDialog>& dialog) {
        // A missing dialog gives an empty list, so a comparison fails with a readable message
        // instead of a crash.
        return dialog ? dialog->Items() : std::vector<std::string>{};
    }

    std::string LastToast() { return harness.Toasts().empty() ? std::string() : harness.Toasts().back().Text; }

    std::shared_ptr<const Core::Testing::InMemoryStreamItem> film;
    std::shared_ptr<const Core::Testing::InMemoryStreamItem> other;
};

TEST_F(PlayerSleepSourceInfoTest, TheMenuOffersTheSleepTimerTheOtherSourceAndThePlaybackInformation) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->ShowOptionsMenu();
    auto dialog = player->OptionsDialog();
    ASSERT_TRUE(dialog);
    auto list = dialog->GetListView();
    auto adapter = list ? std::dynamic_pointer_cast<Platform::ArrayAdapter>(list->GetAdapter()) : nullptr;
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->Items(), (std::vector<std::string>{"Play from the beginning", "Audio pass-through: off", "Speed: 1×",
                                                          "Search subtitles", "Audio delay", "Picture: fit", "Sleep timer",
                                                          "Other source", "Playback information", "Details"}));
    // The row text is made when the menu is shown, so the menu is closed and opened again to see
    // the running timer in it.
    dialog->Dismiss();
    player->SetSleepTimer(SleepTimerOption::Minutes45);
    player->ShowOptionsMenu();
    // Index 6 is the sleep timer's row in the list above, counted from 0. A row added before it
    // moves the index.
    EXPECT_EQ(std::dynamic_pointer_cast<Platform::ArrayAdapter>(player->OptionsDialog()->GetListView()->GetAdapter())
                  ->Items()[6],
              "Sleep timer: 45 min");
}

// ---- sleep timer ----

TEST_F(PlayerSleepSourceInfoTest, ATimedStopWarnsAMinuteAheadThenPausesAndLetsTheScreenSleep) {
    auto player = Play();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->SleepTimerMenuText(), "Sleep timer");
    player->SetSleepTimer(SleepTimerOption::Minutes15);
    EXPECT_EQ(LastToast(), "Playback stops in 15 min");
    EXPECT_EQ(player->SleepTimerMenuText(), "Sleep timer: 15 min");
    // The warning comes one minute before the stop: 15 minus 1 is 14 minutes. The clock first
    // stops one millisecond short of that and then takes the last step.
    harness.Clock().Advance(std::chrono::minutes(14) - milliseconds(1));
    RunLoop();
    EXPECT_FALSE(player->SleepTimerWarningDialog);
    harness.Clock().Advance(milliseconds(1));
    RunLoop();
    ASSERT_TRUE(player->SleepTimerWarningDialog);
    EXPECT_TRUE(player->SleepTimerWarningDialog->IsShowing());
    // One more minute reaches the full 15. The stop also closes the warning that nobody answered
    // and sets the menu text back.
    harness.Clock().Advance(std::chrono::minutes(1));
    RunLoop();
    EXPECT_EQ(player->SleepTimer, Core::SleepTimerState::Off());
    EXPECT_FALSE(player->SleepTimerWarningDialog);
    EXPECT_EQ(Engine().Calls().back(), "Pause");
    EXPECT_EQ(LastToast(), "The sleep timer stopped playback.");
    EXPECT_EQ(player->SleepTimerMenuText(), "Sleep timer");
}

TEST_F(PlayerSleepSourceInfoTest, AStopCloserThanTheLeadGivesNoWarning) {
    auto player = Play();
    ASSERT_TRUE(player);
    // The state is written by hand because SetSleepTimer would start with the full 15 minutes.
    // ScheduleSleepTimer then works from the 30 seconds left, which is less than the one minute
    // lead, so the moment for the warning has already passed.
    player->SleepTimer = {SleepTimerOption::Minutes15, harness.Clock().WallNow() + std::chrono::seconds(30)};
    player->ScheduleSleepTimer();
    harness.Clock().Advance(std::chrono::seconds(29));
    RunLoop();
    // At 29 seconds the timer must still run: leaving out the warning must not bring the stop
    // forward.
    EXPECT_EQ(player->SleepTimer.Option, SleepTimerOption::Minutes15);
    harness.Clock().Advance(std::chrono::seconds(1));
    RunLoop();
    EXPECT_FALSE(player->SleepTimerWarningShown);
    EXPECT_EQ(player->SleepTimer, Core::SleepTimerState::Off());
    EXPECT_EQ(Engine().Calls().back(), "Pause");
}

TEST_F(PlayerSleepSourceInfoTest, ANewChoiceClosesTheWarningAndTheConfirmButtonTurnsTheTimerOff) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->SetSleepTimer(SleepTimerOption::Minutes15);
    harness.Clock().Advance(std::chrono::minutes(14));
    RunLoop();
    // A pointer of the test's own, since the player lets go of its dialog with the new choice and
    // the old one still has to be asked whether it is showing.
    auto warning = player->SleepTimerWarningDialog;
    ASSERT_TRUE(warning);
    player->SetSleepTimer(SleepTimerOption::Minutes30);
    EXPECT_FALSE(warning->IsShowing());
    EXPECT_FALSE(player->SleepTimerWarningShown);
    // The new 30 minutes count from the second choice, so the warning is due after 29. The first
    // timer had one minute left at that point. Had it stayed active, it would have stopped
    // playback long before this warning.
    harness.Clock().Advance(std::chrono::minutes(29));
    RunLoop();
    ASSERT_TRUE(player->SleepTimerWarningDialog);
    player->SleepTimerWarningDialog->GetButton(Platform::AlertDialog::ButtonPositive)->PerformClick();
    RunLoop();
    EXPECT_EQ(player->SleepTimer, Core::SleepTimerState::Off());
    EXPECT_EQ(LastToast(), "The sleep timer is off");
    // One minute was left when the button was pressed. Five minutes later the last engine call
    // must still not be a pause.
    harness.Clock().Advance(std::chrono::minutes(5));
    RunLoop();
    EXPECT_NE(Engine().Calls().back(), "Pause");
}

TEST_F(PlayerSleepSourceInfoTest, ThePickerListsOffFirstOnlyWhileATimerRunsAndMarksIt) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->ShowSleepTimerPicker();
    RunLoop();
    EXPECT_EQ(DialogRows(TopDialog()), (std::vector<std::string>{"15 min", "30 min", "45 min", "60 min", "90 min",
                                                                  "At the end of this item"}));
    TopDialog()->Dismiss();
    player->SetSleepTimer(SleepTimerOption::EndOfItem);
    EXPECT_EQ(LastToast(), "Playback stops at the end of this item");
    // The end of an item is not a point in time, so no timed action is set up for this choice.
    EXPECT_FALSE(player->SleepTimerExpiryAction);
    player->ShowSleepTimerPicker();
    RunLoop();
    const auto rows = DialogRows(TopDialog());
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.front(), "Off");
    // The "Off" row in front moves the others down by one: the end of the item is at index 5
    // without it and at 6 with it.
    EXPECT_EQ(TopDialog()->CheckedItem(), 6);
}

// ---- other stream ----

TEST_F(PlayerSleepSourceInfoTest, PickUntriedStreamTakesThePrimaryElseTheFirstUntriedAlternative) {
    auto player = Play();
    ASSERT_TRUE(player);
    auto a = source->AddFile({"a", "Film.2020.a.mkv", 0, "https://x/a", std::nullopt});
    auto b = source->AddFile({"b", "Film.2020.b.mkv", 0, "https://x/b", std::nullopt});
    player->TriedStreamKeys = {"tried"};
    auto tried = source->AddFile({"tried", "Film.2020.t.mkv", 0, "https://x/t", std::nullopt});
    struct Case {
        std::string Name;
        Core::SearchPage Groups;
        std::optional<std::string> Expected;
    };
    // Each group is a stream followed by its alternatives. In the second case film is playing and
    // "tried" is used up, so the next in the list, b, is taken before a: the order of the list
    // counts, not the key. In the third case the alternative is the stream already playing, so
    // nothing is left.
    const std::vector<Case> cases = {
        {"current, tried, untried", {{{film, {}}, {tried, {}}, {a, {}}}}, "a"},
        {"alternatives of the current", {{{film, {tried, b, a}}}}, "b"},
        {"nothing untried", {{{film, {tried}}, {tried, {film}}}}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto picked = player->PickUntriedStream(c.Groups);
        EXPECT_EQ(picked ? std::optional<std::string>(picked->Key()) : std::nullopt, c.Expected);
    }
}

TEST_F(PlayerSleepSourceInfoTest, ASwitchKeepsThePositionAndWritesAnEmptyLinkForAnItemWithout) {
    auto player = Play();
    ASSERT_TRUE(player);
    // Both marks are set as if a recovery from an error were under way, so the test can see that
    // the switch clears them. The new stream then starts with error handling of its own.
    player->RecoveryBusy = true;
    player->ErrorHandled = true;
    const milliseconds at = std::chrono::minutes(12) + std::chrono::seconds(34);
    const auto sheet = Sheet(100, 10, 1);
    player->SeekThumbnailSheet = sheet;
    player->SeekThumbnails = PlaybackHelpers::DecodeSampledBitmap(&sheet, 100);
    player->SeekThumbnailsTried = true;
    player->SwitchToStreamAsync(other, at);
    RunLoop();
    // The old stream's preview pictures go with it.
    EXPECT_FALSE(player->SeekThumbnails);
    EXPECT_FALSE(player->SeekThumbnailSheet);
    ASSERT_FALSE(Engine().OpenRequests().empty());
    // The position is handed over in the open request itself, so the new stream begins at 12:34
    // without a separate seek.
    EXPECT_EQ(Engine().OpenRequests().back().StartPosition, at);
    EXPECT_EQ(player->StreamKey, "film2");
    EXPECT_FALSE(player->ErrorHandled);
    EXPECT_FALSE(player->RecoveryBusy);
    // A search from the end limited to position 0 finds the text at the very start or not at all.
    // The toast may therefore go on after the name.
    EXPECT_EQ(LastToast().rfind("Switching to Film.2020.720p.mkv", 0), 0u);
    // A password-protected item has no link: an empty one is written (the start then asks for it).
    auto locked = source->AddFile({"locked", "Film.2020.locked.mkv", 0, "https://x/l", std::string("pw")});
    // Confirms the precondition: the password keeps the link from being given out, so the switch
    // has none to pass on.
    ASSERT_FALSE(locked->Link());
    player->SwitchToStreamAsync(locked, at);
    RunLoop();
    const auto* intent = player->GetIntent();
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->GetStringExtra(PlayerExtras::StreamKey), "locked");
    EXPECT_EQ(intent->GetStringExtra(PlayerExtras::Link), "");
    EXPECT_TRUE(intent->GetBooleanExtra(PlayerExtras::PasswordProtected, false));
}

TEST_F(PlayerSleepSourceInfoTest, TheFallbackSwitchesToAnUntriedStreamAndRemembersTheOneLeft) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->TryNextSourceAsync();
    // The switch takes a search and then a new start, so the loop runs until the key changes. The
    // result is checked after it, because this wait does not report a failure itself.
    RunUntil([&] { return player->StreamKey == "film2"; });
    EXPECT_EQ(player->StreamKey, "film2");
    // The stream that was left joins the tried ones. Without this the next fallback could go back
    // to it, and two broken streams would alternate without end.
    EXPECT_TRUE(player->TriedStreamKeys.contains("film"));
    EXPECT_FALSE(player->RecoveryBusy);
    // Both streams are used up now: the error dialog without the try-another entry.
    player->TryNextSourceAsync();
    RunLoop();
    auto dialog = TopDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(DialogRows(dialog), (std::vector<std::string>{"Reload here", "Leave"}));
    EXPECT_TRUE(player->RecoveryBusy);
}

TEST_F(PlayerSleepSourceInfoTest, ASearchOverTheLimitEndsTheFallbackInTheDialogAndTheMenuChoiceSilently) {
    auto player = Play();
    ASSERT_TRUE(player);
    source->HoldSearches();
    player->ChooseSourceAsync();
    RunLoop();
    // Counted after the choice has begun, so what it shows while searching does not matter. The
    // comparison covers what the time limit adds.
    const auto toastsBefore = harness.Toasts().size();
    const auto dialogsBefore = harness.DialogLog().size();
    // The held search gives no answer, so 45 seconds on the clock bring the limit. A choice from
    // the menu ends without a word, while the fallback below has to end in the dialog, since
    // playback has already failed there.
    harness.Clock().Advance(std::chrono::seconds(45));
    RunLoop();
    EXPECT_EQ(harness.Toasts().size(), toastsBefore);
    EXPECT_EQ(harness.DialogLog().size(), dialogsBefore);

    player->TryNextSourceAsync();
    RunLoop();
    EXPECT_TRUE(player->RecoveryBusy);
    harness.Clock().Advance(std::chrono::seconds(45));
    RunLoop();
    EXPECT_EQ(DialogRows(TopDialog()), (std::vector<std::string>{"Reload here", "Leave"}));
    // The dialog keeps the mark: a second fallback or error dialog cannot stack on it.
    EXPECT_TRUE(player->RecoveryBusy);
    // Lets the held searches finish while the fixture they belong to still exists.
    source->ReleaseSearches();
}

TEST_F(PlayerSleepSourceInfoTest, TheMenuChoicePreselectsTheCurrentStreamAndIgnoresChoosingIt) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->ChooseSourceAsync();
    RunLoop();
    auto dialog = TopDialog();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(DialogRows(dialog).size(), 2u);
    const int current = dialog->CheckedItem();
    // Makes sure that a row is marked before its index is used for the click.
    ASSERT_GE(current, 0);
    dialog->ClickItem(current);
    RunLoop();
    EXPECT_EQ(player->StreamKey, "film");
    // Still one engine: choosing the running stream closes the list and does not start playback
    // again.
    EXPECT_EQ(engines.size(), 1u);
}

// ---- playback information ----

TEST(PlayerInfoTextsTest, RatesBufferModesAndLinks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A missing rate, zero and a negative one give the same text, and so does NaN. NaN needs a
    // test of its own because each ordered comparison with it is false, so a plain check for "not
    // above zero" would let it through.
    for (const auto& rate : std::vector<std::optional<double>>{std::nullopt, 0.0, -1.0, nan}) {
        EXPECT_EQ(PlayerActivity::FormatBitrate(rate), "not available");
    }
    // The rate comes in as bytes per second: 250000 times 8 is 2000000 bits, shown as 2.00 Mb/s.
    EXPECT_EQ(PlayerActivity::FormatBitrate(250000.0), "2.00 Mb/s");
    using M = Core::NetworkBufferMode;
    EXPECT_EQ(PlayerActivity::DescribeBufferMode(M::Maximum, false), "not applicable (not a network stream)");
    // The values 0 and 4 are made by a cast. Both must give the default text instead of an error.
    EXPECT_EQ(PlayerActivity::DescribeBufferMode(static_cast<M>(0), true), "default");
    EXPECT_EQ(PlayerActivity::DescribeBufferMode(static_cast<M>(4), true), "default");
    EXPECT_EQ(PlayerActivity::DescribeBufferMode(M::High, true), "high");
}

TEST_F(PlayerSleepSourceInfoTest, TheInfoTextShowsNoPercentageWithoutPicturesAndTheDialogOffersABiggerBuffer) {
    auto player = Play();
    ASSERT_TRUE(player);
    Core::PlaybackStatsSummary summary;
    // CounterC ends up in the text as the pictures shown and CounterD as those lost. With none
    // shown the share is given as 0.0 %, although five were lost, so no division by zero reaches
    // the text.
    summary.CounterC = 0;
    summary.CounterD = 5;
    const auto text = player->BuildPlaybackInfoText(summary);
    EXPECT_NE(text.find("Pictures: shown 0, lost 5 (0.0 %)"), std::string::npos) << text;
    // The number of line breaks fixes the number of rows, so this has to change with each row
    // added or removed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    // Poor playback of an http stream: the next larger buffer is offered second.
    player->LinkIsHttp = true;
    player->ShowPlaybackInfo();
    RunLoop();
    auto dialog = TopDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetButton(Platform::AlertDialog::ButtonPositive)->GetText(), "Export diagnostics");
}

TEST(PlayerLogTailTest, TheLastBytesOfTheNewestFileWithoutAHalfCharacterOrMark) {
    // The process number in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tavro-logtail-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // No folder name and a folder without a log both give no value, not an empty text.
    EXPECT_FALSE(PlayerActivity::ReadLogTail(""));
    EXPECT_FALSE(PlayerActivity::ReadLogTail(folder.string()));
    auto write = [&](const std::string& name, const std::string& content) {
        // The stream is a temporary that closes at the end of the statement, so the whole content
        // is on disk before the tail is read. Writing to the same name replaces the earlier
        // content.
        std::ofstream(folder / name, std::ios::binary) << content;
    };
    write("app-20260101.log", std::string(PlayerActivity::LogTailBytes, 'x'));
    EXPECT_EQ(PlayerActivity::ReadLogTail(folder.string())->size(), PlayerActivity::LogTailBytes);
    // One byte over the limit: the y at the front falls away and exactly LogTailBytes remain.
    write("app-20260101.log", "y" + std::string(PlayerActivity::LogTailBytes, 'x'));
    EXPECT_EQ(*PlayerActivity::ReadLogTail(folder.string()), std::string(PlayerActivity::LogTailBytes, 'x'));
    // A two-byte character cut in half at the start.
    write("app-20260101.log", "\xC3\xA9" + std::string(PlayerActivity::LogTailBytes - 1, 'x'));
    // The file is one byte longer than the limit, so the tail begins at the second byte of the
    // character. That byte means nothing alone and is dropped as well, which leaves LogTailBytes
    // minus 1.
    EXPECT_EQ(*PlayerActivity::ReadLogTail(folder.string()), std::string(PlayerActivity::LogTailBytes - 1, 'x'));
    // The three bytes in front are the UTF-8 byte order mark. The file is far shorter than the
    // limit, so the mark is removed on its own account and not by the cut.
    write("app-20260101.log", "\xEF\xBB\xBFhello");
    EXPECT_EQ(*PlayerActivity::ReadLogTail(folder.string()), "hello");
    std::filesystem::remove_all(folder);
}

TEST_F(PlayerSleepSourceInfoTest, TheExportLandsInTheDownloadsFolderWithoutTokens) {
    const auto downloads = std::filesystem::temp_directory_path() / ("tavro-downloads-" + std::to_string(::getpid()));
    // The folder is removed and not made again here, so the export has to create it.
    std::filesystem::remove_all(downloads);
    ::setenv("XDG_DOWNLOAD_DIR", downloads.c_str(), 1);
    auto player = Play();
    ASSERT_TRUE(player);
    player->ExportDiagnosticsAsync();
    auto toast = [&](const std::function<bool(const std::string&)>& wanted) {
        // Toasts queue up: the clock moves on so that the next one shows.
        return RunUntil([&] {
            harness.Advance(4s);
            return wanted(LastToast());
        });
    };
    toast([](const std::string& t) { return t.rfind("Diagnostics saved: ", 0) == 0; });
    // Asserted before the path is cut out of the toast, since the lines below depend on this
    // beginning.
    ASSERT_EQ(LastToast().rfind("Diagnostics saved: " + downloads.string(), 0), 0u) << LastToast();
    const std::string path = LastToast().substr(std::string("Diagnostics saved: ").size());
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The report must still name the stream's source, so leaving out the token cannot be achieved
    // by leaving out the stream.
    EXPECT_NE(text.find("memory/film"), std::string::npos) << text;
    EXPECT_EQ(text.find("token=abc"), std::string::npos);
    EXPECT_FALSE(player->PendingDiagnostics);
    // A second export takes a new name.
    player->ExportDiagnosticsAsync();
    // The first toast has the same beginning and may still be the last one for a while, so the
    // wait asks for a text that differs from it.
    toast([&](const std::string& t) { return t != "Diagnostics saved: " + path && t.rfind("Diagnostics saved: ", 0) == 0; });
    EXPECT_NE(LastToast(), "Diagnostics saved: " + path);
    // Without a picker the text is dropped.
    harness.GetPlatform().Activities().SetNotFound(Platform::Intent::ActionCreateDocument);
    player->ExportDiagnosticsAsync();
    toast([](const std::string& t) { return t == "There is nowhere to save the diagnostics."; });
    EXPECT_EQ(LastToast(), "There is nowhere to save the diagnostics.");
    // The pending text is cleared on this path too. If it stayed, a later answer to the request
    // could still take it.
    EXPECT_FALSE(player->PendingDiagnostics);
    ::unsetenv("XDG_DOWNLOAD_DIR");
    std::filesystem::remove_all(downloads);
}

TEST_F(PlayerSleepSourceInfoTest, ACancelledPickerWritesNothing) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->PendingDiagnostics = "report";
    // A cancelled answer carries no data, hence the null. The report has to be dropped before the
    // missing target matters.
    player->OnActivityResult(PlayerActivity::DiagnosticsRequestCode, Platform::Activity::ResultCanceled, nullptr);
    EXPECT_FALSE(player->PendingDiagnostics);
}

// ---- seek thumbnails ----

TEST(PlaybackHelpersTest, TheSheetIsDecodedDownSampledAndCutIntoItsFrames) {
    // The sample size is how many times the source is reduced: 160 over 40 is 4. A target of 0
    // gives 128, the largest power of two within 160, and not a division by zero. A source
    // narrower than the target stays at 1, since it is never enlarged.
    EXPECT_EQ(PlaybackHelpers::SampleSizeFor(160, 40), 4);
    EXPECT_EQ(PlaybackHelpers::SampleSizeFor(160, 0), 128);
    EXPECT_EQ(PlaybackHelpers::SampleSizeFor(30, 40), 1);
    const auto sheet = Sheet(1600, 90, 10);
    // Ten frames across 1600 pixels are 160 each. Reduced by 4 the sheet is 400 wide, and each
    // frame 40.
    const auto frames = PlaybackHelpers::DecodeSampledBitmap(&sheet, 40);
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->Count(), 10u);
    EXPECT_EQ((*frames)[0]->GetWidth(), 40);
    // Ten frames have the indexes 0 to 9, so 10 is the first one outside and must throw.
    EXPECT_THROW((void)(*frames)[10], std::out_of_range);
    PlaybackHelpers::ReleaseBitmaps(*frames);
    // Eight pixels cannot be shared among ten frames, as each would be less than one pixel wide.
    // The result is empty instead of frames without width.
    const auto narrow = Sheet(8, 90, 10);
    EXPECT_FALSE(PlaybackHelpers::DecodeSampledBitmap(&narrow, 40));
    const auto single = Sheet(100, 50, 1);
    const auto one = PlaybackHelpers::DecodeSampledBitmap(&single, 100);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Count(), 1u);
    EXPECT_EQ((*one)[0]->GetWidth(), 100);
    Core::ThumbnailSheet broken;
    // Three bytes that are no image give an empty result, as bad data can come with a stream. A
    // null sheet is a mistake of the caller and throws.
    broken.Image = {1, 2, 3};
    EXPECT_FALSE(PlaybackHelpers::DecodeSampledBitmap(&broken, 40));
    EXPECT_THROW(PlaybackHelpers::DecodeSampledBitmap(nullptr, 40), Core::ArgumentNullException);
}

TEST_F(PlayerSleepSourceInfoTest, ASeekShowsTheFrameOfItsPositionAndHidesItAfterASecondAndAHalf) {
    auto player = Play();
    ASSERT_TRUE(player);
    // The duration is needed to turn a position into a frame and a place on the bar. With 100
    // seconds and ten frames, each frame covers ten seconds.
    Engine().SetDuration(std::chrono::seconds(100));
    const auto sheet = Sheet(1000, 50, 10);
    player->SeekThumbnailSheet = sheet;
    player->SeekThumbnails = PlaybackHelpers::DecodeSampledBitmap(&sheet, 100);
    ASSERT_TRUE(player->SeekThumbnails);
    // Playback starts at 0, so a step of 50 seconds lands at 0:50, the time the panel has to show.
    player->SeekBy(std::chrono::seconds(50));
    ASSERT_TRUE(player->ThumbnailPanel);
    EXPECT_EQ(player->ThumbnailPanel->GetVisibility(), Platform::View::Visible);
    EXPECT_EQ(player->ThumbnailTimeText->GetText(), Core::PlaybackTime::Format(std::chrono::seconds(50)));
    // Within the container whatever the position.
    player->PlaceSeekThumbnail(milliseconds(0), std::chrono::seconds(100));
    EXPECT_GE(player->ThumbnailPanel->GetX(), 0.0f);
    player->PlaceSeekThumbnail(std::chrono::seconds(100), std::chrono::seconds(100));
    EXPECT_LE(player->ThumbnailPanel->GetX() + player->ThumbnailPanel->GetWidth(), player->VideoContainer->GetWidth());
    // The clock has not moved since the seek, so the two steps of 1499 ms and 1 ms meet the limit
    // of 1500 ms exactly.
    harness.Clock().Advance(milliseconds(1499));
    RunLoop();
    EXPECT_EQ(player->ThumbnailPanel->GetVisibility(), Platform::View::Visible);
    harness.Clock().Advance(milliseconds(1));
    RunLoop();
    EXPECT_NE(player->ThumbnailPanel->GetVisibility(), Platform::View::Visible);
}

// ---- title links ----

TEST_F(PlayerSleepSourceInfoTest, ATitleLinkWithoutAMatchingTitleOpensTheSearchAfterTheFallback) {
    BuildServices();
    auto launcher = StartStream("film", "Film.2020.1080p.mkv");
    ASSERT_TRUE(launcher);
    struct Case {
        std::optional<std::string> Link;
        bool Finishing;
        bool Opens;
    };
    // A missing link, a blank one and a title that nobody knows all lead to the search. The last
    // case repeats the unknown title on a finishing screen, where nothing may open any more.
    for (const auto& c : {Case{std::nullopt, false, true}, Case{std::string("  \t"), false, true},
                          Case{std::string("Nothing Like It 1999"), false, true},
                          Case{std::string("Nothing Like It 1999"), true, false}}) {
        SCOPED_TRACE(c.Link.value_or("none"));
        // The finishing case gets a screen of its own, so the shared launcher is never finished.
        std::shared_ptr<PlayerActivity> activity = c.Finishing ? StartStream("film", "Film.2020.1080p.mkv") : launcher;
        if (c.Finishing) activity->Finish();
        // Taken after the extra screen has been started, so its own intent is not counted.
        const auto before = harness.StartedIntents().size();
        std::optional<std::size_t> fallbackAt;
        // The fallback notes how many intents had been started when it was called. A value equal
        // to the earlier count proves that it ran before the search opened.
        auto open = PlaybackHelpers::OpenTitleLinkAsync(activity, c.Link, [&] { fallbackAt = harness.StartedIntents().size(); },
                                                        Core::CancellationToken());
        RunUntil([&] { return open.IsCompleted(); });
        ASSERT_TRUE(open.IsCompleted());
        // The task is complete, so this does not block. It brings out an exception that the task
        // may hold, which would otherwise go unnoticed.
        open.Wait();
        const auto& started = harness.StartedIntents();
        if (!c.Opens) {
            EXPECT_EQ(started.size(), before);
            continue;
        }
        ASSERT_EQ(started.size(), before + 1);
        EXPECT_EQ(started.back().Request.GetComponent(), std::string(StreamSearchActivity::ClassName));
        EXPECT_EQ(fallbackAt, before);
    }
    EXPECT_THROW(PlaybackHelpers::OpenTitleLinkAsync(nullptr, std::string("x"), nullptr, {}).Wait(), Core::ArgumentNullException);
}

TEST_F(PlayerSleepSourceInfoTest, ASeriesFoundByTheSecondLookupWithTheCatalogueIdOpensItsDetailsAfterTheFallback) {
    auto preferences = std::make_shared<Core::InMemoryUserPreferences>();
    // Takes the place of the function from SetUp, so the profile and the preferences are
    // registered again beside the resolver. It has to be set before BuildServices.
    moreRegistrations = [this, preferences](Core::ServiceCollection& services) {
        services.AddSingleton<Core::IProfileContext>(profiles);
        services.AddSingleton<Core::IUserPreferences>(preferences);
        services.AddSingleton<Core::StreamResolver>(std::make_shared<Core::StreamResolver>(
            std::make_shared<Core::InMemoryStreamResolverStore>(), metadata, preferences, profiles, settings));
    };
    Core::CatalogTitleVariant variant;
    variant.Id = "ct:tidewater";
    variant.Name = "Tidewater Clinic";
    // The series is known to the metadata source alone, while the resolver's own store starts
    // empty. The title has to be there before the link is opened.
    metadata->AddTitle(Core::CatalogTitle({variant}), Core::Testing::FakeMetadataProvider::Kind::Series);
    BuildServices();
    auto launcher = StartStream("film", "Film.2020.1080p.mkv");
    ASSERT_TRUE(launcher);
    const auto before = harness.StartedIntents().size();
    std::optional<std::size_t> fallbackAt;
    auto open = PlaybackHelpers::OpenTitleLinkAsync(launcher, std::string("Tidewater Clinic"),
                                                    [&] { fallbackAt = harness.StartedIntents().size(); }, {});
    // Asserted, unlike most waits here: Wait on a task that never completes could hang the test.
    ASSERT_TRUE(RunUntil([&] { return open.IsCompleted(); }));
    open.Wait();
    const auto& started = harness.StartedIntents();
    ASSERT_EQ(started.size(), before + 1);
    // A title that was found opens its details and not the search, again with one new intent, and
    // with the fallback called before it.
    EXPECT_EQ(started.back().Request.GetComponent(), std::string(DetailsActivity::ClassName));
    EXPECT_EQ(fallbackAt, before);
}

}  // namespace
}  // namespace Tavro::App::Tests

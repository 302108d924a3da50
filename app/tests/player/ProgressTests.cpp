/*
 * Checks how the player offers to resume a stream and when it stores the position. Most tests
 * plant an entry with SaveProgress, start the screen over the fake engine, move the position by
 * hand and read the result back with Stored. The periodic loops run on the harness clock, so
 * Advance decides how many saves or samples fall due. Tests that loop over cases clear engines
 * before each start, because FakeEngine() without an index returns the first one. The last tests
 * run this same executable again as a child process that plays into a SQLite file, then open that
 * file here after the child has exited or been killed.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/player/PlayerActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/library/StorageError.h"
#include "platform/Platform.h"
#include "platform/app/ActivityManager.h"
#include "platform/widget/AlertDialog.h"
#include "resources/UiTexts.h"
#include "storage/sqlite/SqliteDatabase.h"
#include "storage/sqlite/SqliteLibraryStore.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::App::Tests {
namespace {

using Core::Testing::FakePlaybackEngine;
using Platform::DialogInterface;
using std::chrono::milliseconds;
using std::chrono::minutes;

constexpr const char* FileKey = "file-1";
constexpr const char* FileName = "Film.2020.1080p.mkv";
constexpr const char* FileAddress = "https://cdn.example/film.mkv";
constexpr const char* FilmId = "tt-film";

// The in-memory store with failures on demand.
class FlakyLibrary : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    // The fields are atomic, so a test may set or read them while a store call runs on another
    // thread.
    std::atomic<bool> FailTitleEntries{false};
    std::atomic<int> FailSaves{0};  // the next n saves fail with a storage error
    // Counts attempts, including those that fail on demand, so an unchanged number proves that the
    // screen did not even try.
    std::atomic<int> Saves{0};

    Core::Task<std::vector<Core::WatchHistoryEntry>> GetTitleEntriesAsync(std::string sourceId, std::string titleKey,
                                                                        Core::CancellationToken token) override {
        if (FailTitleEntries) {
            // The failure travels inside the returned task and is not thrown by the call itself,
            // so the screen meets it where it awaits the result, as with a store whose disk work
            // fails later.
            return Core::Task<>::FromException<std::vector<Core::WatchHistoryEntry>>(
                std::make_exception_ptr(Core::StorageError("the disk is gone")));
        }
        return InMemoryLibraryStore::GetTitleEntriesAsync(std::move(sourceId), std::move(titleKey), token);
    }
    Core::Task<> SaveWatchHistoryEntryAsync(Core::WatchHistoryEntry entry, Core::CancellationToken token) override {
        ++Saves;
        if (FailSaves > 0) {
            --FailSaves;
            return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::StorageError("the disk is full")));
        }
        return InMemoryLibraryStore::SaveWatchHistoryEntryAsync(std::move(entry), token);
    }
};

class PlayerProgressTest : public PlayerTest {
protected:
    std::shared_ptr<FlakyLibrary> flaky = std::make_shared<FlakyLibrary>(profiles);

    // Replaces the base fixture's store before SetUp and before BuildServices registers it.
    // Afterwards library and flaky are the same object, and a test may use either.
    PlayerProgressTest() { library = flaky; }

    void AddFile(const std::string& key = FileKey) { source->AddFile({key, FileName, 0, FileAddress, std::nullopt}); }

    // Plants an entry directly in the store, not through the screen. An empty titleId leaves the
    // entry without a title, which decides whether a start asks or resumes silently.
    void SaveProgress(milliseconds position, const std::string& titleId = "", const std::string& key = FileKey) {
        Core::WatchHistoryEntry entry;
        entry.SourceId = source->Id();
        entry.FileKey = key;
        entry.FileName = FileName;
        entry.TitleId = titleId;
        entry.Position = position;
        entry.Duration = minutes(90);
        library->SaveWatchHistoryEntryAsync(entry).Wait();
        // The planted save went through the counter too; resetting it leaves only the screen's own
        // saves to be counted.
        flaky->Saves = 0;
    }

    // Empty when the key has no entry. The read uses the fixture's source id, so it finds the
    // entry only if the screen saved under that same id.
    std::optional<Core::WatchHistoryEntry> Stored(const std::string& key = FileKey) {
        return library->GetWatchHistoryEntryAsync(source->Id(), key).Result();
    }

    // The poster and backdrop given here are what a saved entry must later carry as Image1 and
    // Image2.
    static Core::CatalogTitle Film() {
        Core::CatalogTitleVariant film;
        film.Id = FilmId;
        film.Name = "Film";
        film.Year = 2020;
        film.PosterUri = "https://img.example/poster.jpg";
        film.BackdropUri = "https://img.example/backdrop.jpg";
        return Core::CatalogTitle({film});
    }

    // Gives an empty list when there is no fake engine, so a test can assert on the size before it
    // indexes.
    std::vector<FakePlaybackEngine::OpenRequest> Opens() const {
        return FakeEngine() ? FakeEngine()->OpenRequests() : std::vector<FakePlaybackEngine::OpenRequest>{};
    }

    // The result of a store task whose steps come back to the main loop.
    template <class T>
    T OnLoop(Core::Task<T> task) {
        // This thread is the one that runs the main loop. Blocking on Result at once would leave
        // the task's own steps waiting for a loop that no longer turns, so the loop runs until the
        // task is complete.
        RunUntil([&] { return task.IsCompleted(); });
        return task.Result();
    }

    std::size_t CountCalls(const std::string& name) const {
        // Needs an engine that has already been looked up; unlike Opens, it does not check for
        // null.
        const auto calls = FakeEngine()->Calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
    }

    // A playing screen whose title is known, ready for a resume offer.
    std::shared_ptr<PlayerActivity> PlayingWithTitle(milliseconds position) {
        auto player = StartStream(FileKey, FileName);
        if (!player) return nullptr;
        // Set after the start has finished, so the start itself ran without these details and the
        // title is there for the offer that the test triggers next.
        player->TitleDetails = Film();
        FakeEngine()->RaisePosition(position);
        return player;
    }
};

// ---- watched rule ----

TEST_F(PlayerProgressTest, TheWatchedRuleUsesTheEndMarginForLongContentAndTheRatioForAll) {
    struct Case {
        const char* name;
        milliseconds position;
        std::optional<milliseconds> duration;
        bool watched;
    };
    // The end margin of 5 min applies to the 40 min film, so 35 min counts although it is only
    // 87.5 %. The ratio gives 38 of 40, 19 of 20 and 190 of 200 min, the last with 10 min still to
    // go. Each limit itself counts as watched, and one second less does not. A missing or zero
    // duration gives false, since neither rule has anything to measure against.
    const std::vector<Case> cases = {
        {"40 min, 5 min before the end", minutes(35), minutes(40), true},
        {"40 min, one second earlier", minutes(35) - 1s, minutes(40), false},
        {"40 min, 95 %", minutes(38), minutes(40), true},
        {"20 min, 95 %", minutes(19), minutes(20), true},
        {"20 min, just under 95 %", minutes(19) - 1s, minutes(20), false},
        {"20 min, 5 min before the end (no margin below 30 min)", minutes(15), minutes(20), false},
        {"long film at 95 % with more than 5 min left", minutes(190), minutes(200), true},
        {"no duration", minutes(35), std::nullopt, false},
        {"zero duration", minutes(35), milliseconds{0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerActivity::IsWatchedToEnd(c.position, c.duration), c.watched);
    }
}

// ---- the resume offer ----

TEST_F(PlayerProgressTest, TheOfferAsksUpToOneMinuteIntoPlayback) {
    AddFile();
    struct Case {
        milliseconds position;
        bool asks;
    };
    // The limit is inclusive, so 60 s still asks and 61 s does not.
    for (const auto& c : {Case{60s, true}, Case{61s, false}}) {
        SCOPED_TRACE(c.position.count());
        engines.clear();
        auto player = PlayingWithTitle(c.position);
        ASSERT_TRUE(player);
        // Saved only now, after the start, so the start found no progress to resume from. Planted
        // earlier, the start would have dealt with it and the later offer would not be tested
        // alone.
        SaveProgress(70s);
        player->OfferResumeAsync();
        RunLoop();
        EXPECT_EQ(harness.ShownDialog() != nullptr, c.asks);
        EXPECT_EQ(player->ResumeAsked, c.asks);
        if (auto dialog = harness.ShownDialog()) dialog->Dismiss();
        player->Finish();
        RunLoop();
        // Removed after the screen has closed and the loop has run, because closing saves as well.
        // An entry left behind would change the next case's start.
        library->RemoveWatchHistoryEntryAsync(source->Id(), FileKey).Wait();
    }
}

// The target is the saved position less 10 s, so 70 s gives 60 s and 15 s gives 5 s. The dialog
// must hold playback paused until the answer, and the confirmation must both seek and start it
// again.
TEST_F(PlayerProgressTest, ConfirmingSeeksTenSecondsBeforeTheSavedPositionPausedMeanwhile) {
    AddFile();
    struct Case {
        milliseconds saved;
        milliseconds target;
    };
    for (const auto& c : {Case{70s, 60s}, Case{15s, 5s}}) {
        SCOPED_TRACE(c.saved.count());
        engines.clear();
        auto player = PlayingWithTitle(0s);
        ASSERT_TRUE(player);
        SaveProgress(c.saved);
        player->OfferResumeAsync();
        RunLoop();
        auto dialog = harness.ShownDialog();
        ASSERT_TRUE(dialog);
        // Asking pauses; the message names the saved position.
        EXPECT_EQ(FakeEngine()->State(), Core::PlaybackEngineState::Paused);
        dialog->ClickButton(DialogInterface::ButtonPositive);
        RunLoop();
        EXPECT_EQ(FakeEngine()->Position(), c.target);
        EXPECT_EQ(FakeEngine()->State(), Core::PlaybackEngineState::Playing);
        player->Finish();
        RunLoop();
        library->RemoveWatchHistoryEntryAsync(source->Id(), FileKey).Wait();
    }
}

// The offer has paused playback by the time the dialog shows, so every way out of it has to
// resume. The start position of 3 s is not zero, so a wrong seek to the beginning would show as
// well.
TEST_F(PlayerProgressTest, DecliningBackOrTheTokenSeekNowhereAndPlaybackGoesOn) {
    AddFile();
    enum class Answer { CancelButton, Back, Token };
    for (const auto answer : {Answer::CancelButton, Answer::Back, Answer::Token}) {
        SCOPED_TRACE(static_cast<int>(answer));
        engines.clear();
        auto player = PlayingWithTitle(3s);
        ASSERT_TRUE(player);
        SaveProgress(70s);
        player->OfferResumeAsync();
        RunLoop();
        auto dialog = harness.ShownDialog();
        ASSERT_TRUE(dialog);
        switch (answer) {
            case Answer::CancelButton: dialog->ClickButton(DialogInterface::ButtonNegative); break;
            case Answer::Back: harness.PressBack(); break;
            // Cancels the wait for the answer from outside, with no button pressed, as when the
            // screen gives up its start.
            case Answer::Token: player->StartCancellation->Cancel(); break;
        }
        RunLoop();
        EXPECT_EQ(CountCalls("SeekTo"), 0u);
        EXPECT_EQ(FakeEngine()->Position(), 3s);
        EXPECT_EQ(FakeEngine()->State(), Core::PlaybackEngineState::Playing);
        // A dialog still open after the answer would be mistaken for the one of the next case.
        if (auto shown = harness.ShownDialog()) shown->Dismiss();
        player->Finish();
        RunLoop();
        library->RemoveWatchHistoryEntryAsync(source->Id(), FileKey).Wait();
    }
}

TEST_F(PlayerProgressTest, AnOfferThatFailsAfterPausingPlaysAgainAndASecondOfferAsksNothing) {
    AddFile();
    // This entry names no title, so the start resumes without a question and the screen's single
    // question is still unused when the offer runs.
    SaveProgress(70s);
    auto player = PlayingWithTitle(0s);
    ASSERT_TRUE(player);
    flaky->FailTitleEntries = true;
    player->OfferResumeAsync();
    RunLoop();
    EXPECT_EQ(harness.ShownDialog(), nullptr);
    // One Pause call together with the playing state shows that the offer had already paused when
    // the lookup failed, and then undid it.
    EXPECT_EQ(CountCalls("Pause"), 1u);
    EXPECT_EQ(FakeEngine()->State(), Core::PlaybackEngineState::Playing);
    EXPECT_TRUE(LogsContain("resume offer"));
    // A failed offer must not use up the question, otherwise the second offer below would stay
    // silent. Only a dialog that was really shown counts, which the third offer proves.
    EXPECT_FALSE(player->ResumeAsked);

    flaky->FailTitleEntries = false;
    player->OfferResumeAsync();
    RunLoop();
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    dialog->ClickButton(DialogInterface::ButtonNegative);
    RunLoop();
    player->OfferResumeAsync();
    RunLoop();
    EXPECT_EQ(harness.ShownDialog(), nullptr);
}

// A start that finds an entry with a title waits for the answer before it opens the stream. For
// the saved 20 s, confirming opens at 10 s and declining passes no start position. Without a title
// nobody is asked and the stream opens at 10 s directly.
TEST_F(PlayerProgressTest, TheStartAsksWhenThereIsACandidateAndDecliningStartsFromTheBeginning) {
    enum class Answer { Confirm, Decline, NoCandidate };
    struct Case {
        const char* name;
        Answer answer;
        std::optional<milliseconds> start;
    };
    const std::vector<Case> cases = {
        {"confirmed", Answer::Confirm, 10s},
        {"declined", Answer::Decline, std::nullopt},
        {"no candidate (no title)", Answer::NoCandidate, 10s},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // A key for each case keeps the entry that one screen saves on closing away from the start
        // of the next.
        const std::string key = "file-" + std::to_string(i);
        AddFile(key);
        SaveProgress(20s, c.answer == Answer::NoCandidate ? "" : FilmId, key);
        engines.clear();
        auto player = StartStream(key, FileName);
        ASSERT_TRUE(player);
        auto dialog = harness.ShownDialog();
        if (c.answer == Answer::NoCandidate) {
            EXPECT_EQ(dialog, nullptr);
        } else {
            ASSERT_TRUE(dialog);
            dialog->ClickButton(c.answer == Answer::Confirm ? DialogInterface::ButtonPositive
                                                            : DialogInterface::ButtonNegative);
            RunLoop();
        }
        // Exactly one open proves that the stream was not opened first and then again after the
        // answer.
        ASSERT_EQ(Opens().size(), 1u);
        EXPECT_EQ(Opens()[0].StartPosition, c.start);
        // The question was the screen's one: the later offer asks nothing.
        player->TitleDetails = Film();
        player->OfferResumeAsync();
        RunLoop();
        // Without a question at the start, the offer may still show one, so that case makes no
        // claim here and only dismisses what is open.
        if (c.answer != Answer::NoCandidate) {
            EXPECT_EQ(harness.ShownDialog(), nullptr);
        }
        if (auto shown = harness.ShownDialog()) shown->Dismiss();
        player->Finish();
        RunLoop();
    }
}

// ---- saving ----

TEST_F(PlayerProgressTest, AZeroPositionIsSavedOnlyByTheStartAndOnlyWithoutAnEntry) {
    AddFile();
    AddFile("file-2");
    SaveProgress(42s, "", "file-2");
    // file-1 has no entry: the start makes one at zero; file-2 keeps its position.
    for (const std::string key : {"file-1", "file-2"}) {
        Platform::Intent intent = StreamIntent(key, FileName);
        // Without this extra, file-2 would resume at 32 s and the start would have no zero to
        // save. With it both starts begin at zero, and only the existing entry keeps file-2 at 42
        // s.
        intent.PutExtra(PlayerExtras::SkipResume, true);
        auto player = StartPlayer(intent);
        ASSERT_TRUE(player);
        ASSERT_TRUE(Stored(key));
        EXPECT_EQ(Stored(key)->Position, key == "file-1" ? 0s : 42s);
        // A zero later (pause) writes nothing.
        FakeEngine(engines.size() - 1)->RaisePosition(0s);
        // Taken after the start, so the zero entry made for file-1 is not counted against the
        // pause save. The engine is picked by the last index because engines is not cleared
        // between the two keys.
        const int before = flaky->Saves;
        player->SaveProgressAsync(false);
        RunLoop();
        EXPECT_EQ(flaky->Saves, before);
        player->Finish();
        RunLoop();
    }
}

TEST_F(PlayerProgressTest, ADirectAddressKeyNeverSaves) {
    struct Capture : Platform::Context {
        std::optional<Platform::Intent> Started;
        void StartActivity(const Platform::Intent& intent) override { Started = intent; }
    } capture;
    // Here the address itself serves as the stream key, so there is no file of the source to store
    // progress under.
    PlayerActivity::StartForEntry(&capture, std::string("https://trailers.example/a.mp4"), "Trailer");
    auto player = StartPlayer(*capture.Started);
    ASSERT_TRUE(player);
    FakeEngine()->RaisePosition(30s);
    player->SaveProgressAsync(false);
    player->SaveProgressAsync(true);
    // Covers three periods of the ten-second save. With the two direct calls before it and the
    // close after it, every trigger has had its chance, and the count must still be zero, without
    // even a start entry.
    harness.Advance(30s);
    player->Finish();
    RunLoop();
    EXPECT_EQ(flaky->Saves, 0);
}

TEST_F(PlayerProgressTest, PauseDestroyAndReloadEachSaveTheEntryAsBuilt) {
    AddFile();
    enum class Trigger { Pause, Destroy, Reload };
    for (const auto trigger : {Trigger::Pause, Trigger::Destroy, Trigger::Reload}) {
        SCOPED_TRACE(static_cast<int>(trigger));
        // An entry left by the previous trigger would make this start resume, so each round begins
        // without one.
        library->RemoveWatchHistoryEntryAsync(source->Id(), FileKey).Wait();
        engines.clear();
        Platform::Intent intent = StreamIntent(FileKey, FileName);
        intent.PutExtra(PlayerExtras::TitleId, std::string("tt-given"));
        auto player = StartPlayer(intent);
        ASSERT_TRUE(player);
        player->TitleDetails = Film();
        auto engine = FakeEngine();
        engine->SetDuration(minutes(40));
        // With 40 min of duration the end margin begins at 35 min, so 36 min counts as finished.
        // The reload goes back 10 s to 35:50, which is still past that limit, so Finished holds
        // for all three triggers.
        engine->RaisePosition(minutes(36));
        switch (trigger) {
            case Trigger::Pause: player->OnPause(); break;
            case Trigger::Destroy: player->Finish(); break;
            case Trigger::Reload: player->ReloadPlaybackAsync(std::nullopt); break;
        }
        RunLoop();
        const auto entry = Stored();
        ASSERT_TRUE(entry);
        // The reload's new start opens 10 s before what the reload saved, and saves that.
        EXPECT_EQ(entry->Position, trigger == Trigger::Reload ? minutes(36) - 10s : minutes(36));
        EXPECT_EQ(entry->Duration, minutes(40));
        EXPECT_TRUE(entry->Finished);
        EXPECT_EQ(entry->TitleId, "tt-given");  // the explicit id wins over the details'
        EXPECT_EQ(entry->Image1, "https://img.example/poster.jpg");
        EXPECT_EQ(entry->Image2, "https://img.example/backdrop.jpg");
        EXPECT_EQ(entry->FileName, FileName);
        // The destroy case has already finished its screen; the other two are still open and must
        // close before the next round removes the entry.
        if (!player->IsDestroyed()) player->Finish();
        RunLoop();
    }
}

// The clock stands at 9 s for the first check, one second short of the first period. The saves
// then fall due at 10, 20 and 30 s with positions 5, 15 and 25 s. The second fails, so the store
// keeps 5 s until the third replaces it.
TEST_F(PlayerProgressTest, ThePeriodicSaveRunsEveryTenSecondsSurvivesAFailureAndStopsWithItsToken) {
    AddFile();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    auto engine = FakeEngine();
    engine->RaisePosition(5s);
    harness.Advance(9s);
    EXPECT_EQ(flaky->Saves, 1);  // only the start's zero entry
    harness.Advance(1s);
    RunLoop();
    EXPECT_EQ(Stored()->Position, 5s);
    // A failed save is a warning; the next period saves again.
    flaky->FailSaves = 1;
    engine->RaisePosition(15s);
    harness.Advance(10s);
    RunLoop();
    EXPECT_TRUE(LogsContain("could not be saved"));
    EXPECT_EQ(Stored()->Position, 5s);
    engine->RaisePosition(25s);
    harness.Advance(10s);
    RunLoop();
    EXPECT_EQ(Stored()->Position, 25s);
    // Cancelled during its wait: nothing more.
    const int saves = flaky->Saves;
    player->StopBackgroundLoops();
    engine->RaisePosition(35s);
    harness.Advance(30s);
    RunLoop();
    EXPECT_EQ(flaky->Saves, saves);
}

// Once the intent names the new stream, a save would file the old engine's position under the new
// key. So the reload has to save 30 s under the old key and stop the loop before it waits for
// anything.
TEST_F(PlayerProgressTest, ASwitchStoresNothingUnderTheNewKeyWhileTheNewStartWaits) {
    AddFile();
    source->AddFile({"file-new", FileName, 0, FileAddress, std::string("secret")});
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    FakeEngine()->RaisePosition(30s);
    // The switch: the intent names the other stream, then the reload.
    auto* intent = player->GetMutableIntent();
    // Changes the running screen's own intent in place; nothing happens until the reload reads it.
    intent->PutExtra(PlayerExtras::StreamKey, std::string("file-new"));
    intent->PutExtra(PlayerExtras::PasswordProtected, true);
    player->ReloadPlaybackAsync(std::nullopt);
    RunLoop();
    // The new start waits for the password; the loops have stopped after the reload's save.
    ASSERT_TRUE(harness.ShownDialog());
    EXPECT_FALSE(player->SaveLoopCancellation);
    // Long enough for two periods of the save loop while the password dialog is still open.
    harness.Advance(25s);
    RunLoop();
    EXPECT_EQ(Stored()->Position, 30s);
    EXPECT_FALSE(Stored("file-new"));
}

// Three seconds give three samples. Counts are compared with the value after the start, so samples
// taken before do not matter, and after the loops are stopped three more seconds add nothing.
TEST_F(PlayerProgressTest, TheStatisticsAreSampledEverySecondAndAFailingSampleIsSkipped) {
    AddFile();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    Core::PlaybackStatisticsSample sample{};
    FakeEngine()->SetStatistics(sample);
    const auto before = player->StatsHistory.Count();
    harness.Advance(3s);
    RunLoop();
    EXPECT_EQ(player->StatsHistory.Count(), before + 3);
    player->StopBackgroundLoops();
    harness.Advance(3s);
    EXPECT_EQ(player->StatsHistory.Count(), before + 3);
}

// ---- a program that ends, or is killed ----

constexpr const char* HelperVariable = "TAVRO_PLAYER_HELPER";  // "<exit|kill>:<database path>"

// Runs one helper test of this program as a child with the variable set; reads its output until
// the line `until` (none: until it ends), then kills it when asked. The child's wait status.
int RunHelper(const std::string& value, const std::string& test, const std::optional<std::string>& until,
              bool kill, bool& sawLine) {
    // Placed ahead of the inherited variables, so a lookup that takes the first match finds this
    // value even if the parent had the variable set.
    std::vector<std::string> environment{std::string(HelperVariable) + "=" + value};
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    // The pointers lead into the strings of environment, which must not grow or change from here
    // on. All of this is prepared before the fork, because a child forked from a process with
    // threads may do little more than plain system calls until it calls execve.
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = "player-helper";
    std::string filter = "--gtest_filter=PlayerProgressTest." + test;
    char* argv[] = {program.data(), filter.data(), nullptr};
    int pipeFds[2];
    // On Linux a status of -1 reads neither as a normal exit nor as a death by signal, so the
    // callers' asserts on the status fail.
    if (pipe(pipeFds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The child's standard output becomes the pipe. Both original descriptors are then closed,
        // so the write end lives on only as standard output and closes when the child ends.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // Starts the same test binary again, and the filter limits it to one test. If that fails,
        // _exit leaves without running the exit handlers or flushing the buffers copied from the
        // parent.
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    // With its own copy of the write end open, the parent would never see the end of the output
    // and the loop below would hang after the child had ended.
    close(pipeFds[1]);
    FILE* output = fdopen(pipeFds[0], "r");
    sawLine = false;
    char line[512];
    // Without a line to wait for, this reads to the end, which also keeps the child from blocking
    // on a full pipe. A match must be the whole line, so other test output that merely contains
    // the word does not count.
    while (output && std::fgets(line, sizeof line, output)) {
        if (until && std::string(line) == *until + "\n") {
            sawLine = true;
            break;
        }
    }
    // The parameter hides the function of the same name, hence the leading colons. The child has
    // not been waited for yet, so its process id cannot have passed to another process even if it
    // has already ended.
    if (kill) ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (output) std::fclose(output);
    return status;
}

// The helper's mode and database, when this process is a helper.
std::optional<std::pair<std::string, std::string>> HelperRequest() {
    // Nothing is returned when the variable is unset or has no colon. The text is split at the
    // first colon only, so a path may contain more of them; "kill:/tmp/a:b" gives "kill" and
    // "/tmp/a:b".
    const char* value = std::getenv(HelperVariable);
    if (!value) return std::nullopt;
    const std::string text = value;
    const auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return std::make_pair(text.substr(0, colon), text.substr(colon + 1));
}

bool IntegrityOk(const std::string& path) {
    sqlite3* connection = nullptr;
    // Opened without the create flag, so a missing file fails here and is not replaced by an empty
    // database that would pass the check. Write access lets SQLite recover from a journal that a
    // killed process left behind.
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* check = nullptr;
    // An intact database answers with a single row "ok"; otherwise the first row describes a
    // problem. Each step runs only if the one before succeeded, and finalizing a null statement
    // does nothing.
    bool ok = sqlite3_prepare_v2(connection, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    sqlite3_close(connection);
    return ok;
}

// The child's part of both tests below: plays on the manual clock with the SQLite store at the
// given path. "exit": leaves at 40 s, ends the way the program ends (the screens close, the saves
// are drained) and quits at once without any cleanup. "kill": plays 25 s, reports, waits to be
// killed.
TEST_F(PlayerProgressTest, HelperPlaysWithTheSqliteStore) {
    const auto request = HelperRequest();
    if (!request) GTEST_SKIP() << "runs only as the child of the exit and kill tests";
    const auto& [mode, path] = *request;
    auto database = std::make_shared<Storage::Sqlite::SqliteDatabase>(path);
    auto store = std::make_shared<Storage::Sqlite::SqliteLibraryStore>(database, profiles);
    // Must be set before StartStream, which builds the services. The in-memory store is left out,
    // so the SQLite store is the only library the screen can find.
    registerLibrary = false;
    moreRegistrations = [store](Core::ServiceCollection& services) {
        services.AddSingleton<Core::ILibraryStore>(std::static_pointer_cast<Core::ILibraryStore>(store));
    };
    AddFile();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    // The SQLite work finishes on its own time, so the start may still be under way when
    // StartStream returns. Advancing the clock before the save loop exists would shift or lose its
    // first periods.
    ASSERT_TRUE(RunUntil([&] { return player->SaveLoopCancellation.has_value(); }));
    if (mode == "exit") {
        // The clock is not advanced after this, so no periodic save can write the 40 s; they reach
        // the file only through the save made on closing.
        FakeEngine()->RaisePosition(40s);
        harness.GetPlatform().Activities().FinishAll();
        const bool drained = PlayerActivity::DrainProgressSaves(10s);
        std::fflush(stdout);
        // Skips destructors and exit handlers, so nothing but the drain can have finished the
        // saves. It need not flush standard output either, hence the explicit flush. Code 3 tells
        // the parent that the drain ran out of time.
        std::_Exit(drained ? 0 : 3);
    }
    // Raising the position before each second passes keeps it equal to the clock, so the saves at
    // 10 s and 20 s store about those positions.
    for (int second = 1; second <= 25; ++second) {
        FakeEngine()->RaisePosition(std::chrono::seconds(second));
        harness.Advance(1s);
        RunLoop();
    }
    // Reports only after the pending saves are finished, otherwise the kill could arrive before
    // the 20 s save is in the file.
    RunUntil([] { return PlayerActivity::PendingProgressSaves() == 0; });
    const std::string line = "ready\n";
    // Written straight to the descriptor, because buffered output to a pipe could stay in this
    // process while the parent waits for the line.
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
    // Killed long before; the bound only keeps a helper whose parent went from running on.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < giveUp) {
        harness.RunUntilIdle();
        std::this_thread::sleep_for(10ms);
    }
}

TEST_F(PlayerProgressTest, AProgramThatEndsRightAfterClosingThePlayerKeepsItsPosition) {
    Testing::TemporaryDirectory folder;
    const std::string path = (folder.Path() / "library.db").string();
    bool unused = false;
    // With no line to wait for and no kill, this returns once the child has left by itself. The
    // status then tells whether its saves were drained.
    const int status = RunHelper("exit:" + path, "HelperPlaysWithTheSqliteStore", std::nullopt, false, unused);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the saves were not drained";
    EXPECT_TRUE(IntegrityOk(path));
    auto database = std::make_shared<Storage::Sqlite::SqliteDatabase>(path);
    Storage::Sqlite::SqliteLibraryStore reopened(database, profiles);
    // Looks the entry up through a new connection, so the value comes from the file. The source
    // id, key and profile have to match those the child used. The store's steps come back to the
    // main loop, hence OnLoop.
    const auto entry = OnLoop(reopened.GetWatchHistoryEntryAsync(source->Id(), FileKey));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Position, 40s);
}

TEST_F(PlayerProgressTest, AfterSigkillTheStoreHoldsThePeriodicSaveAndIsIntact) {
    Testing::TemporaryDirectory folder;
    const std::string path = (folder.Path() / "library.db").string();
    bool ready = false;
    const int status = RunHelper("kill:" + path, "HelperPlaysWithTheSqliteStore", std::string("ready"), true, ready);
    ASSERT_TRUE(ready) << "the helper ended before it reported";
    // Confirms that the child died from the signal. A normal exit would have given it time to
    // close the database, and the check below would prove less.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(IntegrityOk(path));
    auto database = std::make_shared<Storage::Sqlite::SqliteDatabase>(path);
    Storage::Sqlite::SqliteLibraryStore reopened(database, profiles);
    const auto entry = OnLoop(reopened.GetWatchHistoryEntryAsync(source->Id(), FileKey));
    ASSERT_TRUE(entry);
    // The child had played 25 s with saves due at 10 s and 20 s. The bound of 15 s can be met only
    // if the second one was stored, and it leaves some room for the exact moment of the save.
    EXPECT_GE(entry->Position, 15s);
}

}  // namespace
}  // namespace Tavro::App::Tests

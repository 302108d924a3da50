/*
 * Drives the player's start path from the intent to the engine's open request, with fake engines,
 * an in-memory source and real setting objects over test storage. A test typically prepares stored
 * state, starts a player, lets the loop settle, then compares the recorded open requests, toasts,
 * dialogs and log lines with what the start should have produced. A reload runs the same path
 * again on the same screen and engine, so its request is appended to that engine's list. State
 * must be stored before the start that reads it, and tests that loop over cases reset shared state
 * between rounds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/host/AppService.h"
#include "app/host/LauncherActivity.h"
#include "app/player/PlayerActivity.h"
#include "app/settings/StartGateActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/library/StorageError.h"
#include "core/settingobjects/InfoActionSetting.h"
#include "core/settingobjects/NextItemSetting.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "core/settingobjects/PlayerStartSetting.h"
#include "platform/Platform.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Uri.h"
#include "platform/media/AudioManager.h"
#include "platform/os/SystemProperties.h"
#include "platform/widget/AlertDialog.h"
#include "sources/webshare/WebshareApiException.h"

namespace Tavro::App::Tests {
namespace {

using Core::Testing::FakePlaybackEngine;
using Platform::DialogInterface;
using std::chrono::milliseconds;

constexpr const char* FileKey = "file-1";
// The name carries a title and a year because the title lookup test matches it against a catalogue
// title called Film from 2020.
constexpr const char* FileName = "Film.2020.1080p.mkv";
constexpr const char* FileAddress = "https://cdn.example/film.mkv";

// GoogleTest builds a new fixture object for each test, so fixture members need resetting only
// between the rounds of a loop inside one test, not between tests.
class PlayerStartTest : public PlayerTest {
protected:
    // Without a password the file is registered as open to everyone; with one, the source refuses
    // to resolve it until that password is given. Call it before the start, as the start resolves
    // the key against this source.
    void AddFile(std::optional<std::string> password = std::nullopt) {
        source->AddFile({FileKey, FileName, 0, FileAddress, password});
    }

    // Blocks until the entry is stored, so a start that follows is sure to find it. The 90 minute
    // duration keeps the positions used here, at most 120 s, far away from the end of the film.
    void SaveProgress(milliseconds position, const std::string& key = FileKey) {
        Core::WatchHistoryEntry entry;
        entry.SourceId = source->Id();
        entry.FileKey = key;
        entry.FileName = FileName;
        entry.Position = position;
        entry.Duration = std::chrono::minutes(90);
        library->SaveWatchHistoryEntryAsync(entry).Wait();
    }

    // With no engine created yet, or after engines.clear(), the result is an empty list rather
    // than a null access, so a test can also use it to show that nothing was opened. The list is a
    // copy: call it again after a reload instead of keeping an old result.
    std::vector<FakePlaybackEngine::OpenRequest> Opens() const {
        return FakeEngine() ? FakeEngine()->OpenRequests() : std::vector<FakePlaybackEngine::OpenRequest>{};
    }

    // Returns an empty string when no toast was shown, so a test that must tell the two apart
    // compares the number of toasts as well.
    std::string LastToast() { return harness.Toasts().empty() ? std::string() : harness.Toasts().back().Text; }

    // Answers the password question shown now.
    void AnswerPassword(const std::optional<std::string>& password) {
        // The assertion leaves only this helper, not the calling test, so callers still check the
        // dialog or the open requests afterwards.
        auto dialog = harness.ShownDialog();
        ASSERT_TRUE(dialog);
        if (password) {
            harness.TypeText(*password);
            dialog->ClickButton(DialogInterface::ButtonPositive);
        } else {
            dialog->ClickButton(DialogInterface::ButtonNegative);
        }
        // The click only hands over the answer; the waiting start continues when the loop runs, so
        // the next dialog or open request can be checked right after this call.
        RunLoop();
    }

    Core::Task<> Reload(PlayerActivity& player, std::optional<milliseconds> position) {
        // The position is optional: a value is used exactly as given, while nullopt makes the
        // reload look at the saved progress again. The task is returned after the loop has run, so
        // a caller can check that the reload completed.
        auto task = player.ReloadPlaybackAsync(position);
        RunLoop();
        return task;
    }
};

// ---- the start position ----

TEST_F(PlayerStartTest, TheEngineOpensAtThePendingPositionOrTheSavedProgress) {
    // Each row combines a saved position, the skip-resume extra and a reload position. Saved
    // progress counts from 15 s on and is wound back by 10 s, so 15 s opens at 5 s while 14 s
    // opens at the beginning. A reload position is neither wound back nor held to the 15 s limit:
    // 42 s stays 42 s and 1 s stays 1 s, even with skip resume set.
    struct Case {
        const char* name;
        std::optional<milliseconds> saved;
        bool skipResume;
        std::optional<milliseconds> pending;  // given to a reload of the started screen
        std::optional<milliseconds> expected;
    };
    const std::vector<Case> cases = {
        {"nothing saved", std::nullopt, false, std::nullopt, std::nullopt},
        {"14 s saved", 14s, false, std::nullopt, std::nullopt},
        {"15 s saved", 15s, false, std::nullopt, 5s},
        {"15 s saved, skip resume", 15s, true, std::nullopt, std::nullopt},
        {"14 s saved, skip resume", 14s, true, std::nullopt, std::nullopt},
        {"pending over saved", 15s, false, 42s, 42s},
        {"pending with skip resume", 15s, true, 42s, 42s},
        {"pending without saved", std::nullopt, false, 1s, 1s},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case gets its own key, file-0 to file-6, so progress saved by an earlier case, or
        // by its player on closing, cannot become the start position of a later one.
        const std::string key = "file-" + std::to_string(i);
        source->AddFile({key, FileName, 0, FileAddress, std::nullopt});
        if (c.saved) SaveProgress(*c.saved, key);
        Platform::Intent intent = StreamIntent(key, FileName);
        if (c.skipResume) intent.PutExtra(PlayerExtras::SkipResume, true);
        // Drops the previous case's engine so that the counts below cover this player alone.
        engines.clear();
        auto player = StartPlayer(intent);
        ASSERT_TRUE(player);
        if (c.pending) Reload(*player, c.pending);
        // A reload reuses the engine, so a case with a pending position has two requests: the
        // first from the normal start and the last, which is checked, from the reload.
        ASSERT_EQ(Opens().size(), c.pending ? 2u : 1u);
        EXPECT_EQ(Opens().back().StartPosition, c.expected);
        player->Finish();
        RunLoop();
    }
}

TEST_F(PlayerStartTest, AStartOpensAtTheSavedPositionAndAReloadAtItsOwnWithoutSkipResume) {
    AddFile();
    SaveProgress(15s);
    Platform::Intent intent = StreamIntent(FileKey, FileName);
    intent.PutExtra(PlayerExtras::SkipResume, true);
    auto player = StartPlayer(intent);
    ASSERT_TRUE(player);
    ASSERT_EQ(Opens().size(), 1u);
    EXPECT_EQ(Opens()[0].StartPosition, std::nullopt);  // skip resume
    EXPECT_EQ(Opens()[0].Link.Address, FileAddress);

    auto reload = Reload(*player, 42s);
    ASSERT_TRUE(reload.IsCompleted());
    ASSERT_EQ(Opens().size(), 2u);
    EXPECT_EQ(Opens()[1].StartPosition, 42s);
    // The default passed here is true, so the check fails if the extra were merely removed; the
    // reload has to store an explicit false in the screen's intent.
    EXPECT_FALSE(player->GetIntent()->GetBooleanExtra(PlayerExtras::SkipResume, true));
    // Without a position the reload is a fresh start with the saved progress (skip resume cleared);
    // the reload saved the 42 s it left first.
    Reload(*player, std::nullopt);
    ASSERT_EQ(Opens().size(), 3u);
    // The reload before this one left the player at 42 s. That is stored as progress first, and
    // the fresh start then winds it back by 10 s to 32 s instead of using the 15 s stored at the
    // top of the test.
    EXPECT_EQ(Opens()[2].StartPosition, 32s);
    const auto calls = FakeEngine()->Calls();
    // One stop for each of the two reloads; the first start has nothing to stop.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Stop"), 2);
}

TEST_F(PlayerStartTest, ASecondReloadWhileOneRunsIsIgnored) {
    AddFile();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    // The reload's start waits for the start-up.
    Core::TaskCompletionSource<bool> startup;
    // Set only after the player has started, so the first start runs through and only the reload
    // is held at this task. That keeps the reload in flight for as long as the test needs.
    MainApplication::SetStartupTask(startup.GetTask());
    auto first = player->ReloadPlaybackAsync(std::nullopt);
    RunLoop();
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_TRUE(player->Reloading);
    auto second = player->ReloadPlaybackAsync(10s);
    // Completed without running the loop: the ignored call returns at once and does not queue
    // behind the first reload.
    EXPECT_TRUE(second.IsCompleted());
    startup.SetResult(true);
    RunLoop();
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_FALSE(player->Reloading);
    ASSERT_EQ(Opens().size(), 2u);
    // The ignored call's 10 s must not leak into the running reload, which was asked for without a
    // position and has no saved progress to resume from.
    EXPECT_EQ(Opens()[1].StartPosition, std::nullopt);
    const auto calls = FakeEngine()->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Stop"), 1);
}

// ---- the link ----

TEST_F(PlayerStartTest, AFinishedLocalCopyPlaysAsAFileWithoutTheNetworkBuffer) {
    AddFile();
    // A mode is stored explicitly because the next test expects this same mode to reach the engine
    // when the source's address is played. Here the local copy has to override it with 0.
    Core::InfoActionSetting(settings).SetAsync(Core::NetworkBufferMode(2)).Wait();
    const auto path = harness.Home() / "copy of film.mkv";
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the start looks for it. Its text is five bytes long, the same number the job
    // below carries.
    std::ofstream(path) << "media";
    jobs->SaveJobAsync(Core::BackgroundJob("job-1", source->Id(), FileKey, FileName, std::nullopt, 5,
                                           Core::BackgroundJobState::Finished, 5, path.string()))
        .Wait();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    ASSERT_EQ(Opens().size(), 1u);
    EXPECT_EQ(Opens()[0].Link.Address, Platform::Uri::FromFile(path.string()).ToString());
    EXPECT_EQ(Opens()[0].NetworkBuffer, 0);
    EXPECT_FALSE(player->LinkIsHttp);
    EXPECT_EQ(player->LocalCopyPath, path.string());
    // An empty list shows that the source was not asked for a link at all, so a finished copy can
    // play without it.
    EXPECT_TRUE(source->ResolvedKeys().empty());
}

TEST_F(PlayerStartTest, ALocalCopyWhoseFileIsGoneFallsBackToTheSource) {
    AddFile();
    Core::InfoActionSetting(settings).SetAsync(Core::NetworkBufferMode(2)).Wait();
    // The job is stored as finished, but no file is written at its path. The start must therefore
    // check the disk and not rely on the job's state alone.
    jobs->SaveJobAsync(Core::BackgroundJob("job-1", source->Id(), FileKey, FileName, std::nullopt, 5,
                                           Core::BackgroundJobState::Finished, 5,
                                           (harness.Home() / "deleted.mkv").string()))
        .Wait();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    ASSERT_EQ(Opens().size(), 1u);
    EXPECT_EQ(Opens()[0].Link.Address, FileAddress);
    EXPECT_EQ(Opens()[0].NetworkBuffer, Core::InfoActionSetting::ToEngineSetting(Core::NetworkBufferMode(2)));
    EXPECT_TRUE(player->LinkIsHttp);
    EXPECT_EQ(player->LocalCopyPath, std::nullopt);
    EXPECT_EQ(source->ResolvedKeys(), std::vector<std::string>{FileKey});
}

TEST_F(PlayerStartTest, TheBufferModeOverrideWinsOverTheSetting) {
    AddFile();
    Core::InfoActionSetting(settings).SetAsync(Core::NetworkBufferMode(1)).Wait();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    // The override belongs to this screen and is read when a start builds its open request. The
    // engine that is already open keeps mode 1, and the reload is what brings mode 3 into effect;
    // the stored setting is not touched.
    player->BufferModeOverride = Core::NetworkBufferMode(3);
    Reload(*player, std::nullopt);
    ASSERT_EQ(Opens().size(), 2u);
    EXPECT_EQ(Opens()[0].NetworkBuffer, Core::InfoActionSetting::ToEngineSetting(Core::NetworkBufferMode(1)));
    EXPECT_EQ(Opens()[1].NetworkBuffer, Core::InfoActionSetting::ToEngineSetting(Core::NetworkBufferMode(3)));
}

TEST_F(PlayerStartTest, AProtectedFileAsksAgainWithTheRefusalThenPlaysAndTheReloadReusesThePassword) {
    AddFile("right");
    Platform::Intent intent = StreamIntent(FileKey, FileName);
    // With this extra the screen asks before it contacts the source, so the first question carries
    // the plain explanation and no refusal text.
    intent.PutExtra(PlayerExtras::PasswordProtected, true);
    auto player = StartPlayer(intent);
    ASSERT_TRUE(player);
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(), Resources::UiTexts::PasswordExplanation());
    AnswerPassword("wrong");
    dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(),
              std::string(Resources::UiTexts::PasswordRetryExplanation()) + "\n\nThe password is wrong.");
    // The refused password must not have opened anything; the same start goes back to asking
    // instead of ending.
    EXPECT_TRUE(Opens().empty());
    AnswerPassword("right");
    EXPECT_EQ(harness.ShownDialog(), nullptr);
    ASSERT_EQ(Opens().size(), 1u);
    EXPECT_EQ(Opens()[0].Link.Address, FileAddress);

    Reload(*player, std::nullopt);
    EXPECT_EQ(harness.ShownDialog(), nullptr);
    EXPECT_EQ(Opens().size(), 2u);
    // Two entries for three attempts: the refused password leaves none, then the accepted one and
    // the reload add one each. The reload shows no question because the screen keeps the accepted
    // password.
    EXPECT_EQ(source->ResolvedKeys(), (std::vector<std::string>{FileKey, FileKey}));
}

TEST_F(PlayerStartTest, AnUnmarkedFileTheSourceRefusesAsksWithThePlainMessageAndTheSourcesReason) {
    AddFile("right");
    // The intent does not mark the file as protected, so the source is asked first and its refusal
    // triggers the question. That is why the reason already follows the plain explanation on the
    // first dialog.
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(),
              std::string(Resources::UiTexts::PasswordExplanation()) + "\n\nThe file needs a password.");
    AnswerPassword("right");
    EXPECT_EQ(Opens().size(), 1u);
    // The screen learns the protection from the refusal, although its intent did not say so.
    EXPECT_TRUE(player->PasswordProtected);
}

TEST_F(PlayerStartTest, CancellingThePasswordClosesTheScreenUnlessARecoveryDecides) {
    AddFile("right");
    for (bool recovery : {false, true}) {
        SCOPED_TRACE(recovery);
        Platform::Intent intent = StreamIntent(FileKey, FileName);
        intent.PutExtra(PlayerExtras::PasswordProtected, true);
        auto player = StartPlayer(intent);
        ASSERT_TRUE(player);
        // Set while the question is already open, so the flag has to be read when the answer
        // arrives, not when the start begins. With a recovery running, the cancelled question
        // leaves the decision to close to that recovery.
        player->RecoveryBusy = recovery;
        AnswerPassword(std::nullopt);
        EXPECT_EQ(player->IsFinishing(), !recovery);
        EXPECT_TRUE(Opens().empty());
        // In the recovery round the screen is still open, so the test closes it before the next
        // player starts.
        if (recovery) player->Finish();
        RunLoop();
        engines.clear();
    }
}

// ---- failures ----

TEST_F(PlayerStartTest, EachStartFailureHasItsReaction) {
    // A row sets at most one failure, either when the source resolves the link or when the engine
    // opens it; a null pointer means that step succeeds. The same exception type reads differently
    // by step: an InvalidOperationException from the source leads to the sign-in path, while one
    // from the engine only reports that the file cannot be played.
    struct Case {
        const char* name;
        std::exception_ptr resolveFailure;
        std::exception_ptr openFailure;
        std::string toast;  // "" = none
        bool toStartGate;
    };
    const std::vector<Case> cases = {
        {"interrupted", std::make_exception_ptr(Core::OperationCanceledException()), nullptr,
         "Starting the playback was interrupted.", false},
        {"network", std::make_exception_ptr(Core::HttpRequestException("connection reset")), nullptr,
         "Network failure: connection reset", false},
        {"source error", std::make_exception_ptr(Sources::Webshare::WebshareApiException("file_link", "FATAL", "FILE_LINK_FATAL_1", "file not found")),
         nullptr, "The source refused the file: file not found", false},
        {"source not ready", std::make_exception_ptr(Core::InvalidOperationException("No session.")), nullptr,
         "The source needs you to sign in again.", true},
        {"engine refused the address", nullptr,
         std::make_exception_ptr(Core::InvalidOperationException("The link's address is not played.")),
         "The file cannot be played: The link's address is not played.", false},
        {"anything else", std::make_exception_ptr(std::runtime_error("odd")), nullptr, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source per case, so no failure set by an earlier row remains. The file has to be
        // added again because it belonged to the old source.
        source = std::make_shared<Core::Testing::InMemoryStreamSource>();
        AddFile();
        source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::Resolve, c.resolveFailure);
        makeEngine = [failure = c.openFailure] {
            auto engine = std::make_shared<FakePlaybackEngine>();
            engine->SetOpenFailure(failure);
            return engine;
        };
        // The services are taken down and rebuilt after the source and the engine factory were
        // replaced, so that the start uses this case's objects.
        MainApplication::SetServices(nullptr);
        BuildServices();
        // Written for every case, because the start gate case removes it and the check at the end
        // needs a known state.
        secrets->SetValueAsync(AppService::SourceCredentialsKey, "session-token").Wait();
        harness.Advance(10s);  // the previous case's toast has gone
        // Toasts and started intents pile up over the whole test, so each case compares against
        // the counts taken just before its own start.
        const auto toastsBefore = harness.Toasts().size();
        const auto startsBefore = harness.StartedIntents().size();
        auto player = StartStream(FileKey, FileName);
        ASSERT_TRUE(player);
        // A failure with a toast offers another stream of the title (the error dialog) instead of
        // closing; the others close the screen.
        if (!c.toast.empty() && !c.toStartGate) {
            EXPECT_FALSE(player->IsFinishing());
            ASSERT_TRUE(harness.ShownDialog());
            EXPECT_EQ(harness.ShownDialog()->Items().front(), "Try another source");
        } else {
            EXPECT_TRUE(player->IsFinishing());
        }
        if (c.toast.empty()) {
            EXPECT_EQ(harness.Toasts().size(), toastsBefore);
            // A failure without a toast must still leave a trace, so the log line is the only sign
            // a maintainer gets.
            EXPECT_TRUE(LogsContain("could not start"));
        } else {
            ASSERT_EQ(harness.Toasts().size(), toastsBefore + 1);
            EXPECT_EQ(LastToast(), c.toast);
        }
        bool startGate = false;
        for (auto i = startsBefore; i < harness.StartedIntents().size(); ++i) {
            if (harness.StartedIntents()[i].Request.GetComponent() == StartGateActivity::ClassName) startGate = true;
        }
        EXPECT_EQ(startGate, c.toStartGate);
        // Only the source's "not ready" hands over to the start gate, which drops the session token.
        const auto token = secrets->GetValueAsync(AppService::SourceCredentialsKey).Result();
        EXPECT_EQ(token.has_value(), !c.toStartGate);
        harness.GetPlatform().Activities().FinishAll();
        RunLoop();
    }
}

TEST_F(PlayerStartTest, ACancelledStartEndsQuietly) {
    AddFile("right");
    Platform::Intent intent = StreamIntent(FileKey, FileName);
    intent.PutExtra(PlayerExtras::PasswordProtected, true);
    auto player = StartPlayer(intent);
    ASSERT_TRUE(player && harness.ShownDialog());
    // The start is still waiting for the password when the screen closes. Its cancellation has to
    // end in a log line only, with no failure toast for a viewer who has already left.
    player->Finish();
    RunLoop();
    EXPECT_TRUE(player->IsDestroyed());
    EXPECT_TRUE(harness.Toasts().empty());
    EXPECT_TRUE(LogsContain("was cancelled"));
}

TEST_F(PlayerStartTest, AFailedStartupStartsTheLauncherAsANewTask) {
    AddFile();
    Core::TaskCompletionSource<bool> startup;
    MainApplication::SetStartupTask(startup.GetTask());
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    // Switched after the player itself was started, so that it applies to the launcher start that
    // the failed start-up causes.
    harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Record);
    startup.SetResult(false);
    RunLoop();
    EXPECT_TRUE(player->IsFinishing());
    ASSERT_FALSE(harness.StartedIntents().empty());
    const auto& started = harness.StartedIntents().back().Request;
    EXPECT_EQ(started.GetComponent(), std::optional<std::string>(LauncherActivity::ClassName));
    // The whole flag word is compared, so one added or missing flag fails the test.
    EXPECT_EQ(started.GetFlags(), 0x10008000);
    EXPECT_TRUE(Opens().empty());
}

TEST_F(PlayerStartTest, WhatAStartNeedsIsCheckedFirst) {
    // Each row takes away exactly one thing, so a failing row names the check that was lost. The
    // empty key and name come in through the intent; the engine, library and source are left out
    // when the services are built.
    struct Case {
        const char* name;
        std::string key;
        std::string streamName;
        bool engine;
        bool library;
        bool source;
    };
    const std::vector<Case> cases = {
        {"no key", "", FileName, true, true, true},     {"no name", FileKey, "", true, true, true},
        {"no engine", FileKey, FileName, false, true, true}, {"no library", FileKey, FileName, true, false, true},
        {"no source", FileKey, FileName, true, true, false},
    };
    AddFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registerEngine = c.engine;
        registerLibrary = c.library;
        registerSource = c.source;
        MainApplication::SetServices(nullptr);
        BuildServices();
        // All rows expect the same log text, so without clearing it a line from an earlier row
        // would satisfy a later one.
        logs->Clear();
        auto player = StartStream(c.key, c.streamName);
        ASSERT_TRUE(player);
        EXPECT_TRUE(player->IsFinishing());
        EXPECT_TRUE(LogsContain("cannot start"));
        // Taken by the start, given back by the destruction.
        EXPECT_EQ(PlayerActivity::ActiveStreamKey(), std::nullopt);
    }
}

// ---- the direct address ----

TEST_F(PlayerStartTest, ADirectAddressPlaysAsItIsAndNeverAsks) {
    Core::InfoActionSetting(settings).SetAsync(Core::NetworkBufferMode(2)).Wait();
    const std::string address = "https://videos.example/trailer.mp4";
    // Progress is stored under the key this address would have, and 120 s is well above the 15 s
    // limit. The start position expected below is still empty, which shows that direct addresses
    // do not resume.
    SaveProgress(120s, PlayerActivity::EntryKeyFor(address));
    // Catches the intent that the static start method builds, so the test launches the player with
    // exactly the extras the real caller would send.
    struct Capture : Platform::Context {
        std::optional<Platform::Intent> Started;
        void StartActivity(const Platform::Intent& intent) override { Started = intent; }
    } capture;
    PlayerActivity::StartForEntry(&capture, address, "Trailer");
    auto player = StartPlayer(*capture.Started);
    ASSERT_TRUE(player);
    EXPECT_EQ(harness.ShownDialog(), nullptr);
    ASSERT_EQ(Opens().size(), 1u);
    EXPECT_EQ(Opens()[0].Link.Address, address);
    EXPECT_EQ(Opens()[0].StartPosition, std::nullopt);
    EXPECT_FALSE(Opens()[0].AudioPassthrough);
    EXPECT_EQ(Opens()[0].NetworkBuffer, Core::InfoActionSetting::ToEngineSetting(Core::NetworkBufferMode(2)));
    EXPECT_EQ(player->TitleText->GetText(), "Trailer");
    // The address goes to the engine directly; the source is never asked to resolve it, and the
    // network buffer setting still applies.
    EXPECT_TRUE(source->ResolvedKeys().empty());
    EXPECT_FALSE(player->IsFinishing());
}

TEST_F(PlayerStartTest, ADirectAddressThatFailsOverHttpShowsAMessageThenCloses) {
    makeEngine = [] {
        auto engine = std::make_shared<FakePlaybackEngine>();
        // The failure comes from the engine's open, since a direct address has no resolve step
        // that could fail.
        engine->SetOpenFailure(std::make_exception_ptr(Core::HttpRequestException("timed out")));
        return engine;
    };
    struct Capture : Platform::Context {
        std::optional<Platform::Intent> Started;
        void StartActivity(const Platform::Intent& intent) override { Started = intent; }
    } capture;
    PlayerActivity::StartForEntry(&capture, std::string("https://videos.example/trailer.mp4"), "Trailer");
    auto player = StartPlayer(*capture.Started);
    ASSERT_TRUE(player);
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Title(), "Playback failed");
    EXPECT_EQ(dialog->Message(), Resources::UiTexts::PlayerDirectLinkFailure());
    // The screen stays until the message has been read.
    EXPECT_FALSE(player->IsFinishing());
    dialog->ClickButton(DialogInterface::ButtonPositive);
    RunLoop();
    EXPECT_TRUE(player->IsDestroyed());
}

// ---- pass-through, restores and background work ----

TEST_F(PlayerStartTest, PassThroughLocksTheSpeedAndKeepsTheResolvedMode) {
    // The lock column stands for three results at once: pass-through in the open request, the
    // speed lock, and a rate forced back to normal. The resolved mode is the chosen one and not
    // the effect, so Always over a speaker stays Always although nothing is passed through.
    struct Case {
        const char* name;
        Core::AudioPassthroughMode mode;
        const char* outputs;
        bool lock;
    };
    const std::vector<Case> cases = {
        {"off", Core::AudioPassthroughMode::Off, "hdmi", false},
        {"always over HDMI", Core::AudioPassthroughMode::Always, "hdmi", true},
        {"always without a digital output", Core::AudioPassthroughMode::Always, "speaker", false},
        {"auto with a bitstream track", Core::AudioPassthroughMode::Auto, "hdmi", true},
    };
    AddFile();
    Core::MediaDetails stored;
    // Auto decides by the stored audio tracks, so the a52 track has to be known before the start
    // for the last row to lock.
    stored.AudioTracks.push_back(Core::MediaTrackEntry{1, std::string("en"), std::nullopt, std::string("a52")});
    details->SaveMediaDetailsAsync(source->Id(), FileKey, stored).Wait();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::SystemProperties::SetForTesting(Platform::AudioManager::OutputsProperty, c.outputs);
        Core::PlaybackChoiceSetting(settings).SetAudioModeAsync(c.mode).Wait();
        makeEngine = [] {
            auto engine = std::make_shared<FakePlaybackEngine>();
            // The engine begins at 1.5 so that the reset is visible: a locked start must bring it
            // to 1.0, an unlocked one must leave it alone.
            engine->SetRate(1.5f);
            return engine;
        };
        engines.clear();
        auto player = StartStream(FileKey, FileName);
        ASSERT_TRUE(player);
        ASSERT_EQ(Opens().size(), 1u);
        EXPECT_EQ(Opens()[0].AudioPassthrough, c.lock);
        EXPECT_EQ(player->SpeedLock, c.lock);
        EXPECT_EQ(player->ResolvedPassthroughMode, c.mode);
        EXPECT_FLOAT_EQ(FakeEngine()->Rate(), c.lock ? 1.0f : 1.5f);
        player->Finish();
        RunLoop();
    }
}

TEST_F(PlayerStartTest, TheViewersPassThroughChoiceWinsOnReload) {
    AddFile();
    Platform::SystemProperties::SetForTesting(Platform::AudioManager::OutputsProperty, "hdmi");
    Core::PlaybackChoiceSetting(settings).SetAudioModeAsync(Core::AudioPassthroughMode::Always).Wait();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    // Like the buffer override, the choice lives on the screen and takes effect with the next
    // start, so the first request still follows the stored Always.
    player->PassthroughChoice = Core::AudioPassthroughMode::Off;
    Reload(*player, std::nullopt);
    ASSERT_EQ(Opens().size(), 2u);
    EXPECT_TRUE(Opens()[0].AudioPassthrough);
    EXPECT_FALSE(Opens()[1].AudioPassthrough);
    EXPECT_EQ(player->ResolvedPassthroughMode, Core::AudioPassthroughMode::Off);
}

TEST_F(PlayerStartTest, TheRememberedDelaysAndScaleModeAreRestored) {
    AddFile();
    // An entry for the file exists before its delays and scale mode are stored. At 3 s it is below
    // the 15 s limit, so these are restored even when the position is not resumed.
    SaveProgress(3s);
    library->SaveSubtitleDelayAsync(source->Id(), FileKey, 1500ms).Wait();
    library->SaveAudioDelayAsync(source->Id(), FileKey, -50ms).Wait();
    library->SaveScaleModeAsync(source->Id(), FileKey, Core::VideoScaleMode(2)).Wait();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    EXPECT_EQ(FakeEngine()->SubtitleDelay(), 1500ms);
    EXPECT_EQ(FakeEngine()->AudioDelay(), -50ms);
    EXPECT_EQ(FakeEngine()->ScaleMode(), Core::VideoScaleMode(2));
    // The screen keeps its own copies next to the engine's values, and both must agree after the
    // start.
    EXPECT_EQ(player->CurrentSubtitleDelay, 1500ms);
    EXPECT_EQ(player->CurrentAudioDelay, -50ms);
    EXPECT_EQ(player->CurrentScaleMode, Core::VideoScaleMode(2));
}

TEST_F(PlayerStartTest, TheTitleIdAndLinkComeFromTheStartElseFromTheSavedEntry) {
    AddFile();
    Core::WatchHistoryEntry entry;
    entry.SourceId = source->Id();
    entry.FileKey = FileKey;
    entry.FileName = FileName;
    entry.Link = "https://saved.example/film.mkv";
    entry.TitleId = "tt-saved";
    entry.Position = 1s;
    library->SaveWatchHistoryEntryAsync(entry).Wait();
    auto saved = StartStream(FileKey, FileName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->TitleId, "tt-saved");
    EXPECT_EQ(saved->StreamLinkAddress, "https://saved.example/film.mkv");
    saved->Finish();
    RunLoop();

    struct Capture : Platform::Context {
        std::optional<Platform::Intent> Started;
        void StartActivity(const Platform::Intent& intent) override { Started = intent; }
    } capture;
    // Gives a title id but a link of two spaces, so one start shows both rules: a given value wins
    // over the saved entry, and a blank one falls back to it.
    PlayerActivity::Start(&capture, FileKey, FileName, false, std::string("tt-given"), std::string("  "),
                          PlayerStartKind::SecondaryScreen, false);
    auto given = StartPlayer(*capture.Started);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->TitleId, "tt-given");
    // A link of spaces is no address: the saved one is used.
    EXPECT_EQ(given->StreamLinkAddress, "https://saved.example/film.mkv");
}

TEST_F(PlayerStartTest, TheTitleIsLookedUpRememberedAndAStorageFailureIsOnlyAWarning) {
    AddFile();
    Core::CatalogTitleVariant film;
    film.Id = "tt-film";
    film.Name = "Film";
    film.Year = 2020;
    metadata->AddTitle(Core::CatalogTitle({film}));
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    // The lookup is not part of what the start waits for, so the title may arrive after the player
    // is up and has to be waited for.
    ASSERT_TRUE(RunUntil([&] { return player->TitleDetails.has_value(); }));
    EXPECT_EQ(player->TitleDetails->Id(), "tt-film");
    const auto remembered = metadata->RememberedTitles();
    ASSERT_EQ(remembered.count({source->Id(), FileKey}), 1u);
    player->Finish();
    RunLoop();

    // The failure is chosen by method name. It hits the first step of the lookup, reading the
    // remembered title, while the player itself must start as usual.
    metadata->SetFailure("GetRememberedTitleAsync", std::make_exception_ptr(Core::StorageError("disk full")));
    auto failing = StartStream(FileKey, FileName);
    ASSERT_TRUE(failing);
    ASSERT_TRUE(RunUntil([&] { return LogsContain("could not be read or stored"); }));
    failing->Finish();
    RunLoop();
    // The storage error has to be caught inside the lookup; one that escaped into the loop would
    // show up here as a platform failure.
    EXPECT_EQ(Platform::Platform::FirstFailure(), nullptr);
}

TEST_F(PlayerStartTest, PreferencesAutoNextAndRecentKeys) {
    AddFile();
    Core::NextItemSetting(settings).SetAsync(false).Wait();
    Core::PlayerStartSetting(settings).SetAsync(false).Wait();
    auto player = StartStream(FileKey, FileName);
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->AutoNextDefault);
    EXPECT_FALSE(player->AcceleratedSeeking);

    // The result is whether the next item should play by itself. Without an override it follows
    // the stored setting, false here; the override set below turns it to true without changing the
    // setting.
    auto decision = player->RunPlaybackUseCaseBAsync();
    RunLoop();
    EXPECT_FALSE(decision.Result());
    player->AutoNextOverride = true;
    auto overridden = player->RunPlaybackUseCaseBAsync();
    RunLoop();
    EXPECT_TRUE(overridden.Result());

    auto record = player->RecordPlaybackStartAsync();
    RunLoop();
    ASSERT_TRUE(record.IsCompletedSuccessfully());
    const auto keys = recent->GetRecentQueriesAsync(source->Id(), 5).Result();
    ASSERT_EQ(keys.size(), 1u);
    // The start is recorded under a key derived from the file's name, not under the source's file
    // key.
    EXPECT_EQ(keys[0], Core::RecentStreams::KeyFor(FileName));
}

}  // namespace
}  // namespace Tavro::App::Tests

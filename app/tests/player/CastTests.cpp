#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app/player/CastButtonFactory.h"
#include "app/player/CastOptionsProvider.h"
#include "app/player/CastSessionHandler.h"
#include "app/player/PlayerActivity.h"
#include "app/tests/player/CastTestDoubles.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "app/uikit/TextFormat.h"
#include "core/catalogue/CatalogTitle.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/AlertDialog.h"

namespace Tavro::App::Tests {
namespace {

using Core::PlaybackEngineState;
using Platform::KeyEvent;
using std::chrono::milliseconds;

constexpr const char* FilmKey = "film";
constexpr const char* FilmName = "Film.2020.1080p.mkv";
// The token is there to be looked for: the log may name the host, but must not contain the rest of
// the address.
constexpr const char* FilmAddress = "https://cdn.example/film.mkv?token=secret-token";

// ---- the options ----

TEST(CastOptionsProviderTest, TheOptionsNameTheDefaultMediaReceiverAndNoOtherProviders) {
    CastOptionsProvider provider;
    EXPECT_EQ(provider.GetCastOptions().ReceiverApplicationId(), "CC1AD845");
    EXPECT_EQ(std::string(CastOptionsProvider::ReceiverApplicationId).size(), 8u);
    EXPECT_TRUE(provider.GetAdditionalSessionProviders(nullptr).empty());
}

// ---- the session handler, without a screen ----

class CastHandlerTest : public ::testing::Test {
protected:
    // The handler finds its context through the shared instance, so the fake must be installed
    // before a test builds one.
    void SetUp() override {
        loggers->AddSink(logs);
        Cast::CastContext::SetSharedInstanceForTesting(cast);
    }
    void TearDown() override { Cast::CastContext::ResetSharedInstance(); }

    Core::Logger Log() { return loggers->CreateLogger("CastTest"); }

    std::size_t CountAt(Core::LogLevel level) const {
        std::size_t count = 0;
        for (const auto& record : logs->Records()) count += record.Level == level ? 1 : 0;
        return count;
    }

    std::shared_ptr<Core::MemoryLogSink> logs = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Debug);
    std::shared_ptr<FakeCastContext> cast = std::make_shared<FakeCastContext>();
};

TEST_F(CastHandlerTest, OnlyStartedResumedEndedSuspendedAndStartFailedOfACastSessionRaise) {
    using L = Cast::SessionManagerListener;
    using S = std::shared_ptr<Cast::Session>;
    // A case calls one listener method and takes the session as the base type, so the same call
    // can be made with a Cast session and with another kind.
    struct Case {
        const char* Name;
        std::function<void(L&, const S&)> Call;
        const char* Raised;  // "started", "ended", "failed" or "" for nothing
    };
    // Suspended counts as ended and resumed as started, because local playback has to take over or
    // give way just the same. The steps in between, and a failed resume, raise nothing.
    const std::vector<Case> cases = {
        {"starting", [](L& l, const S& s) { l.OnSessionStarting(s); }, ""},
        {"started", [](L& l, const S& s) { l.OnSessionStarted(s, "id"); }, "started"},
        {"start failed", [](L& l, const S& s) { l.OnSessionStartFailed(s, 2); }, "failed"},
        {"ending", [](L& l, const S& s) { l.OnSessionEnding(s); }, ""},
        {"ended", [](L& l, const S& s) { l.OnSessionEnded(s, 0); }, "ended"},
        {"resuming", [](L& l, const S& s) { l.OnSessionResuming(s, "id"); }, ""},
        {"resumed", [](L& l, const S& s) { l.OnSessionResumed(s, true); }, "started"},
        {"resume failed", [](L& l, const S& s) { l.OnSessionResumeFailed(s, 4); }, ""},
        {"suspended", [](L& l, const S& s) { l.OnSessionSuspended(s, 1); }, "ended"},
    };
    CastSessionHandler handler(nullptr, Log());
    // The constructor registers the listener; the test takes it from the manager to play the
    // sender.
    ASSERT_EQ(cast->Manager->ListenerList().size(), 1u);
    auto listener = cast->Manager->ListenerList()[0];
    std::vector<std::string> raised;
    std::shared_ptr<Cast::CastSession> seen;
    // The text is captured by value because it is a parameter of this lambda and gone by the time
    // an event comes; the locals of the test are captured by reference.
    auto record = [&](const char* what) {
        return [&, what](CastSessionHandler& sender, const CastSessionEventArgs& e) {
            EXPECT_EQ(&sender, &handler);
            seen = e.Session;
            raised.push_back(what);
        };
    };
    handler.SessionStarted.Subscribe(record("started"));
    handler.SessionEnded.Subscribe(record("ended"));
    handler.SessionStartFailed.Subscribe(record("failed"));
    auto castSession = std::make_shared<FakeCastSession>();
    auto otherSession = std::make_shared<OtherSession>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        raised.clear();
        seen.reset();
        // The same callback with a session that is no CastSession must be passed over, so this is
        // checked before the real call.
        c.Call(*listener, otherSession);
        EXPECT_TRUE(raised.empty());
        // The sender's callbacks come on its own thread.
        std::thread io([&] { c.Call(*listener, castSession); });
        // After the join raised can be read without a lock. No main loop runs here, so the handler
        // must raise before the callback returns and not post the event for later.
        io.join();
        if (std::string(c.Raised).empty()) {
            EXPECT_TRUE(raised.empty());
        } else {
            ASSERT_EQ(raised.size(), 1u);
            EXPECT_EQ(raised[0], c.Raised);
            EXPECT_EQ(seen, castSession);
        }
    }
}

TEST_F(CastHandlerTest, AContextThatCannotBeHadGivesAWarningAndAHandlerWithoutSessions) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
    };
    const std::vector<Case> cases = {
        // No shared instance and no options declared: taking the context throws.
        {"no context", [this] { Cast::CastContext::ResetSharedInstance(); }},
        {"listener refused",
         [this] {
             // The case before dropped the shared instance, so it is put back first; this time the
             // context is found and only the listener is refused.
             Cast::CastContext::SetSharedInstanceForTesting(cast);
             cast->Manager->FailAdd = true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        logs->Clear();
        c.Arrange();
        // Building the handler must not throw in either case, so that its owner can go on without
        // casting.
        CastSessionHandler handler(nullptr, Log());
        EXPECT_EQ(CountAt(Core::LogLevel::Warning), 1u);
        EXPECT_FALSE(handler.GetSessionManager());
        cast->Manager->SetCurrent(std::make_shared<FakeCastSession>());
        // The manager has a current session now, yet the handler reports none, since it kept no
        // manager to ask.
        EXPECT_FALSE(handler.CurrentSession());
        handler.Dispose();
        EXPECT_EQ(cast->Manager->Removals, 0);
        cast->Manager->SetCurrent(nullptr);
    }
}

TEST_F(CastHandlerTest, DisposingTwiceRemovesTheListenerOnceAndALateCallbackRaisesNothing) {
    CastSessionHandler handler(nullptr, Log());
    // Kept by the test because Dispose takes the listener out of the list. It stands for a
    // callback that the sender had already begun when the handler was disposed.
    auto listener = cast->Manager->ListenerList().at(0);
    int raised = 0;
    handler.SessionStarted.Subscribe([&](CastSessionHandler&, const CastSessionEventArgs&) { ++raised; });
    handler.Dispose();
    handler.Dispose();
    EXPECT_EQ(cast->Manager->Removals, 1);
    EXPECT_TRUE(handler.IsDisposed());
    listener->OnSessionStarted(std::make_shared<FakeCastSession>(), "id");
    EXPECT_EQ(raised, 0);
}

TEST_F(CastHandlerTest, AFailingRemovalIsADebugLineAndTheListenerIsDisposedAnyway) {
    CastSessionHandler handler(nullptr, Log());
    auto listener = cast->Manager->ListenerList().at(0);
    int raised = 0;
    handler.SessionEnded.Subscribe([&](CastSessionHandler&, const CastSessionEventArgs&) { ++raised; });
    cast->Manager->FailRemove = true;
    handler.Dispose();
    // Counted from the start of the test, so a new Debug message in the constructor or in Dispose
    // would change this number.
    EXPECT_EQ(CountAt(Core::LogLevel::Debug), 1u);
    EXPECT_EQ(CountAt(Core::LogLevel::Warning), 0u);
    listener->OnSessionEnded(std::make_shared<FakeCastSession>(), 0);
    EXPECT_EQ(raised, 0);
}

TEST_F(CastHandlerTest, TheCurrentSessionIsTheManagersCastSession) {
    CastSessionHandler handler(nullptr, Log());
    EXPECT_FALSE(handler.CurrentSession());
    auto session = std::make_shared<FakeCastSession>();
    cast->Manager->SetCurrent(session);
    // No event came between the two checks: the handler asks the manager when it is called and
    // does not rely on a callback.
    EXPECT_EQ(handler.CurrentSession(), session);
}

// ---- content types ----

TEST(CastContentTypeTest, TheExtensionDecidesWithoutRegardToCase) {
    struct Case {
        std::optional<std::string> Name;
        const char* Type;
    };
    // Only the text after the last dot of the last path part counts. In folder.mkv/film the dot
    // belongs to the folder, so the name has no extension and gets video/mp4, while
    // folder/film.avi gives video/x-msvideo. An extension outside the known ones, such as flv,
    // falls back to video/mp4, as do an empty name and no name at all.
    const std::vector<Case> cases = {
        {"a.ts", "video/mp2t"},
        {"Film.2020.TS", "video/mp2t"},
        {"a.mp4", "video/mp4"},
        {"a.mov", "video/mp4"},
        {"a.M4v", "video/mp4"},
        {"Film.2020.1080p.mkv", "video/x-matroska"},
        {"a.MKV", "video/x-matroska"},
        {"a.avi", "video/x-msvideo"},
        {"a.webm", "video/webm"},
        {"a.WebM", "video/webm"},
        {"a..mkv", "video/x-matroska"},
        {"a.flv", "video/mp4"},
        {"a.mpg", "video/mp4"},
        {"Film without extension", "video/mp4"},
        {"a.", "video/mp4"},
        {"folder.mkv/film", "video/mp4"},
        {"folder/film.avi", "video/x-msvideo"},
        {"", "video/mp4"},
        {std::nullopt, "video/mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.value_or("(none)"));
        EXPECT_EQ(PlayerActivity::GetCastContentType(c.Name), c.Type);
    }
}

// ---- the screen with a fake sender ----

class PlayerCastTest : public PlayerTest {
protected:
    // The fake has to be installed before Play, because the screen sets up casting while it opens.
    void SetUp() override {
        PlayerTest::SetUp();
        Cast::CastContext::SetSharedInstanceForTesting(cast);
        source->AddFile({FilmKey, FilmName, 0, FilmAddress, std::nullopt});
        source->AddFile({"local", "Local.2020.mkv", 0, "file:///media/demo/Local.2020.mkv", std::nullopt});
    }

    std::shared_ptr<PlayerActivity> Play(const std::string& key = FilmKey, const std::string& name = FilmName) {
        auto player = StartStream(key, name);
        EXPECT_TRUE(player && FakeEngine(engines.size() - 1));
        return player;
    }

    // Gives the newest engine. With an empty list the index would wrap around, so call it only
    // after Play has opened a screen.
    Core::Testing::FakePlaybackEngine& Engine() { return *FakeEngine(engines.size() - 1); }

    // Expects exactly one, the listener of the open screen; one left behind by an earlier screen
    // would fail here.
    std::shared_ptr<Cast::SessionManagerListener> Listener() {
        auto listeners = cast->Manager->ListenerList();
        EXPECT_EQ(listeners.size(), 1u);
        return listeners.empty() ? nullptr : listeners.back();
    }

    // The sender reports the session started (on its thread) and the screen reacts.
    void StartCasting() {
        // The session is made current before the callback, so that code asking the handler for it
        // during the reaction gets this one. The callback comes from another thread, and RunLoop
        // then carries out the work that the screen moved to the main thread.
        cast->Manager->SetCurrent(session);
        auto listener = Listener();
        std::thread io([&] { listener->OnSessionStarted(session, "session-1"); });
        io.join();
        RunLoop();
    }

    void EndCasting(Cast::CastError reason = Cast::CastError::None) {
        // The reason is put on the session and also passed as the code of the callback, and it
        // must be set before the call, which may lead to its being read. The default clears the
        // reason of an earlier case.
        session->Reason = reason;
        cast->Manager->SetCurrent(nullptr);
        auto listener = Listener();
        std::thread io([&] { listener->OnSessionEnded(session, static_cast<int>(reason)); });
        io.join();
        RunLoop();
    }

    std::size_t CountCalls(const std::string& name) {
        const auto calls = Engine().Calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
    }

    std::string LastToast() { return harness.Toasts().empty() ? std::string() : harness.Toasts().back().Text; }

    static Core::CatalogTitle Film(std::string name) {
        Core::CatalogTitleVariant film;
        film.Id = "tt-film";
        film.Name = std::move(name);
        film.Year = 2020;
        return Core::CatalogTitle({film});
    }

    std::shared_ptr<FakeCastContext> cast = std::make_shared<FakeCastContext>();
    std::shared_ptr<FakeCastSession> session = std::make_shared<FakeCastSession>();
};

TEST_F(PlayerCastTest, AStartedSessionPausesTheEngineLoadsThePositionAndShowsTheBanner) {
    auto player = Play();
    ASSERT_TRUE(player);
    // A position that is not a whole second would show any rounding on the way to the load
    // request.
    Engine().SeekTo(milliseconds(42123));
    Engine().SetDuration(std::chrono::minutes(90));
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
    StartCasting();
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Paused);
    const auto loads = session->Client->LoadList();
    ASSERT_EQ(loads.size(), 1u);
    const auto& load = loads[0];
    ASSERT_TRUE(load.Info());
    EXPECT_EQ(load.Info()->ContentId(), FilmAddress);
    EXPECT_EQ(load.Info()->StreamType(), Cast::MediaInfo::StreamTypeBuffered);
    EXPECT_EQ(load.Info()->ContentType(), "video/x-matroska");
    EXPECT_EQ(load.Info()->Metadata().MediaType(), Cast::MediaMetadata::MediaTypeMovie);
    EXPECT_TRUE(load.Autoplay());
    // Milliseconds here, while the message that goes to the receiver carries seconds.
    EXPECT_EQ(load.CurrentTimeMs(), 42123);
    EXPECT_EQ(player->CastingBanner->GetVisibility(), Platform::View::Visible);
    EXPECT_EQ(player->CastingText->GetText(), "Playing on Living room TV");
    // The log names the device and the address's host, never the address with its token.
    EXPECT_TRUE(LogsContain("Living room TV"));
    EXPECT_TRUE(LogsContain("cdn.example"));
    EXPECT_FALSE(LogsContain("secret-token"));
}

TEST_F(PlayerCastTest, TheTitleComesFromTheDetailsElseTheStreamNameElseNone) {
    struct Case {
        const char* Name;
        std::optional<std::string> DetailsName;
        std::string StreamName;
        std::optional<std::string> Title;
    };
    // An empty name in the details counts as none, so the stream's name is used. When that is
    // empty too the title is left out altogether: GetString gives nullopt and not an empty text.
    const std::vector<Case> cases = {
        {"details", "The Film", FilmName, "The Film"},
        {"no details", std::nullopt, FilmName, FilmName},
        {"details without a name", "", FilmName, FilmName},
        {"nothing", std::nullopt, "", std::nullopt},
    };
    auto player = Play();
    ASSERT_TRUE(player);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new client for each case, so that its list holds exactly the one load of that case.
        auto client = std::make_shared<FakeRemoteMediaClient>();
        session->Client = client;
        player->TitleDetails = c.DetailsName ? std::optional<Core::CatalogTitle>(Film(*c.DetailsName)) : std::nullopt;
        player->StreamName = c.StreamName;
        player->LoadOnCastDevice(session);
        ASSERT_EQ(client->LoadList().size(), 1u);
        EXPECT_EQ(client->LoadList()[0].Info()->Metadata().GetString(Cast::MediaMetadata::KeyTitle), c.Title);
    }
}

TEST_F(PlayerCastTest, WithoutAnEngineTheLoadStartsAtZeroAndWithoutAClientOrAddressNothingIsLoaded) {
    auto player = Play();
    ASSERT_TRUE(player);
    Engine().SeekTo(milliseconds(5000));
    // Taken off the screen for one call and put back at once, as the rest of the test needs it.
    // The engine stands at 5000 ms, so a load at 0 shows that its position was not used.
    auto engine = std::exchange(player->Engine, nullptr);
    player->LoadOnCastDevice(session);
    player->Engine = engine;
    ASSERT_EQ(session->Client->LoadList().size(), 1u);
    EXPECT_EQ(session->Client->LoadList()[0].CurrentTimeMs(), 0);

    auto address = std::exchange(player->PlayableAddress, std::nullopt);
    player->LoadOnCastDevice(session);
    player->PlayableAddress = address;
    // Still the one load from above: without an address the call returns without loading.
    EXPECT_EQ(session->Client->LoadList().size(), 1u);

    // A session without a client: the engine pauses and the banner shows, nothing is loaded.
    auto client = std::exchange(session->Client, nullptr);
    StartCasting();
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Paused);
    EXPECT_EQ(player->CastingBanner->GetVisibility(), Platform::View::Visible);
    EXPECT_EQ(client->LoadList().size(), 1u);
}

TEST_F(PlayerCastTest, AnEndAtZeroOnlyPlaysAndAnEndAt42SecondsSeeksThenPlays) {
    struct Case {
        std::int64_t RemoteMs;
        std::vector<std::string> Calls;
    };
    // At 0 the receiver has no progress to bring back, so the engine keeps its own position and
    // only plays. At 42000 the seek comes before Play, so playback does not start at the old place
    // and then jump.
    const std::vector<Case> cases = {
        {0, {"Play"}},
        {42000, {"SeekTo:42000", "Play"}},
    };
    auto player = Play();
    ASSERT_TRUE(player);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.RemoteMs);
        StartCasting();
        ASSERT_EQ(player->CastingBanner->GetVisibility(), Platform::View::Visible);
        session->Client->PositionMs = c.RemoteMs;
        // Taken after StartCasting, so the pause of the hand-over is not among the calls compared;
        // the slice from here on holds just what the end of the session caused.
        const auto before = Engine().Calls().size();
        EndCasting();
        const auto calls = Engine().Calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()), c.Calls);
        EXPECT_EQ(player->CastingBanner->GetVisibility(), Platform::View::Gone);
        EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
        EXPECT_TRUE(harness.Toasts().empty());
    }
}

TEST_F(PlayerCastTest, ASuspendedSessionEndsAndAResumedOneLoadsAgain) {
    auto player = Play();
    ASSERT_TRUE(player);
    StartCasting();
    auto listener = Listener();
    cast->Manager->SetCurrent(nullptr);
    listener->OnSessionSuspended(session, 0);
    RunLoop();
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
    EXPECT_EQ(player->CastingBanner->GetVisibility(), Platform::View::Gone);
    cast->Manager->SetCurrent(session);
    // The load is sent again after the resume, since the screen went on locally in between and its
    // position may have changed.
    listener->OnSessionResumed(session, true);
    RunLoop();
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Paused);
    EXPECT_EQ(session->Client->LoadList().size(), 2u);
}

TEST_F(PlayerCastTest, WhileCastingPositionAndDurationAreTheReceiversAndADurationOfZeroIsNone) {
    auto player = Play();
    ASSERT_TRUE(player);
    Engine().SetDuration(std::chrono::minutes(90));
    Engine().SeekTo(milliseconds(1000));
    StartCasting();
    session->Client->PositionMs = 75500;
    session->Client->DurationMs = 0;
    // The engine stands at 1000 ms with a duration of 90 minutes, so neither value can be mistaken
    // for the receiver's.
    EXPECT_EQ(player->GetPositionAndDuration(), std::make_pair(milliseconds(75500), std::optional<milliseconds>()));
    session->Client->DurationMs = 600000;
    EXPECT_EQ(player->GetPositionAndDuration(),
              std::make_pair(milliseconds(75500), std::optional<milliseconds>(milliseconds(600000))));
    EndCasting();
    EXPECT_EQ(player->GetPositionAndDuration().second, std::optional<milliseconds>(std::chrono::minutes(90)));
}

TEST_F(PlayerCastTest, SeeksPlayAndPauseGoToTheReceiverWhileCasting) {
    struct Case {
        const char* Name;
        std::function<void(PlayerActivity&)> Act;
        std::string ClientCall;
    };
    // The receiver stands at 60000 of 600000 ms, and the fake does not move when told to seek, so
    // each case starts there. Plus 10000 gives 70000; minus 90000 would be -30000 and is held at
    // 0; plus 20 minutes would be 1260000 and is held at 600000. The seek bar counts in seconds,
    // so 125 becomes 125000.
    const std::vector<Case> cases = {
        {"seek forward", [](PlayerActivity& p) { p.SeekBy(milliseconds(10000)); }, "Seek:70000"},
        {"seek back past the start", [](PlayerActivity& p) { p.SeekBy(milliseconds(-90000)); }, "Seek:0"},
        {"seek past the end", [](PlayerActivity& p) { p.SeekBy(std::chrono::minutes(20)); }, "Seek:600000"},
        {"seek bar", [](PlayerActivity& p) { p.SeekToSeconds(125, true); }, "Seek:125000"},
        {"toggle", [](PlayerActivity& p) { p.TogglePlayPause(); }, "TogglePlayback"},
        {"play/pause key", [this](PlayerActivity&) { harness.KeyDown(KeyEvent::KeycodeMediaPlayPause); }, "TogglePlayback"},
        {"play key", [this](PlayerActivity&) { harness.KeyDown(KeyEvent::KeycodeMediaPlay); }, "Play"},
        {"pause key", [this](PlayerActivity&) { harness.KeyDown(KeyEvent::KeycodeMediaPause); }, "Pause"},
        {"right key", [this](PlayerActivity&) { harness.KeyDown(KeyEvent::KeycodeDpadRight); }, "Seek:70000"},
    };
    auto player = Play();
    ASSERT_TRUE(player);
    StartCasting();
    session->Client->PositionMs = 60000;
    session->Client->DurationMs = 600000;
    player->VideoContainer->RequestFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto engineBefore = Engine().Calls().size();
        const auto before = session->Client->CallList().size();
        c.Act(*player);
        RunLoop();
        const auto calls = session->Client->CallList();
        // Exactly one more call: a toggle sent twice, for example, would undo itself.
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back(), c.ClientCall);
        // The engine is left alone (it stays paused).
        EXPECT_EQ(Engine().Calls().size(), engineBefore);
        harness.KeyUp(KeyEvent::KeycodeDpadRight);
    }
    // A seek bar change made by code seeks nothing.
    const auto before = session->Client->CallList().size();
    player->SeekToSeconds(10, false);
    EXPECT_EQ(session->Client->CallList().size(), before);
}

TEST_F(PlayerCastTest, TheStatisticsTickShowsTheReceiversPositionWhileCasting) {
    auto player = Play();
    ASSERT_TRUE(player);
    StartCasting();
    session->Client->PositionMs = 125000;
    session->Client->DurationMs = 600000;
    // One second on the harness clock is enough for the tick. The seek bar works in whole seconds:
    // 600000 ms gives a maximum of 600, and 125000 ms a progress of 125.
    harness.Advance(std::chrono::seconds(1));
    RunLoop();
    EXPECT_EQ(player->PositionText->GetText(),
              PlayerActivity::PositionTextFor(milliseconds(125000), milliseconds(600000)));
    EXPECT_EQ(player->SeekBar->GetMax(), 600);
    EXPECT_EQ(player->SeekBar->GetProgress(), 125);
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Paused);
}

TEST_F(PlayerCastTest, ALocalFileIsNotCastItKeepsPlayingWithALongToastAndTheSessionEnds) {
    auto player = Play("local", "Local.2020.mkv");
    ASSERT_TRUE(player);
    ASSERT_EQ(player->PlayableAddress.value_or(""), "file:///media/demo/Local.2020.mkv");
    StartCasting();
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
    EXPECT_TRUE(session->Client->LoadList().empty());
    ASSERT_FALSE(harness.Toasts().empty());
    EXPECT_EQ(harness.Toasts().back().Text, Resources::UiTexts::PlayerCastLocalFile());
    EXPECT_EQ(harness.Toasts().back().Duration, Platform::Toast::LengthLong);
    // The screen ends the session itself and asks for casting to stop.
    EXPECT_EQ(cast->Manager->EndList(), std::vector<bool>{true});
    EXPECT_NE(player->CastingBanner->GetVisibility(), Platform::View::Visible);
    // The end of that session leaves the local playback as the viewer has it.
    Engine().Pause();
    // The engine was never handed over, so the end of the session must not press Play: the
    // viewer's pause has to last. The unchanged count of engine calls shows that.
    const auto before = Engine().Calls().size();
    EndCasting();
    EXPECT_EQ(Engine().Calls().size(), before);
}

TEST_F(PlayerCastTest, AFailedEndGivesAToastNamingItAndLocalPlaybackResumes) {
    struct Case {
        Cast::CastError Reason;
        std::string Text;
    };
    using Resources::UiTexts;
    const std::vector<Case> cases = {
        {Cast::CastError::LoadFailed, UiTexts::PlayerCastFailedLoad()},
        {Cast::CastError::LaunchRefused, UiTexts::PlayerCastFailedLaunch()},
        {Cast::CastError::ChannelLost, UiTexts::PlayerCastFailedLost()},
        {Cast::CastError::ConnectFailed, UiTexts::PlayerCastFailedConnect()},
    };
    auto player = Play();
    ASSERT_TRUE(player);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        StartCasting();
        ASSERT_EQ(Engine().State(), PlaybackEngineState::Paused);
        EndCasting(c.Reason);
        EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
        ASSERT_FALSE(harness.Toasts().empty());
        // The toast may put the reason into a longer sentence, so the text is searched for.
        EXPECT_NE(LastToast().find(c.Text), std::string::npos) << LastToast();
        EXPECT_EQ(player->CastingBanner->GetVisibility(), Platform::View::Gone);
        // The next toast shows once this one has gone.
        harness.Advance(Platform::Toast::DurationOf(Platform::Toast::LengthLong));
        RunLoop();
    }
    // A session that never started: a toast, and local playback was never interrupted.
    const auto toasts = harness.Toasts().size();
    session->Reason = Cast::CastError::ConnectFailed;
    // No StartCasting comes before this: the engine is playing and must stay so, and only the
    // toast is added.
    Listener()->OnSessionStartFailed(session, static_cast<int>(Cast::CastError::ConnectFailed));
    RunLoop();
    EXPECT_EQ(harness.Toasts().size(), toasts + 1);
    EXPECT_NE(LastToast().find(UiTexts::PlayerCastFailedConnect()), std::string::npos);
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
    // Without a known reason the toast still says that casting did not start.
    harness.Advance(Platform::Toast::DurationOf(Platform::Toast::LengthLong));
    session->Reason = Cast::CastError::None;
    Listener()->OnSessionStartFailed(session, 0);
    RunLoop();
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::PlayerCastStartFailed(), UiTexts::PlayerCastFailedUnknown()));
}

TEST_F(PlayerCastTest, DestroyingWhileCastingSavesTheReceiversPositionAndKeepsTheSession) {
    auto player = Play();
    ASSERT_TRUE(player);
    // The engine's 30 seconds and the receiver's 30 minutes lie far apart, so the saved position
    // tells which of the two was asked. The duration, 5400000 ms, is 90 minutes on both sides.
    Engine().SeekTo(milliseconds(30000));
    Engine().SetDuration(std::chrono::minutes(90));
    StartCasting();
    session->Client->PositionMs = 1800000;
    session->Client->DurationMs = 5400000;
    player->Finish();
    RunLoop();
    ASSERT_TRUE(RunUntil([&] { return PlayerActivity::PendingProgressSaves() == 0; }));
    const auto saved = library->GetWatchHistoryEntryAsync(source->Id(), FilmKey).Result();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Position, milliseconds(1800000));
    EXPECT_EQ(saved->Duration, milliseconds(5400000));
    // The screen stopped listening; the receiver's session goes on.
    EXPECT_EQ(cast->Manager->Removals, 1);
    EXPECT_TRUE(cast->Manager->EndList().empty());
    EXPECT_FALSE(player->CastHandler);
}

TEST_F(PlayerCastTest, NoOtherStreamIsOfferedWhileCasting) {
    auto player = Play();
    ASSERT_TRUE(player);
    player->TitleDetails = Film("Film");
    // Shows first that the details make another source possible; otherwise the false below could
    // have a different cause.
    ASSERT_TRUE(player->CanTryOtherSource());
    StartCasting();
    EXPECT_FALSE(player->CanSwitchStream());
    EXPECT_FALSE(player->CanTryOtherSource());
    // An engine error then only shows the toast (no dialog with another stream).
    Engine().RaiseState(PlaybackEngineState::Error);
    RunLoop();
    EXPECT_FALSE(harness.ShownDialog());
    EXPECT_EQ(LastToast(), Resources::UiTexts::PlayerPlaybackError());
    EndCasting();
    EXPECT_TRUE(player->CanTryOtherSource());
}

TEST_F(PlayerCastTest, TheSleepTimerStopPausesTheReceiverToo) {
    auto player = Play();
    ASSERT_TRUE(player);
    StartCasting();
    // Calls the expiry directly instead of waiting for the timer. The hand-over has already paused
    // the engine, so what this adds is the Pause sent to the receiver.
    player->OnSleepTimerExpired();
    EXPECT_EQ(session->Client->CallList().back(), "Pause");
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Paused);
}

TEST_F(PlayerCastTest, WithoutACastContextTheScreenPlaysAndNeverCasts) {
    // Must come before Play, since the screen takes the context while it opens. The screen then
    // keeps no handler at all, so code that uses CastHandler has to allow for null.
    Cast::CastContext::ResetSharedInstance();
    auto player = Play();
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->CastHandler);
    EXPECT_EQ(player->CastButton->GetVisibility(), Platform::View::Gone);
    EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
    EXPECT_FALSE(player->GetRemoteMediaClient());
    EXPECT_TRUE(LogsContain("Casting could not be set up"));
}

// ---- the Cast button ----

TEST_F(PlayerCastTest, TheButtonShowsWhileDevicesAreKnownAndFollowsTheList) {
    auto player = Play();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->CastButton->GetVisibility(), Platform::View::Gone);
    // The event is raised on the other thread, so the button is checked only after RunLoop, when
    // the screen has dealt with it on the main thread.
    std::thread io([&] { cast->SetDevices({MakeDevice("tv-1", "Living room TV", "192.0.2.10")}); });
    io.join();
    RunLoop();
    EXPECT_EQ(player->CastButton->GetVisibility(), Platform::View::Visible);
    // Reachable by keys: it sits in the lower button group and takes the focus.
    EXPECT_TRUE(player->CastButton->IsFocusable());
    ASSERT_TRUE(player->CastButton->RequestFocus());
    EXPECT_TRUE(player->IsAnyControlFocused());
    cast->SetDevices({});
    RunLoop();
    EXPECT_EQ(player->CastButton->GetVisibility(), Platform::View::Gone);
    // After the screen is gone the list no longer reaches it.
    player->Finish();
    RunLoop();
    // A handler left here would be called for a screen that is gone.
    EXPECT_EQ(cast->DevicesChanged().HandlerCount(), 0u);
}

TEST_F(PlayerCastTest, TheChooserListsTheDevicesAndStopCastingWhileConnected) {
    // Set before the screen opens, so the button must take the list as it stands and not wait for
    // a change. The second device has no name and appears in the chooser by its address.
    cast->SetDevices({MakeDevice("tv-1", "Living room TV", "192.0.2.10"), MakeDevice("tv-2", "", "192.0.2.11")});
    auto player = Play();
    ASSERT_TRUE(player);
    ASSERT_EQ(player->CastButton->GetVisibility(), Platform::View::Visible);
    player->CastButton->PerformClick();
    auto chooser = harness.ShownDialog();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->Items(), (std::vector<std::string>{"Living room TV", "192.0.2.11"}));
    chooser->ClickItem(1);
    RunLoop();
    ASSERT_EQ(cast->Manager->StartedList().size(), 1u);
    EXPECT_EQ(cast->Manager->StartedList()[0].DeviceId, "tv-2");

    StartCasting();
    player->CastButton->PerformClick();
    chooser = harness.ShownDialog();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->Items(),
              (std::vector<std::string>{"Living room TV", "192.0.2.11", Resources::UiTexts::PlayerCastStop()}));
    // Index 2 is the entry after the two devices. Choosing it ends the session and must not start
    // another, hence the unchanged count of 1.
    chooser->ClickItem(2);
    RunLoop();
    EXPECT_EQ(cast->Manager->EndList(), std::vector<bool>{true});
    EXPECT_EQ(cast->Manager->StartedList().size(), 1u);
}

}  // namespace
}  // namespace Tavro::App::Tests

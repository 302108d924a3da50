/*
 * Takes a playing stream through a hand-over to a Cast receiver and checks both ends: the messages
 * the receiver got, and what the screen does with its engine, banner and toasts. The film comes
 * over HTTP and can be handed over; the local clip has a file address and cannot. Engine and
 * receiver work in real time, so the tests wait with RunUntil for a state before they rely on it.
 * Each test begins with PlayUntilPlaying and then ChooseReceiver, because the hand-over needs an
 * engine that already has a position.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <typeinfo>

#include "app/player/CastOptionsProvider.h"
#include "app/player/CastSessionHandler.h"
#include "app/player/PlayerActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "app/tests/player/RealEngine.h"
#include "cast/CastFramework.h"
#include "cast/testing/FakeReceiver.h"
#include "cast/wire/Namespaces.h"
#include "core/playback/IPlaybackEngine.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "playback/libvlc/MediaAddressPolicy.h"
#include "platform/widget/AlertDialog.h"
#include "testing/LocalHttpServer.h"
#include "testing/TestClips.h"

namespace Tavro::App::Tests {
namespace {

using Core::PlaybackEngineState;
using Resources::UiTexts;
using std::chrono::milliseconds;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The screen with the real libVLC engine and the real Cast sender, which is handed the fake
// receiver on 127.0.0.1 as its one device. The stream comes over http from a local server.
class PlayerCastReceiverTest : public PlayerTest {
protected:
    // The engine maker and the Cast options must be in place before a test opens a screen, which
    // takes its engine from the one and sets up casting with the other.
    void SetUp() override {
        PlayerTest::SetUp();
        clips = Testing::TestClips::Make(Testing::TestClips::SharedFolder());
        instance = MakeTestEngineInstance(loggers);
        makeEngine = EngineMakerFor(instance);
        server.On("GET", "/film.mp4", Testing::ScriptedResponse::Text(200, ReadAll(clips.LongMp4), "video/mp4"));
        // The route is scripted without the query, while the address carries a token in it. The
        // receiver must get the address unchanged, and the log check has something to look for.
        filmAddress = server.Url("/film.mp4") + "?token=secret-token";
        source->AddFile({"film", "Film.2020.mp4", 0, filmAddress, std::nullopt});
        source->AddFile({"local", "Local.2020.mp4", 0,
                         Playback::LibVlc::MediaAddressPolicy::ToFileAddress(clips.LongMp4), std::nullopt});
        // As the application declares it, with the receiver as the one device instead of discovery.
        Cast::CastContextOptions castOptions;
        castOptions.Devices = std::vector<Cast::CastDevice>{receiver.Device()};
        castOptions.Log = loggers->CreateLogger("Cast");
        Cast::CastContext::SetOptionsProvider(std::make_shared<CastOptionsProvider>(), castOptions);
    }

    // The screen's fixture goes first, then the shared Cast context, which is process-wide and
    // would otherwise outlive the test. The engines are disposed here, with up to ten seconds for
    // each, because instance is a member and lives on until the fixture itself is destroyed.
    void TearDown() override {
        PlayerTest::TearDown();
        Cast::CastContext::ResetSharedInstance();
        Cast::CastContext::SetOptionsProvider(nullptr);
        for (const auto& engine : engines) engine->DisposeAsync().Wait(std::chrono::seconds(10));
        engines.clear();
    }

    // A screen whose engine plays the stream.
    std::shared_ptr<PlayerActivity> PlayUntilPlaying(const std::string& key, const std::string& name) {
        auto player = StartStream(key, name);
        EXPECT_TRUE(player && player->Engine);
        if (!player || !player->Engine) return nullptr;
        // Compares the exact type, so a fallback to another kind of engine would fail here.
        EXPECT_TRUE(typeid(*player->Engine) == typeid(Playback::LibVlc::LibVlcPlaybackEngine));
        // The position matters as well as the state: the hand-over test expects a currentTime
        // greater than 0.
        EXPECT_TRUE(RunUntil([&] {
            return player->Engine->State() == PlaybackEngineState::Playing && player->Engine->Position() > milliseconds(0);
        }));
        return player;
    }

    // The viewer opens the chooser with the Cast button and picks the receiver.
    void ChooseReceiver(PlayerActivity& player) {
        // The button shows once a device is known, so the click has to wait for it. An ASSERT that
        // fails here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(RunUntil([&] { return player.CastButton->GetVisibility() == Platform::View::Visible; }));
        ASSERT_TRUE(player.CastButton->PerformClick());
        auto chooser = harness.ShownDialog();
        ASSERT_TRUE(chooser);
        ASSERT_EQ(chooser->Items(), std::vector<std::string>{"Living room TV"});
        chooser->ClickItem(0);
    }

    bool ToastShown(const std::string& part) {
        for (const auto& toast : harness.Toasts()) {
            if (toast.Text.find(part) != std::string::npos) return true;
        }
        return false;
    }

    Testing::TestClipSet clips;
    std::shared_ptr<Playback::LibVlc::LibVlcInstance> instance;
    Testing::LocalHttpServer server;
    Cast::Testing::FakeReceiver receiver;
    std::string filmAddress;
};

TEST_F(PlayerCastReceiverTest, TheHandOverPausesTheEngineLoadsThePositionAndShowsTheBanner) {
    auto player = PlayUntilPlaying("film", "Film.2020.mp4");
    ASSERT_TRUE(player);
    ChooseReceiver(*player);
    ASSERT_TRUE(RunUntil([&] { return !receiver.MessagesOfType("LOAD").empty(); }));
    ASSERT_TRUE(RunUntil([&] { return player->CastingBanner->GetVisibility() == Platform::View::Visible; }));
    EXPECT_TRUE(RunUntil([&] { return player->Engine->State() == PlaybackEngineState::Paused; }));
    EXPECT_EQ(player->CastingText->GetText(), "Playing on Living room TV");
    EXPECT_TRUE(player->GetRemoteMediaClient());
    // Read only after the wait for Paused, so it no longer moves and can serve as the upper limit
    // of the position that was sent.
    const auto local = player->Engine->Position();

    const auto load = receiver.MessagesOfType("LOAD").front();
    EXPECT_EQ(load.Namespace, Cast::Wire::NamespaceMedia);
    const auto& payload = load.Payload;
    EXPECT_EQ(payload["media"]["contentId"], filmAddress);
    EXPECT_EQ(payload["media"]["contentType"], "video/mp4");
    EXPECT_EQ(payload["media"]["streamType"], "BUFFERED");
    EXPECT_EQ(payload["media"]["metadata"]["title"], "Film.2020.mp4");
    EXPECT_EQ(payload["autoplay"], true);
    // The local position, in seconds (from whole milliseconds); the engine has not moved since.
    const double sent = payload["currentTime"].get<double>();
    EXPECT_GT(sent, 0.0);
    // With local at 1234 ms the limit is 1.235 s; the extra 0.001 leaves room for the change from
    // whole milliseconds to seconds.
    EXPECT_LE(sent, static_cast<double>(local.count()) / 1000.0 + 0.001);
    // The token of the address goes to the receiver only, never into the log.
    EXPECT_FALSE(LogsContain("secret-token"));

    // The viewer stops casting: the banner goes and local playback goes on from the receiver.
    receiver.SendMediaStatus(6.0, "PLAYING");
    // The receiver reports 6.0 seconds as PLAYING, so the position may already have run on when it
    // is read, hence at least 6000 ms and not exactly that.
    ASSERT_TRUE(RunUntil([&] { return player->GetPositionAndDuration().first >= milliseconds(6000); }));
    ASSERT_TRUE(player->CastButton->PerformClick());
    auto chooser = harness.ShownDialog();
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->Items().size(), 2u);
    EXPECT_EQ(chooser->Items()[1], UiTexts::PlayerCastStop());
    chooser->ClickItem(1);
    ASSERT_TRUE(RunUntil([&] { return player->CastingBanner->GetVisibility() == Platform::View::Gone; }));
    // A real engine need not land exactly on the wanted position after a seek, so 100 ms are
    // allowed below the receiver's 6000.
    EXPECT_TRUE(RunUntil([&] {
        return player->Engine->State() == PlaybackEngineState::Playing && player->Engine->Position() >= milliseconds(5900);
    }));
    EXPECT_FALSE(player->GetRemoteMediaClient());
}

TEST_F(PlayerCastReceiverTest, ADestroyWhileCastingSavesTheReceiversPositionAndLeavesItPlaying) {
    receiver.SetDuration(600.0);
    auto player = PlayUntilPlaying("film", "Film.2020.mp4");
    ASSERT_TRUE(player);
    ChooseReceiver(*player);
    ASSERT_TRUE(RunUntil([&] { return player->CastingBanner->GetVisibility() == Platform::View::Visible; }));
    receiver.SendMediaStatus(42.0, "PAUSED");
    // A PAUSED receiver keeps its position, so 42.0 seconds can be compared exactly with 42000 ms.
    ASSERT_TRUE(RunUntil([&] { return player->GetPositionAndDuration().first == milliseconds(42000); }));
    player->Finish();
    RunLoop();
    // The save can go on after the screen has finished; reading the history before the count is
    // back at zero could find no entry.
    ASSERT_TRUE(RunUntil([&] { return PlayerActivity::PendingProgressSaves() == 0; }));
    const auto saved = library->GetWatchHistoryEntryAsync(source->Id(), "film").Result();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Position, milliseconds(42000));
    EXPECT_EQ(saved->Duration, milliseconds(600000));
    // The screen only stopped listening: the receiver was told nothing.
    RunLoop();
    EXPECT_TRUE(receiver.MessagesOfType("STOP").empty());
    EXPECT_TRUE(receiver.MessagesOfType("CLOSE").empty());
}

TEST_F(PlayerCastReceiverTest, AFailedLoadGivesAToastAndLocalPlaybackResumes) {
    // Must be set before the receiver is chosen, because that choice is what leads to the LOAD.
    receiver.FailLoad(true);
    auto player = PlayUntilPlaying("film", "Film.2020.mp4");
    ASSERT_TRUE(player);
    ChooseReceiver(*player);
    ASSERT_TRUE(RunUntil([&] { return ToastShown(UiTexts::PlayerCastFailedLoad()); }));
    EXPECT_TRUE(RunUntil([&] { return player->Engine->State() == PlaybackEngineState::Playing; }));
    EXPECT_EQ(player->CastingBanner->GetVisibility(), Platform::View::Gone);
    EXPECT_FALSE(player->GetRemoteMediaClient());
}

TEST_F(PlayerCastReceiverTest, ALocalFileIsNotCastAndKeepsPlaying) {
    auto player = PlayUntilPlaying("local", "Local.2020.mp4");
    ASSERT_TRUE(player);
    ChooseReceiver(*player);
    ASSERT_TRUE(RunUntil([&] { return ToastShown(UiTexts::PlayerCastLocalFile()); }));
    // The session ends and the receiver was never asked to load anything.
    EXPECT_TRUE(RunUntil([&] { return !player->CastHandler->CurrentSession(); }));
    // One more turn of the loop gives a late LOAD the chance to be sent before the list is
    // checked.
    RunLoop();
    EXPECT_TRUE(receiver.MessagesOfType("LOAD").empty());
    EXPECT_EQ(player->Engine->State(), PlaybackEngineState::Playing);
    EXPECT_NE(player->CastingBanner->GetVisibility(), Platform::View::Visible);
}

}  // namespace
}  // namespace Tavro::App::Tests

/*
 * Checks with real LibVLC how the player picks its audio and subtitle track from a remembered
 * choice, from the default language, or from the engine itself. Preferences live in a store that
 * can be told to fail for one kind of track. Tests seed the store or the setting first, then start
 * the Matroska clip through a helper that waits for the track details and the restore, and finally
 * compare the engine's current track by id. Seeding after the start would come too late for the
 * restore.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "app/player/PlayerActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "app/tests/player/RealEngine.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/settingobjects/TrackChoiceSetting.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "playback/libvlc/MediaAddressPolicy.h"
#include "platform/widget/AlertDialog.h"
#include "testing/TestClips.h"

namespace Tavro::App::Tests {
namespace {

using Core::TrackKind;

// A track store whose one kind fails to read, the other kind working as the in-memory store.
class PartlyFailingTrackStore : public Core::ITrackPreferenceStore {
public:
    // Empty means that nothing fails, because an empty optional never equals a kind.
    std::optional<TrackKind> FailingKind;
    // Public so that tests can seed and read it directly, past the failure switch.
    Core::InMemoryTrackPreferenceStore Inner;

    Core::Task<> SavePreferredTrackAsync(std::string sourceId, TrackKind kind, std::optional<std::string> text,
                                         Core::CancellationToken token = {}) override {
        // The error travels inside the returned task, so the caller meets it on awaiting and not
        // at the call itself.
        if (FailingKind == kind) return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::StorageError("disk")));
        return Inner.SavePreferredTrackAsync(std::move(sourceId), kind, std::move(text), token);
    }
    Core::Task<std::optional<std::string>> GetPreferredTrackAsync(std::string sourceId, TrackKind kind,
                                                                  Core::CancellationToken token = {}) override {
        if (FailingKind == kind) {
            return Core::Task<std::optional<std::string>>::FromException<std::optional<std::string>>(
                std::make_exception_ptr(Core::StorageError("disk")));
        }
        return Inner.GetPreferredTrackAsync(std::move(sourceId), kind, token);
    }
};

// The real engine on the test Matroska (English and Czech audio, one English subtitle track).
class PlayerTrackEngineTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        const auto clips = Testing::TestClips::Make(Testing::TestClips::SharedFolder());
        instance = MakeTestEngineInstance(loggers);
        makeEngine = EngineMakerFor(instance);
        source->AddFile({"mkv", "Clip.mkv", 0, Playback::LibVlc::MediaAddressPolicy::ToFileAddress(clips.Matroska),
                         std::nullopt});
        // The container shares the fixture's store, so a test can still set FailingKind or read
        // Inner after the player has been given it.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::ITrackPreferenceStore>(store);
        };
    }

    void TearDown() override {
        PlayerTest::TearDown();
        for (const auto& engine : engines) engine->DisposeAsync().Wait(std::chrono::seconds(10));
        engines.clear();
    }

    // A screen on the Matroska whose first-play work (details, restore) has run.
    std::shared_ptr<PlayerActivity> PlayMatroska() {
        // The checks here are expectations because a gtest ASSERT needs a function returning void.
        // A failed start therefore returns null, and callers assert on that.
        auto player = StartStream("mkv", "Clip.mkv");
        EXPECT_TRUE(player && player->Engine);
        if (!player || !player->Engine) return nullptr;
        EXPECT_TRUE(typeid(*player->Engine) == typeid(Playback::LibVlc::LibVlcPlaybackEngine));
        EXPECT_TRUE(RunUntil([&] { return player->TrackDetailsSnapshot.has_value(); }));
        // The restore follows the details; its log line or its silence ends it.
        RunLoop();
        // The condition is never true, so this pumps the loop for the full 300 ms. A restore that
        // changes nothing gives no signal to wait for.
        RunUntil([&] { return false; }, std::chrono::milliseconds(300));
        return player;
    }

    // Finds an audio track by a word in its name. The fallback of -100 is distinct from -1, which
    // the engine reports when a track is off, so a missing language can't match that state.
    std::int32_t IdOf(PlayerActivity& player, const std::string& word) {
        for (const auto& track : player.Engine->AudioTracks()) {
            if (track.Name.find(word) != std::string::npos) return track.Id;
        }
        return -100;
    }

    std::shared_ptr<PartlyFailingTrackStore> store = std::make_shared<PartlyFailingTrackStore>();
    std::shared_ptr<Playback::LibVlc::LibVlcInstance> instance;
};

TEST_F(PlayerTrackEngineTest, ThePickerListsBothLanguagesAndTheChoiceIsSelectedAndRemembered) {
    auto player = PlayMatroska();
    ASSERT_TRUE(player);
    player->ShowAudioTrackPicker();
    auto picker = harness.ShownDialog();
    ASSERT_TRUE(picker);
    const auto items = picker->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].find("English"), std::string::npos) << items[0];
    EXPECT_NE(items[1].find("Czech"), std::string::npos) << items[1];
    // Looked up by name, because the picker's row number is not the engine's track id.
    const auto czech = IdOf(*player, "Czech");
    picker->ClickItem(1);
    ASSERT_TRUE(RunUntil([&] { return player->Engine->CurrentAudioTrack() == czech; }));
    // What is remembered is the language code "cs", not the id or the name shown in the picker.
    // That lets the choice carry over to another file of the same source.
    ASSERT_TRUE(RunUntil([&] { return store->Inner.GetPreferredTrackAsync(source->Id(), TrackKind::Audio).Result() == "cs"; }));

    // A new screen on the same source starts in Czech.
    player->Finish();
    RunLoop();
    auto next = PlayMatroska();
    ASSERT_TRUE(next);
    EXPECT_TRUE(RunUntil([&] { return next->Engine->CurrentAudioTrack() == IdOf(*next, "Czech"); }));
    EXPECT_TRUE(LogsContain("selected"));
}

TEST_F(PlayerTrackEngineTest, WithoutARememberedChoiceTheDefaultLanguageDecides) {
    // Waiting here puts the default language in the store before playback reads it. No choice is
    // saved for the source, so nothing outranks it.
    Core::TrackChoiceSetting(settings).SetAsync("cs").Wait();
    auto player = PlayMatroska();
    ASSERT_TRUE(player);
    EXPECT_TRUE(RunUntil([&] { return player->Engine->CurrentAudioTrack() == IdOf(*player, "Czech"); }));
}

TEST_F(PlayerTrackEngineTest, ATrackAlreadyCurrentIsNotSelectedAgain) {
    // English is what the clip starts with, so the remembered choice is already met.
    store->Inner.SavePreferredTrackAsync(source->Id(), TrackKind::Audio, std::string("en")).Wait();
    auto player = PlayMatroska();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->Engine->CurrentAudioTrack(), IdOf(*player, "English"));
    // Looks for the start of the log line rather than at the track, since selecting the same track
    // again would leave the id unchanged.
    EXPECT_FALSE(LogsContain("Audio track"));
}

TEST_F(PlayerTrackEngineTest, AFailingStoreAffectsOnlyItsKind) {
    // A stored "-" means that subtitles were switched off, which the engine reports as track -1.
    store->Inner.SavePreferredTrackAsync(source->Id(), TrackKind::Subtitle, std::string("-")).Wait();
    store->FailingKind = TrackKind::Audio;
    // With a working store this setting would select Czech, as the earlier test shows. Audio
    // staying English below proves that a failed read stops the audio restore instead of falling
    // through to the default language.
    Core::TrackChoiceSetting(settings).SetAsync("cs").Wait();
    auto player = PlayMatroska();
    ASSERT_TRUE(player);
    EXPECT_TRUE(LogsContain("The audio track choice of"));
    // The audio side stays with the engine's own choice; the subtitle side still restores (off).
    EXPECT_EQ(player->Engine->CurrentAudioTrack(), IdOf(*player, "English"));
    EXPECT_TRUE(RunUntil([&] { return player->Engine->CurrentSubtitleTrack() == -1; }));
}

}  // namespace
}  // namespace Tavro::App::Tests

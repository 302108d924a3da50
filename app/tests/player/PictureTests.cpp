#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "app/player/PlayerActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "app/tests/player/RealEngine.h"
#include "platform/graphics/Bitmap.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "playback/libvlc/MediaAddressPolicy.h"
#include "testing/TestClips.h"

namespace Tavro::App::Tests {
namespace {

// The real engine renders to memory here (the offscreen platform has no native windows): its
// pictures reach the video view, and the screen shows them.
class PlayerPictureTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        const auto clips = Testing::TestClips::Make(Testing::TestClips::SharedFolder());
        instance = MakeTestEngineInstance(loggers);
        makeEngine = EngineMakerFor(instance);
        source->AddFile({"clip", "Clip.mp4", 0, Playback::LibVlc::MediaAddressPolicy::ToFileAddress(clips.Mp4),
                         std::nullopt});
    }

    void TearDown() override {
        PlayerTest::TearDown();
        // The engines dispose of their players in the background; wait before the instance goes.
        for (const auto& engine : engines) engine->DisposeAsync().Wait(std::chrono::seconds(10));
        engines.clear();
    }

    std::shared_ptr<Playback::LibVlc::LibVlcInstance> instance;
};

TEST_F(PlayerPictureTest, TheRealEnginesPicturesFillTheVideoContainer) {
    auto player = StartStream("clip", "Clip.mp4");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->Engine);
    EXPECT_TRUE(typeid(*player->Engine) == typeid(Playback::LibVlc::LibVlcPlaybackEngine));
    EXPECT_TRUE(player->VideoView->IsAttached());
    ASSERT_TRUE(RunUntil([&] { return player->VideoView->FrameCount() >= 3; }));
    harness.Layout();
    harness.RunUntilIdle();

    // The middle of the container, between the control groups: the clip's picture, not black.
    auto picture = harness.Grab();
    ASSERT_TRUE(picture);
    const auto area = player->VideoContainer->GetRectInWindow();
    const int top = player->UpperControls->GetRectInWindow().Bottom + 4;
    const int bottom = player->LowerControls->GetRectInWindow().Top - 4;
    ASSERT_LT(top, bottom);
    std::set<Platform::ColorInt> colours;
    int lit = 0;
    int samples = 0;
    for (int y = top; y < bottom; y += 8) {
        for (int x = area.Left + 4; x < area.Right - 4; x += 8) {
            const auto pixel = picture->GetPixel(x, y);
            colours.insert(pixel & 0xFFF0F0F0);
            if ((pixel & 0x00FFFFFF) != 0) ++lit;
            ++samples;
        }
    }
    EXPECT_GT(lit, samples / 2);
    EXPECT_GT(colours.size(), 8u);

    // Destroyed: the view lets go of the engine's pictures first.
    player->Finish();
    RunLoop();
    EXPECT_FALSE(player->VideoView->IsAttached());
    ASSERT_EQ(engines.size(), 1u);
    auto engine = std::static_pointer_cast<Playback::LibVlc::LibVlcPlaybackEngine>(engines[0]);
    EXPECT_TRUE(engine->DisposeAsync().Wait(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace Tavro::App::Tests

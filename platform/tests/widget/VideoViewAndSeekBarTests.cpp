/*
 * Tests a video view that paints pictures handed over from another thread, and a seek bar moved by
 * remote keys. The fixture shows both in one activity, the bar along the bottom over the video,
 * and lays them out. There are no native windows here, so pictures travel through memory and are
 * checked by reading pixels from a grab of the screen. A posted picture is counted at once, but
 * the loop has to run before the grab can show it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/tests/TestActivities.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/VideoSurfaceView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// A screen with a video view over the whole window and a seek bar under a button.
class VideoScreen : public Activity {
public:
    void OnCreate(const Bundle* saved) override {
        Activity::OnCreate(saved);
        auto root = std::make_shared<FrameLayout>(this);
        Video = std::make_shared<VideoSurfaceView>(this);
        root->AddView(Video, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
        auto bottom = std::make_shared<LinearLayout>(this, LinearLayout::Vertical);
        Bar = std::make_shared<SeekBar>(this);
        bottom->AddView(Bar, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, 40));
        root->AddView(bottom, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent,
                                                                  0x50 /* bottom */));
        SetContentView(root);
    }
    std::shared_ptr<VideoSurfaceView> Video;
    std::shared_ptr<SeekBar> Bar;
};

class VideoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<VideoScreen>("VideoScreen");
        screen = harness.StartActivity<VideoScreen>(Intent(nullptr, "VideoScreen"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, which would otherwise
        // dereference a null screen.
        ASSERT_TRUE(screen);
        harness.Layout();
    }

    // A picture of one colour in the decoder's byte order (blue, green, red, unused).
    static std::vector<std::uint8_t> Picture(int width, int height, int stride, std::uint8_t r, std::uint8_t g,
                                             std::uint8_t b) {
        // Widening before the multiplication keeps the size out of int arithmetic. Zero filling
        // leaves the row padding and the unused fourth byte of each pixel at 0.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Rows are stride bytes apart and pixels 4 bytes: with a stride of 1344, pixel 2
                // of row 1 starts at 1344 + 8 = 1352. The stride must be at least width * 4, or
                // the last row would run past the buffer.
                auto* p = &pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4];
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
        return pixels;
    }

    PlatformHarness harness;
    std::shared_ptr<VideoScreen> screen;
};

TEST_F(VideoViewTest, PicturesPostedFromAnotherThreadArePaintedFittedWithBars) {
    auto& video = *screen->Video;
    EXPECT_TRUE(video.IsFocusable());
    // Offscreen there are no native windows: the pictures come through memory.
    EXPECT_EQ(video.NativeWindowId(), 0u);
    EXPECT_FALSE(video.HasNativeWindow());
    auto before = harness.Grab();
    // The mask drops the alpha byte, so just the colour is compared with black.
    EXPECT_EQ(before->GetPixel(640, 360) & 0xFFFFFF, 0u);

    // A 4:3 picture with padded rows, posted by a decoder thread.
    const auto pixels = Picture(320, 240, 1344, 200, 40, 20);
    // Joining at once means the post has finished before the count is read. The count is already 1
    // although the loop has not run since.
    std::thread([&] { video.PostFrame(320, 240, 1344, pixels.data()); }).join();
    EXPECT_EQ(video.FrameCount(), 1);
    harness.RunUntilIdle();
    auto shown = harness.Grab();
    const auto middle = shown->GetPixel(640, 360);
    EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xFF), 200, 3);
    EXPECT_NEAR(static_cast<int>((middle >> 8) & 0xFF), 40, 3);
    EXPECT_NEAR(static_cast<int>(middle & 0xFF), 20, 3);
    // Fitted into 16:9: black bars left and right.
    EXPECT_EQ(shown->GetPixel(20, 360) & 0xFFFFFF, 0u);
    // The height sets the scale: 720 / 240 = 3, so the picture is 960 wide and leaves (1280 - 960)
    // / 2 = 160 on each side. Columns 20 and 1260 both lie in those bars.
    EXPECT_EQ(shown->GetPixel(1260, 360) & 0xFFFFFF, 0u);

    // Impossible pictures are ignored.
    video.PostFrame(320, 240, 100, pixels.data());
    video.PostFrame(0, 240, 1344, pixels.data());
    video.PostFrame(320, 240, 1344, nullptr);
    // The three posts fail on a stride of 100 where 320 pixels need 1280 bytes, on a width of zero
    // and on a null buffer. None of them raises the count.
    EXPECT_EQ(video.FrameCount(), 1);
    video.ClearFrame();
    harness.RunUntilIdle();
    EXPECT_FALSE(video.HasFrame());
    EXPECT_EQ(harness.Grab()->GetPixel(640, 360) & 0xFFFFFF, 0u);
}

TEST_F(VideoViewTest, DetachTellsWhoeverDrawsOnceAlsoOnDestruction) {
    int detached = 0;
    screen->Video->Attach([&] { ++detached; });
    EXPECT_TRUE(screen->Video->IsAttached());
    screen->Video->Detach();
    // The second call finds nothing attached and must not repeat the callback.
    screen->Video->Detach();
    EXPECT_EQ(detached, 1);
    EXPECT_FALSE(screen->Video->IsAttached());

    int second = 0;
    {
        // This is the only reference the test keeps, so leaving the block destroys the view. The
        // first callback adds 1 and the second 10, so the total tells which of them ran: 1 after
        // the replacement, 11 after destruction.
        auto view = std::make_shared<VideoSurfaceView>(screen.get());
        view->Attach([&] { ++second; });
        // A new attachment detaches the old one first.
        view->Attach([&] { second += 10; });
        EXPECT_EQ(second, 1);
    }
    EXPECT_EQ(second, 11);
}

TEST_F(VideoViewTest, TheSurfaceRecordsTheContentsFrameRate) {
    auto& surface = screen->Video->GetSurface();
    surface.SetFrameRate(23.976f, Surface::FrameRateCompatibilityFixedSource);
    ASSERT_TRUE(surface.GetFrameRate());
    EXPECT_FLOAT_EQ(surface.GetFrameRate()->FrameRate, 23.976f);
}

TEST_F(VideoViewTest, NativeLayersAreOnlyRecordedWithoutNativeWindows) {
    EXPECT_FALSE(View::NativeWindowsAvailable());
    EXPECT_FALSE(screen->Bar->IsNativeLayer());
    // The switch works one way: once a view has become a native layer, passing false does not undo
    // it. Offscreen the request is just remembered.
    screen->Bar->SetNativeLayer(true);
    screen->Bar->SetNativeLayer(false);  // stays a layer
    EXPECT_TRUE(screen->Bar->IsNativeLayer());
    screen->GetDecorView()->RaiseNativeLayers();  // nothing to do offscreen
}

TEST_F(VideoViewTest, TheSeekBarStepsByItsKeyIncrementWhileFocused) {
    auto& bar = *screen->Bar;
    // Pairs each progress value with whether the user caused it: keys report true, SetProgress
    // reports false.
    std::vector<std::pair<int, bool>> heard;
    bar.SetOnSeekBarChangeListener([&](SeekBar&, int progress, bool fromUser) { heard.emplace_back(progress, fromUser); });
    bar.SetMax(100);
    bar.SetKeyProgressIncrement(10);
    bar.SetProgress(50);
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{50, false}}));
    heard.clear();

    ASSERT_TRUE(bar.RequestFocus());
    EXPECT_TRUE(harness.PressKey(KeyEvent::KeycodeDpadRight));
    EXPECT_TRUE(harness.PressKey(KeyEvent::KeycodeDpadLeft));
    EXPECT_TRUE(harness.PressKey(KeyEvent::KeycodeDpadLeft));
    // From 50, one step right and two left, each of 10, give 60, 50 and 40.
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{60, true}, {50, true}, {40, true}}));
    EXPECT_EQ(bar.GetProgress(), 40);

    // At an end the key is not taken; clamped values and unchanged ones are not heard twice.
    heard.clear();
    bar.SetProgress(1000);
    EXPECT_EQ(bar.GetProgress(), 100);
    bar.SetProgress(100);
    // The handler is called directly to read the bar's own answer. False at the end of the range
    // means the key was not used, and no change is reported.
    EXPECT_FALSE(bar.OnKeyDown(KeyEvent::KeycodeDpadRight, KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeDpadRight, 0)));
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{100, false}}));
    // A disabled bar does not move.
    bar.SetEnabled(false);
    EXPECT_FALSE(bar.OnKeyDown(KeyEvent::KeycodeDpadLeft, KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeDpadLeft, 0)));
    EXPECT_EQ(bar.GetProgress(), 100);
    // A smaller max pulls the progress along.
    bar.SetMax(30);
    EXPECT_EQ(bar.GetProgress(), 30);
    // An increment of 0 would leave the keys without effect, so it is raised to 1.
    bar.SetKeyProgressIncrement(0);
    EXPECT_EQ(bar.GetKeyProgressIncrement(), 1);
}

}  // namespace
}  // namespace Tavro::Platform::Tests

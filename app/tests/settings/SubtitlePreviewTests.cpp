/*
 * Draws the subtitle preview into a bitmap without a window and judges it by single pixels. Draw
 * lays the view out, renders a style and a text, and paints onto a filled bitmap; Near and
 * CountNearOnBrightHalf then compare colours with a tolerance. The sample points are worked out
 * from the view's height and the style's text size, so they depend on the same proportions as the
 * drawing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/settings/TextBitmapComposer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::App::Tests {
namespace {

using Core::SubtitleStyle;
using Platform::Color;

constexpr int W = 640;
constexpr int H = 360;

// The preview drawn into a bitmap of its size.
std::shared_ptr<Platform::Bitmap> Draw(const SubtitleStyle& style, const std::string& text, int width = W, int height = H) {
    // Has to come first, because measuring and drawing text with Qt needs an application object.
    Platform::Testing::PlatformHarness::EnsureQtApplication();
    TextBitmapComposer view(nullptr);
    view.Layout(0, 0, width, height);
    view.Render(style, text);
    // A view of size 0 by 0 still gets a bitmap of one pixel, so there is something to read
    // afterwards.
    auto bitmap = Platform::Bitmap::CreateBitmap(std::max(width, 1), std::max(height, 1));
    // Magenta is far from the backdrop, box and text colours checked here, so a pixel that still
    // has it was not painted.
    bitmap->EraseColor(Color::Argb(255, 255, 0, 255));
    Platform::Canvas canvas(*bitmap);
    view.OnDraw(canvas);
    return bitmap;
}

bool Near(Platform::ColorInt actual, int r, int g, int b, int tolerance = 6) {
    // Each channel is compared on its own, and alpha is ignored. With a tolerance of 6, a red of
    // 158 accepts 152 to 164.
    return std::abs(Color::RedOf(actual) - r) <= tolerance && std::abs(Color::GreenOf(actual) - g) <= tolerance &&
           std::abs(Color::BlueOf(actual) - b) <= tolerance;
}

// Over the bright (left) half only: the dark half's bottom is nearly black itself.
int CountNearOnBrightHalf(const Platform::Bitmap& bitmap, int r, int g, int b, int tolerance) {
    int count = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth() / 2; ++x) {
            if (Near(bitmap.GetPixel(x, y), r, g, b, tolerance)) ++count;
        }
    }
    return count;
}

TEST(SubtitlePreviewTest, TheBackdropHalvesRunFromTheirTopToTheirBottomColours) {
    const auto bitmap = Draw(SubtitleStyle::Default(), "");
    EXPECT_TRUE(Near(bitmap->GetPixel(0, 0), 158, 203, 240));
    EXPECT_TRUE(Near(bitmap->GetPixel(0, H - 1), 244, 241, 228));
    // The halves meet without a blend: column 319 still has the bright colour and column 320 the
    // dark one.
    EXPECT_TRUE(Near(bitmap->GetPixel(W / 2 - 1, 0), 158, 203, 240));
    EXPECT_TRUE(Near(bitmap->GetPixel(W / 2, 0), 11, 16, 36));
    EXPECT_TRUE(Near(bitmap->GetPixel(W - 1, 0), 11, 16, 36));
    EXPECT_TRUE(Near(bitmap->GetPixel(W - 1, H - 1), 2, 3, 7));
}

TEST(SubtitlePreviewTest, TheBoxIsDrawnOnlyWithABackgroundAlpha) {
    const auto noBox = SubtitleStyle::Default().WithLevelC(0).WithLevelB(0);
    const auto solidBox = noBox.WithLevelC(2);
    ASSERT_EQ(SubtitleStyle::BackgroundAlpha(noBox), 0);
    ASSERT_EQ(SubtitleStyle::BackgroundAlpha(solidBox), 255);
    // A point inside the box but beside the text on the bright half: the box's side padding.
    const float ts = static_cast<float>(H) / SubtitleStyle::TextSizeDivisor(solidBox);
    // Half a text size above the baseline, which lies 0.058 of the height above the bottom edge:
    // 360 - 20.88 = 339.12.
    const int y = static_cast<int>(H - 0.058f * H - 0.5f * ts);
    const auto with = Draw(solidBox, "WWWWWWWWWWWW");
    const auto without = Draw(noBox, "WWWWWWWWWWWW");
    Platform::Paint paint;
    paint.SetTextSize(ts);
    const float textWidth = paint.MeasureText("WWWWWWWWWWWW");
    // The text is centred, so its left edge is at half of the remaining width. Going another 0.1
    // text size to the left leaves the letters but stays within the box.
    const int x = static_cast<int>((W - textWidth) / 2 - 0.1f * ts);
    ASSERT_LT(x, W / 2);
    EXPECT_TRUE(Near(with->GetPixel(x, y), 0, 0, 0, 2));
    EXPECT_FALSE(Near(without->GetPixel(x, y), 0, 0, 0, 40));
}

TEST(SubtitlePreviewTest, BlackOutlinePixelsOnlyWithAnOutlineWeight) {
    // White text on the bright half (no box): black pixels come from the outline (the shadow is half black).
    const auto plain = SubtitleStyle::Default().WithLevelB(0).WithLevelC(0);
    const auto outlined = plain.WithLevelB(3);
    ASSERT_EQ(SubtitleStyle::OutlineWeight(plain), 0);
    ASSERT_GT(SubtitleStyle::OutlineWeight(outlined), 0);
    EXPECT_EQ(CountNearOnBrightHalf(*Draw(plain, "MMMM MMMM MMMM MMMM MMMM"), 0, 0, 0, 10), 0);
    // Asks for more than 50 pixels, so a few stray dark ones at letter edges could not pass for an
    // outline.
    EXPECT_GT(CountNearOnBrightHalf(*Draw(outlined, "MMMM MMMM MMMM MMMM MMMM"), 0, 0, 0, 10), 50);
}

TEST(SubtitlePreviewTest, TheBaselineSitsAt0942OfTheHeightWithoutOffset) {
    // A box's bottom edge lies 0.3 text size below the baseline.
    const auto style = SubtitleStyle::Default().WithLevelC(2).WithLevelD(0).WithLevelB(0);
    ASSERT_EQ(SubtitleStyle::BottomOffset(style), 0);
    const auto bitmap = Draw(style, "H");
    const float ts = static_cast<float>(H) / SubtitleStyle::TextSizeDivisor(style);
    const float baseline = 0.942f * H;
    // The two rows lie just outside and just inside the expected edge. The spare pixels allow for
    // rounding and smoothing.
    const int below = static_cast<int>(std::ceil(baseline + 0.3f * ts)) + 1;
    const int inside = static_cast<int>(baseline + 0.3f * ts) - 2;
    EXPECT_TRUE(Near(bitmap->GetPixel(W / 2 - 1, inside), 0, 0, 0, 2));
    EXPECT_FALSE(Near(bitmap->GetPixel(W / 2 - 1, below), 0, 0, 0, 40));
}

TEST(SubtitlePreviewTest, AViewOfZeroSizeDrawsNothing) {
    const auto bitmap = Draw(SubtitleStyle::Default(), "Text", 0, 0);
    EXPECT_EQ(bitmap->GetPixel(0, 0), Color::Argb(255, 255, 0, 255));
}

}  // namespace
}  // namespace Tavro::App::Tests

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Paint.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

int CountPixels(const Bitmap& bitmap, ColorInt colour) {
    int count = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            if (bitmap.GetPixel(x, y) == colour) ++count;
        }
    }
    return count;
}

// A large "O" on white; the pixel at the centre of the glyph's ring tells fill from outline.
std::shared_ptr<Bitmap> DrawO(Paint::Style style, float strokeWidth) {
    auto bitmap = Bitmap::CreateBitmap(200, 200);
    bitmap->EraseColor(Color::White);
    Canvas canvas(*bitmap);
    Paint paint(Paint::AntiAliasFlag);
    paint.SetColor(Color::Black);
    paint.SetTextSize(160);
    paint.SetStyle(style);
    paint.SetStrokeWidth(strokeWidth);
    paint.SetStrokeJoin(Paint::Join::Round);
    canvas.DrawText("O", 20, 170, paint);
    return bitmap;
}

TEST(CanvasTextTest, StrokeDrawsOutlinesWiderWithTheStrokeWidth) {
    PlatformHarness::EnsureQtApplication();
    const auto filled = DrawO(Paint::Style::Fill, 0);
    const auto thin = DrawO(Paint::Style::Stroke, 2);
    const auto thick = DrawO(Paint::Style::Stroke, 12);
    const int filledBlack = CountPixels(*filled, Color::Black);
    const int thinBlack = CountPixels(*thin, Color::Black);
    const int thickBlack = CountPixels(*thick, Color::Black);
    EXPECT_GT(filledBlack, 0);
    EXPECT_GT(thinBlack, 0);
    // A thin outline covers less than the filled glyph; a thicker pen covers more than a thin one.
    EXPECT_LT(thinBlack, filledBlack);
    EXPECT_GT(thickBlack, thinBlack * 2);
}

TEST(CanvasTextTest, FillAndStrokeCoversTheFilledGlyphAndMore) {
    PlatformHarness::EnsureQtApplication();
    const auto filled = DrawO(Paint::Style::Fill, 0);
    const auto both = DrawO(Paint::Style::FillAndStroke, 10);
    EXPECT_GT(CountPixels(*both, Color::Black), CountPixels(*filled, Color::Black));
}

}  // namespace
}  // namespace Tavro::Platform::Tests

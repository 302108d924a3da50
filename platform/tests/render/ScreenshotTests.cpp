/*
 * Checks drawing by looking at pixels. PictureActivity builds a fixed layout, the harness starts
 * it and grabs the screen as a Bitmap, and the tests read single pixels or count bright ones in an
 * area. The expected coordinates follow from the sizes, margins and gravity set in OnCreate, so
 * the layout and the checks must change together. The last test needs no activity and works
 * directly on bitmaps, decoding, a canvas and colour parsing.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Drawable.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/Gravity.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// Black screen, a white caption at the top left and a red 200×100 picture at (400, 300).
class PictureActivity : public Activity {
public:
    void OnCreate(const Bundle*) override {
        auto frame = std::make_shared<FrameLayout>(this);
        frame->SetBackgroundColor(Color::Black);
        auto caption = std::make_shared<TextView>(this);
        caption->SetText("Příliš žluťoučký kůň");
        caption->SetTextColor(Color::White);
        // The size is in pixels, not scaled by density, so the letters stay within the
        // 50-pixel-high strip the test scans.
        caption->SetTextSize(TypedValue::ComplexUnitPx, 40);
        auto captionParams = std::make_shared<FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
        captionParams->SetMargins(20, 20, 0, 0);
        frame->AddView(caption, captionParams);

        // A 20×10 red bitmap with a green square, decoded from PNG bytes and scaled up ten times.
        auto source = Bitmap::CreateBitmap(20, 10);
        source->EraseColor(Color::Red);
        // The square covers source pixels 0 to 2 each way. Scaled by ten and moved by the margins
        // it fills x 400 to 429 and y 300 to 329, which is where the test looks for green.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) source->SetPixel(x, y, Color::Green);
        std::vector<std::uint8_t> png;
        source->Compress(Bitmap::CompressFormat::Png, 100, png);
        BitmapFactory::Options bounds;
        // A bounds-only decode returns no bitmap but still fills in the size, so a null result is
        // the success case here. The outcome is kept in a field for the test to check once the
        // activity has started.
        bounds.InJustDecodeBounds = true;
        decodedBounds = BitmapFactory::DecodeByteArray(png, &bounds) == nullptr && bounds.OutWidth == 20 && bounds.OutHeight == 10;
        auto image = std::make_shared<ImageView>(this);
        image->SetImageBitmap(BitmapFactory::DecodeByteArray(png));
        // FitXY stretches the 20×10 bitmap over the whole 200×100 view, so no background shows
        // inside it.
        image->SetScaleType(ImageView::ScaleType::FitXY);
        auto imageParams = std::make_shared<FrameLayoutParams>(200, 100);
        // The picture takes x 400 to 599 and y 300 to 399, which makes 399 and 600 the nearest
        // columns outside it.
        imageParams->SetMargins(400, 300, 0, 0);
        frame->AddView(image, imageParams);

        // A rounded, stroked badge drawn by a gradient drawable.
        auto badge = std::make_shared<View>(this);
        auto shape = std::make_shared<GradientDrawable>();
        shape->SetColor(Color::Argb(255, 10, 34, 48));
        shape->SetCornerRadius(12);
        shape->SetStroke(2, Color::Argb(255, 242, 179, 61));
        badge->SetBackground(shape);
        // Bottom and right gravity on a 1280×720 screen put the badge at x 1180 to 1279 and y 660
        // to 719.
        auto badgeParams = std::make_shared<FrameLayoutParams>(100, 60, Gravity::Bottom | Gravity::Right);
        frame->AddView(badge, badgeParams);
        SetContentView(frame);
    }
    bool decodedBounds = false;
};

// Counts pixels whose red, green and blue are all above 200, so white text counts while pure red
// or green does not. The right and bottom edges are excluded: Rect{20, 20, 420, 70} scans 400 by
// 50 pixels.
int BrightPixels(const Bitmap& picture, const Rect& area) {
    int count = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const ColorInt c = picture.GetPixel(x, y);
            if (Color::RedOf(c) > 200 && Color::GreenOf(c) > 200 && Color::BlueOf(c) > 200) ++count;
        }
    }
    return count;
}

TEST(ScreenshotTest, TextAndImagesLandWhereTheLayoutPutsThem) {
    PlatformHarness harness;
    // The intent names the activity by string, so the class must be registered under that name
    // before the start.
    ActivityRegistry::Instance().RegisterActivity<PictureActivity>("PictureActivity");
    auto activity = harness.StartActivity<PictureActivity>(Intent(nullptr, "PictureActivity"));
    EXPECT_TRUE(activity->decodedBounds);
    auto picture = harness.Grab();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->GetWidth(), 1280);
    ASSERT_EQ(picture->GetHeight(), 720);
    EXPECT_TRUE(harness.SaveScreenshot(harness.Home() / "screen.png"));
    // The size floor rules out an empty or stub file without depending on how well the PNG
    // compresses.
    EXPECT_GT(std::filesystem::file_size(harness.Home() / "screen.png"), 1000u);

    // The strip holds 20000 pixels and the limit is low on purpose: glyph shapes differ between
    // fonts, and smoothed edges may be too dark to count.
    EXPECT_GT(BrightPixels(*picture, Rect{20, 20, 420, 70}), 200);      // the caption's letters
    EXPECT_EQ(BrightPixels(*picture, Rect{20, 200, 420, 280}), 0);      // nothing under it
    EXPECT_EQ(picture->GetPixel(500, 380), Color::Red);                 // inside the picture
    EXPECT_EQ(picture->GetPixel(410, 305), Color::Green);               // its scaled-up corner
    EXPECT_EQ(picture->GetPixel(399, 350), Color::Black);               // just outside it
    EXPECT_EQ(picture->GetPixel(600, 350), Color::Black);
    EXPECT_EQ(picture->GetPixel(1280 - 50, 720 - 30), Color::Argb(255, 10, 34, 48));  // badge fill
    // Row 690 is halfway down the badge, clear of the rounded corners, so its last column belongs
    // to the 2-pixel stroke.
    EXPECT_EQ(picture->GetPixel(1279, 690), Color::Argb(255, 242, 179, 61));  // its outline
    EXPECT_EQ(picture->GetPixel(1279, 719), Color::Black);  // the rounded corner stays clear
}

TEST(ScreenshotTest, DialogsAndToastsAreDrawnOverTheScreen) {
    PlatformHarness harness;
    ActivityRegistry::Instance().RegisterActivity<PictureActivity>("PictureActivity");
    auto activity = harness.StartActivity(Intent(nullptr, "PictureActivity"));
    // The plain screen is grabbed before anything is shown, to prove that the pixel checked later
    // really was red.
    const auto before = harness.Grab();
    AlertDialog::Builder(*activity).SetTitle("Dialog").SetMessage("Over the screen").SetPositiveButton("OK").Show();
    Toast::MakeText(activity.get(), "A toast", Toast::LengthShort)->Show();
    const auto after = harness.Grab();
    // The dim layer darkens the red picture; the dialog's plate covers the middle.
    EXPECT_EQ(before->GetPixel(500, 380), Color::Red);
    EXPECT_NE(after->GetPixel(500, 380), Color::Red);
    // The mask drops alpha and compares colour alone. The point (640, 360) is the centre of the
    // 1280×720 screen.
    EXPECT_EQ(after->GetPixel(640, 360) & 0x00FFFFFF, 0x263238u);
    EXPECT_GT(BrightPixels(*after, Rect{440, 560, 840, 700}), 20);  // toast text near the bottom
}

TEST(BitmapTest, DecodingSamplesByPowersOfTwoAndCopiesRegions) {
    PlatformHarness harness;
    auto big = Bitmap::CreateBitmap(640, 360);
    big->EraseColor(Color::Blue);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(big->Compress(Bitmap::CompressFormat::Png, 100, png));
    BitmapFactory::Options options;
    options.InSampleSize = 3;  // rounds down to 2
    auto sampled = BitmapFactory::DecodeByteArray(png, &options);
    ASSERT_TRUE(sampled);
    // Sampling by 2 turns 640×360 into 320×180, while OutWidth keeps reporting the width of the
    // encoded source.
    EXPECT_EQ(sampled->GetWidth(), 320);
    EXPECT_EQ(options.OutWidth, 640);
    auto part = Bitmap::CreateBitmap(*sampled, 10, 10, 50, 40);
    EXPECT_EQ(part->GetWidth(), 50);
    EXPECT_EQ(part->GetPixel(0, 0), Color::Blue);
    // The region would end at 300 + 50 = 350, past the sampled width of 320; it is refused, not
    // clipped.
    EXPECT_THROW(Bitmap::CreateBitmap(*sampled, 300, 0, 50, 10), Core::ArgumentOutOfRangeException);
    // Bytes that are no image give null instead of an exception, so callers must check the result.
    EXPECT_EQ(BitmapFactory::DecodeByteArray(std::vector<std::uint8_t>{1, 2, 3}), nullptr);
    part->Recycle();
    EXPECT_TRUE(part->IsRecycled());

    auto canvasTarget = Bitmap::CreateBitmap(64, 64);
    Canvas canvas(*canvasTarget);
    Paint paint(Paint::AntiAliasFlag);
    paint.SetColor(Color::White);
    canvas.DrawCircle(32, 32, 20, paint);
    EXPECT_EQ(canvasTarget->GetPixel(32, 32), Color::White);
    // This point is about 42 pixels from the centre of a circle of radius 20, so it still shows
    // the empty bitmap.
    EXPECT_EQ(canvasTarget->GetPixel(2, 2), Color::Transparent);
    EXPECT_EQ(Color::ParseColor("#0A2230"), Color::Argb(255, 10, 34, 48));
    // With eight digits the first pair is alpha, hex 80 being 128; with six digits alpha is 255.
    // The leading # is required.
    EXPECT_EQ(Color::ParseColor("#800A2230"), Color::Argb(128, 10, 34, 48));
    EXPECT_THROW(Color::ParseColor("0A2230"), Core::ArgumentException);
}

}  // namespace
}  // namespace Tavro::Platform::Tests

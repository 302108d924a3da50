/*
 * Draws profile avatars and the guidance icon into bitmaps and checks single pixels or pixel
 * counts, so no reference images are needed. Most tests build a profile, turn it into a picture
 * through ProfileAvatar::Create and compare colours at points chosen to lie on the disc, outside
 * it or under the letter. The helpers for colour, icon key and initial are also called directly
 * for their fallbacks.
 */
#include <gtest/gtest.h>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/ProfileAvatar.h"
#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "core/profiles/ProfileOptions.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Drawable.h"

namespace Tavro::App::Tests {
namespace {

using Platform::Bitmap;
using Platform::Color;

class AvatarTest : public UiKitTest {
protected:
    // Colour and avatar are raw strings, so tests can pass values that do not parse or name no
    // picture.
    static Core::UserProfile Profile(std::string name, std::string colour, std::optional<std::string> avatar = std::nullopt) {
        Core::UserProfile profile;
        profile.Id = "p1";
        profile.Name = std::move(name);
        profile.Colour = std::move(colour);
        profile.Avatar = std::move(avatar);
        return profile;
    }
    // Returns null when no drawable came back, so callers assert on the result before reading
    // pixels.
    std::shared_ptr<Bitmap> Picture(const Core::UserProfile& profile) {
        auto drawable = ProfileAvatar::Create(activity.get(), profile);
        EXPECT_TRUE(drawable);
        return drawable ? drawable->GetBitmap() : nullptr;
    }
    static bool SamePixels(const Bitmap& a, const Bitmap& b) {
        // Sizes are compared first, which keeps the pixel reads below inside both bitmaps.
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
        for (int y = 0; y < a.GetHeight(); ++y) {
            for (int x = 0; x < a.GetWidth(); ++x) {
                if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
            }
        }
        return true;
    }
    // Pixels that differ from the disc colour inside the disc's middle part (the letter or picture).
    static int MarkedPixels(const Bitmap& bitmap, Platform::ColorInt disc) {
        int marked = 0;
        // The window covers 30 to 97 on both axes, 4624 pixels. Its corners are about 48 pixels
        // from the centre at (64, 64), so they still lie on the disc and no transparent pixel is
        // counted.
        for (int y = 30; y < 98; ++y) {
            for (int x = 30; x < 98; ++x) marked += bitmap.GetPixel(x, y) != disc ? 1 : 0;
        }
        return marked;
    }
};

TEST_F(AvatarTest, ADiscInTheProfileColourWithTransparentCorners) {
    auto bitmap = Picture(Profile("Anna", "#E53935"));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 128);
    EXPECT_EQ(bitmap->GetHeight(), 128);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{127, 0}, std::pair{0, 127}, std::pair{127, 127}}) {
        EXPECT_EQ(Color::Alpha(bitmap->GetPixel(x, y)), 0) << x << "," << y;
    }
    // This point is high on the disc, above the letter, so it shows the plain profile colour with
    // full alpha.
    EXPECT_EQ(bitmap->GetPixel(64, 10), 0xFFE53935u);
    EXPECT_GT(MarkedPixels(*bitmap, 0xFFE53935u), 100);  // the letter
}

TEST_F(AvatarTest, AMissingOrBadColourFallsBackToTheDefault) {
    const auto fallback = Color::ParseColor(ProfileAvatar::DefaultColor);
    // An empty text, a word and a hex colour with five digits all fail to parse and give the
    // default.
    for (const std::string colour : {"", "blue-ish", "#12345"}) {
        auto bitmap = Picture(Profile("Bo", colour));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->GetPixel(64, 10), fallback) << colour;
    }
    EXPECT_EQ(ProfileAvatar::ParseColorOrDefault(std::nullopt), fallback);
    EXPECT_EQ(ProfileAvatar::ParseColorOrDefault("#43a047"), 0xFF43A047u);
}

TEST_F(AvatarTest, AKnownPictureReplacesTheLetter) {
    // Each key the core offers needs an icon resource, so adding a key without its picture fails
    // here. Zero stands for no icon.
    for (std::string_view key : Core::AvatarKeys) {
        EXPECT_NE(ProfileAvatar::FindIconResource(*activity, std::string(key)), 0) << key;
    }
    EXPECT_EQ(ProfileAvatar::FindIconResource(*activity, std::string("unicorn")), 0);
    EXPECT_EQ(ProfileAvatar::FindIconResource(*activity, std::string()), 0);
    EXPECT_EQ(ProfileAvatar::FindIconResource(*activity, std::nullopt), 0);

    // Name and colour are the same in all three, so any difference in pixels comes from the avatar
    // key alone.
    auto withPicture = Picture(Profile("Anna", "#1E88E5", "rocket"));
    auto unknown = Picture(Profile("Anna", "#1E88E5", "unicorn"));
    auto letter = Picture(Profile("Anna", "#1E88E5"));
    ASSERT_TRUE(withPicture && unknown && letter);
    // An unknown key falls back to the letter, pixel for pixel.
    EXPECT_TRUE(SamePixels(*unknown, *letter));
    EXPECT_FALSE(SamePixels(*withPicture, *letter));
    EXPECT_GT(MarkedPixels(*withPicture, 0xFF1E88E5u), 100);
}

TEST_F(AvatarTest, TheInitialIsTheFirstCharacterInUpperCase) {
    // Fixes the culture so that upper-casing does not depend on the machine's settings.
    Platform::Culture::SetCurrent("cs-CZ");
    struct Case {
        std::string name, expected;
    };
    // Leading spaces and tabs are skipped, and the first character is taken whole even when it
    // takes several bytes, as with č. A digit stays as it is, and a blank name gives a question
    // mark.
    for (const auto& c : {Case{"  anna", "A"}, Case{"čapek", "Č"}, Case{"\tžofie", "Ž"}, Case{"Émile", "É"},
                          Case{"7 Dwarfs", "7"}, Case{"", "?"}, Case{"   ", "?"}}) {
        EXPECT_EQ(ProfileAvatar::InitialOf(c.name), c.expected) << c.name;
    }
    EXPECT_THROW(ProfileAvatar::Create(nullptr, Profile("A", "#000000")), Core::ArgumentNullException);
}

TEST_F(AvatarTest, TheGuidanceIconNeedsAContext) {
    // A null context gives null here, whereas ProfileAvatar::Create throws.
    EXPECT_EQ(AppDrawables::GetGuidanceIcon(nullptr), nullptr);
    auto icon = AppDrawables::GetGuidanceIcon(activity.get());
    ASSERT_TRUE(icon);
    auto bitmap = Bitmap::CreateBitmap(96, 96);
    Platform::Canvas canvas(*bitmap);
    // The bounds set the area the icon fills, so they have to be given before drawing.
    icon->SetBounds(0, 0, 96, 96);
    icon->Draw(canvas);
    EXPECT_NE(Color::Alpha(bitmap->GetPixel(48, 40)), 0);
}

}  // namespace
}  // namespace Tavro::App::Tests

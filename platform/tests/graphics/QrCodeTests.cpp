/*
 * Checks QR encoding in two steps: first the module matrix, compared bit by bit with one that
 * libqrencode makes for the same text, then the bitmap drawn from that matrix. The bitmap tests
 * take IsDark as their reference, so they mean something only while the matrix test passes. Sizes
 * follow one integer division: the requested pixels by the modules of a full side, quiet zone
 * included, so a bitmap can come out smaller than asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <qrencode.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QrCode.h"

namespace Tavro::Platform::Tests {
namespace {

struct QrDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// libqrencode's own matrix for the same settings.
std::unique_ptr<QRcode, QrDeleter> Reference(const std::string& text) {
    // Version 0 lets the library pick the smallest version that fits. The length is passed
    // explicitly, so a text with a zero byte inside is encoded whole.
    return std::unique_ptr<QRcode, QrDeleter>(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
}

// The third literal is split before "d" because a hex escape would otherwise swallow that letter
// as another digit. The fourth needs its length of 8, or the string would end at the zero byte.
const std::vector<std::string> Texts{
    "https://backend.example.com/pair?code=AB12-CD34",
    "12345",
    std::string("p\xC3\xA1r \xE2\x80\xA2 k\xC3\xB3" "d"),
    std::string("nul\0byte", 8),
    std::string(500, 'x'),
};

TEST(QrCode, DarkModulesMatchTheLibrarysMatrix) {
    for (const auto& text : Texts) {
        const auto code = QrCode::Encode(text);
        const auto reference = Reference(text);
        ASSERT_TRUE(code && reference) << text.size();
        ASSERT_EQ(code->ModuleCount(), reference->width);
        for (int y = 0; y < reference->width; ++y) {
            for (int x = 0; x < reference->width; ++x) {
                // The matrix is stored row by row, and only the lowest bit of a module's byte says
                // whether it is dark; the other bits describe its role.
                ASSERT_EQ(code->IsDark(x, y), (reference->data[y * reference->width + x] & 1) != 0) << x << "," << y;
            }
        }
        // Positions outside the matrix count as light, which the bitmap test relies on for the
        // quiet zone.
        EXPECT_FALSE(code->IsDark(-1, 0));
        EXPECT_FALSE(code->IsDark(0, code->ModuleCount()));
    }
}

TEST(QrCode, UsesLevelMAndTheSmallestVersion) {
    // Version 3 holds 42 bytes at level M; 47 bytes need version 4.
    EXPECT_EQ(QrCode::Encode(std::string(42, 'a'))->ModuleCount(), 29);
    EXPECT_EQ(QrCode::Encode(std::string(47, 'a'))->ModuleCount(), 33);
}

TEST(QrCode, NothingForAnEmptyOrOversizedText) {
    EXPECT_EQ(QrCode::Encode(""), std::nullopt);
    // Even the largest version holds only 2331 bytes at level M.
    EXPECT_EQ(QrCode::Encode(std::string(4000, 'x')), std::nullopt);
    EXPECT_EQ(QrCode::CreateBitmap("", 220), nullptr);
}

TEST(QrCode, TheBitmapDrawsEachModuleAsABlockWithAQuietZone) {
    const std::string text = Texts[0];
    const auto code = QrCode::Encode(text);
    ASSERT_TRUE(code);
    const int size = 330;  // 220 × 1.5
    const int module = code->ModulePixels(size);
    EXPECT_EQ(module, size / (code->ModuleCount() + 2 * QrCode::QuietZoneModules));
    const auto bitmap = QrCode::CreateBitmap(text, size);
    ASSERT_TRUE(bitmap);
    // With 41 modules a side, 330 / 41 gives 8 pixels per module and a side of 328.
    const int side = code->SideModules() * module;
    EXPECT_LE(side, size);
    EXPECT_EQ(bitmap->GetWidth(), side);
    EXPECT_EQ(bitmap->GetHeight(), side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool dark = code->IsDark(x / module - QrCode::QuietZoneModules, y / module - QrCode::QuietZoneModules);
            ASSERT_EQ(bitmap->GetPixel(x, y), dark ? Color::Black : Color::White) << x << "," << y;
        }
    }
}

TEST(QrCode, TheSizeRule) {
    EXPECT_EQ(QrCode::SizeForDensity(1.0f), 220);
    EXPECT_EQ(QrCode::SizeForDensity(1.5f), 330);
    // 220 × 1.33 is 292.6, so the result is cut, not rounded.
    EXPECT_EQ(QrCode::SizeForDensity(1.33f), 292);
    EXPECT_EQ(QrCode::SizeForDensity(2.0f), 440);

    const auto code = QrCode::Encode(Texts[0]);  // 33 modules (version 4), 41 with the quiet zone
    ASSERT_TRUE(code);
    ASSERT_EQ(code->ModuleCount(), 33);
    ASSERT_EQ(code->SideModules(), 41);
    EXPECT_EQ(code->ModulePixels(220), 5);
    EXPECT_EQ(code->ModulePixels(246), 6);
    EXPECT_EQ(code->ModulePixels(82), 2);
    EXPECT_EQ(code->ModulePixels(81), 1);
    EXPECT_EQ(code->ModulePixels(10), 1);  // never below one pixel
    // The one-pixel minimum wins over the requested size: 41 pixels for a request of 10.
    EXPECT_EQ(code->ToBitmap(10)->GetWidth(), 41);
    EXPECT_EQ(code->ToBitmap(220)->GetWidth(), 205);
}

TEST(QrCode, ColoursAreTheCallers) {
    const auto code = QrCode::Encode("x");
    ASSERT_TRUE(code);
    const auto bitmap = code->ToBitmap(87, Color::Rgb(10, 20, 30), Color::Rgb(240, 230, 220));
    EXPECT_EQ(bitmap->GetPixel(0, 0), Color::Rgb(240, 230, 220));  // the quiet zone
    const int module = code->ModulePixels(87);
    // One byte fits version 1: 21 modules, 29 with the quiet zone, and 87 / 29 is 3.
    EXPECT_EQ(module, 3);
    const int origin = QrCode::QuietZoneModules * module;
    EXPECT_EQ(bitmap->GetPixel(origin, origin), Color::Rgb(10, 20, 30));  // the finder pattern's corner
}

}  // namespace
}  // namespace Tavro::Platform::Tests

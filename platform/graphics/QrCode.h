#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"

namespace Tavro::Platform {

// A QR code made by libqrencode: error-correction level M, the smallest version the text fits,
// the text's bytes in 8-bit mode as they are (no UTF-8 conversion, no byte-order mark, no ECI).
class QrCode {
public:
    // Light modules around the code on every side.
    static constexpr int QuietZoneModules = 4;
    // The code's size on screen in density-independent pixels.
    static constexpr int SizeDp = 220;

    // None for an empty text or one too long for any version.
    static std::optional<QrCode> Encode(std::string_view text);

    // Modules per side, without the quiet zone.
    int ModuleCount() const noexcept { return m_count; }
    // x, y from 0 to ModuleCount() - 1; outside is light.
    bool IsDark(int x, int y) const noexcept;

    // Modules per side with the quiet zone.
    int SideModules() const noexcept { return m_count + 2 * QuietZoneModules; }
    // Pixels per module so that the code with its quiet zone fits `sizePixels`:
    // max(1, sizePixels / SideModules()).
    int ModulePixels(int sizePixels) const noexcept;
    // The code with its quiet zone drawn straight into a square ARGB bitmap of
    // SideModules() × ModulePixels(sizePixels) pixels (at most sizePixels unless a module would be
    // smaller than one pixel).
    std::shared_ptr<Bitmap> ToBitmap(int sizePixels, ColorInt dark = Color::Black, ColorInt light = Color::White) const;

    // Encode(text) drawn with ToBitmap(sizePixels); none when the text cannot be encoded.
    static std::shared_ptr<Bitmap> CreateBitmap(std::string_view text, int sizePixels);
    // The integer part of SizeDp × density.
    static int SizeForDensity(float density) noexcept;

private:
    int m_count = 0;
    std::vector<bool> m_dark;  // row by row
};

}  // namespace Tavro::Platform

/*
 * Packs and unpacks 32-bit ARGB colours with shifts and masks, and names a few common ones. Nearly
 * everything is constexpr and without state; only the string parser lives outside the header.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Tavro::Platform {

// Colours are 32-bit ARGB values (0xAARRGGBB).
using ColorInt = std::uint32_t;

class Color {
public:
    static constexpr ColorInt Black = 0xFF000000;
    static constexpr ColorInt White = 0xFFFFFFFF;
    static constexpr ColorInt Transparent = 0x00000000;
    static constexpr ColorInt Gray = 0xFF888888;
    static constexpr ColorInt DarkGray = 0xFF444444;
    static constexpr ColorInt LightGray = 0xFFCCCCCC;
    static constexpr ColorInt Red = 0xFFFF0000;
    static constexpr ColorInt Green = 0xFF00FF00;
    static constexpr ColorInt Blue = 0xFF0000FF;
    static constexpr ColorInt Yellow = 0xFFFFFF00;

    // "#RRGGBB" or "#AARRGGBB"; anything else is an argument error naming colorString.
    static ColorInt ParseColor(const std::string& colorString);
    // Keeps the low eight bits of each argument and does not clamp: 256 becomes 0 and -1 becomes
    // 255. The casts come before the shifts because an alpha of 128 or more shifted by 24 would
    // not fit a signed int.
    static constexpr ColorInt Argb(int alpha, int red, int green, int blue) {
        return (static_cast<ColorInt>(alpha & 0xFF) << 24) | (static_cast<ColorInt>(red & 0xFF) << 16) |
               (static_cast<ColorInt>(green & 0xFF) << 8) | static_cast<ColorInt>(blue & 0xFF);
    }
    static constexpr ColorInt Rgb(int red, int green, int blue) { return Argb(255, red, green, blue); }
    static constexpr int Alpha(ColorInt c) { return static_cast<int>((c >> 24) & 0xFF); }
    static constexpr int RedOf(ColorInt c) { return static_cast<int>((c >> 16) & 0xFF); }
    static constexpr int GreenOf(ColorInt c) { return static_cast<int>((c >> 8) & 0xFF); }
    static constexpr int BlueOf(ColorInt c) { return static_cast<int>(c & 0xFF); }
    // Replaces the alpha and does not scale by the old one; callers who want to combine the two
    // multiply first.
    static constexpr ColorInt WithAlpha(ColorInt c, int alpha) { return (c & 0x00FFFFFF) | (static_cast<ColorInt>(alpha & 0xFF) << 24); }
};

}  // namespace Tavro::Platform

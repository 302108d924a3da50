/*
 * Parses hex colour strings into packed ARGB values, checking the length and the leading # before
 * it reads any digit.
 */
#include "platform/graphics/Color.h"

#include "core/Errors.h"

namespace Tavro::Platform {

ColorInt Color::ParseColor(const std::string& colorString) {
    if (colorString.size() != 7 && colorString.size() != 9) {
        throw Core::ArgumentException("Unknown colour '" + colorString + "'", "colorString");
    }
    if (colorString[0] != '#') throw Core::ArgumentException("Unknown colour '" + colorString + "'", "colorString");
    ColorInt value = 0;
    for (std::size_t i = 1; i < colorString.size(); ++i) {
        const char c = colorString[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else throw Core::ArgumentException("Unknown colour '" + colorString + "'", "colorString");
        // Each digit pushes the earlier ones up four bits, so the first pair ends in the highest
        // byte. Eight digits fill the 32 bits exactly and nothing is lost.
        value = (value << 4) | static_cast<ColorInt>(digit);
    }
    // Six digits leave the top byte zero, which would mean fully transparent, so it is set to
    // opaque.
    if (colorString.size() == 7) value |= 0xFF000000u;
    return value;
}

}  // namespace Tavro::Platform

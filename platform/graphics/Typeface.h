/*
 * Describes a font by family name and style bits; it loads no font itself.
 */
#pragma once

#include <string>

namespace Tavro::Platform {

// A font family and style.
struct Typeface {
    static constexpr int Normal = 0;
    static constexpr int Bold = 1;
    static constexpr int Italic = 2;
    // Equals Bold | Italic, so IsBold and IsItalic are both true for it.
    static constexpr int BoldItalic = 3;

    std::string Family = "DejaVu Sans";
    int Style = Normal;

    static Typeface Default() { return {}; }
    static Typeface DefaultBold() { return {"DejaVu Sans", Bold}; }
    static Typeface Monospace() { return {"DejaVu Sans Mono", Normal}; }
    // Takes the family name alone; the style of the given typeface is dropped.
    static Typeface Create(const Typeface& family, int style) { return {family.Family, style}; }
    bool IsBold() const { return (Style & Bold) != 0; }
    bool IsItalic() const { return (Style & Italic) != 0; }
    bool operator==(const Typeface&) const = default;
};

}  // namespace Tavro::Platform

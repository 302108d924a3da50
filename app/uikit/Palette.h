#pragma once

#include "platform/graphics/Color.h"

namespace Tavro::App {

// The shared card palette of the kit: the text cards, the card badges, and the catalogue screens'
// bar buttons and item cards use the same colours. Each colour is a "#RRGGBB" text, parsed once
// when the palette is first used.
class Palette {
public:
    static constexpr const char* InactiveFillText = "#1C2833";
    static constexpr const char* ActiveFillText = "#4A3A16";
    static constexpr const char* UnfocusedBorderText = "#3E5262";
    static constexpr const char* ActiveTextText = "#F2B33D";
    static constexpr const char* InactiveTextText = "#B0BEC5";
    static constexpr const char* ActionTextText = "#ECEFF1";
    static constexpr const char* PlaceholderTextText = "#90A4AE";
    // The placeholder of an image card's artwork until the picture arrives.
    static constexpr const char* ImagePlaceholderText = "#33414A";

    // Background of every text card (a category card when not selected).
    static Platform::ColorInt InactiveFill();
    // Background of a selected category card.
    static Platform::ColorInt ActiveFill();
    // 1-pixel border of the text cards; border of an unfocused category card.
    static Platform::ColorInt UnfocusedBorder();
    // 2-pixel border of a focused category card: the colour of ActiveText.
    static Platform::ColorInt FocusedBorder();
    // Text of list entries, of a selected category card and of the card badges.
    static Platform::ColorInt ActiveText();
    // Text of a category card that is not selected.
    static Platform::ColorInt InactiveText();
    // Text of action and labelled-entry cards.
    static Platform::ColorInt ActionText();
    // Text of the empty-row placeholder cards.
    static Platform::ColorInt PlaceholderText();
    static Platform::ColorInt ImagePlaceholder();
};

}  // namespace Tavro::App

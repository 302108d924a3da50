/*
 * Parses the palette's colour texts together into one shared record on the first accessor call and
 * answers later calls from it.
 */
#include "app/uikit/Palette.h"

namespace Tavro::App {

using Platform::Color;
using Platform::ColorInt;

namespace {

struct Parsed {
    ColorInt inactiveFill = Color::ParseColor(Palette::InactiveFillText);
    ColorInt activeFill = Color::ParseColor(Palette::ActiveFillText);
    ColorInt unfocusedBorder = Color::ParseColor(Palette::UnfocusedBorderText);
    ColorInt activeText = Color::ParseColor(Palette::ActiveTextText);
    ColorInt inactiveText = Color::ParseColor(Palette::InactiveTextText);
    ColorInt actionText = Color::ParseColor(Palette::ActionTextText);
    ColorInt placeholderText = Color::ParseColor(Palette::PlaceholderTextText);
    ColorInt imagePlaceholder = Color::ParseColor(Palette::ImagePlaceholderText);
};

const Parsed& Colours() {
    // A function-local static is initialised once even when threads race to the first call. Were a
    // parse to throw, it would stay uninitialised and the next call would try again.
    static const Parsed parsed;
    return parsed;
}

}  // namespace

ColorInt Palette::InactiveFill() { return Colours().inactiveFill; }
ColorInt Palette::ActiveFill() { return Colours().activeFill; }
ColorInt Palette::UnfocusedBorder() { return Colours().unfocusedBorder; }
// Reads the activeText field, so changing ActiveTextText recolours the focused border too; the
// border has no text of its own.
ColorInt Palette::FocusedBorder() { return Colours().activeText; }
ColorInt Palette::ActiveText() { return Colours().activeText; }
ColorInt Palette::InactiveText() { return Colours().inactiveText; }
ColorInt Palette::ActionText() { return Colours().actionText; }
ColorInt Palette::PlaceholderText() { return Colours().placeholderText; }
ColorInt Palette::ImagePlaceholder() { return Colours().imagePlaceholder; }

}  // namespace Tavro::App

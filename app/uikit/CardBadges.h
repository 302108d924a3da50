#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/search/CardMarks.h"
#include "platform/graphics/Drawable.h"
#include "platform/graphics/Paint.h"

namespace Tavro::Platform {
class Context;
class ImageCardView;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The label of a card mark, drawn as a small rounded plate: a dark translucent fill, a thin amber
// outline and the label in bold in the palette's ActiveText.
class BadgeDrawable : public Platform::Drawable {
public:
    static constexpr int HorizontalPaddingDp = 5;
    static constexpr int VerticalPaddingDp = 2;
    static constexpr int CornerRadiusDp = 4;
    static constexpr int OutlineWidthDp = 1;
    static constexpr int TextSizeSp = 11;
    static constexpr Platform::ColorInt FillColor = Platform::Color::Argb(216, 10, 34, 48);
    static constexpr Platform::ColorInt OutlineColor = Platform::Color::Argb(102, 242, 179, 61);

    BadgeDrawable(Platform::Context& context, std::string label);

    int GetIntrinsicWidth() const override { return m_width; }
    int GetIntrinsicHeight() const override { return m_height; }
    void Draw(Platform::Canvas& canvas) override;
    // Applied to the fill, the outline and the text.
    void SetAlpha(int alpha) override;
    void SetColorFilter(std::optional<Platform::ColorInt> color) override;
    int GetOpacity() const override { return Translucent; }

    const std::string& Label() const { return m_label; }
    const Platform::Paint& FillPaint() const { return m_fill; }
    const Platform::Paint& OutlinePaint() const { return m_outline; }
    const Platform::Paint& TextPaint() const { return m_text; }

private:
    std::string m_label;
    int m_horizontalPadding;
    int m_verticalPadding;
    float m_radius;
    Platform::Paint m_fill;
    Platform::Paint m_outline;
    Platform::Paint m_text;
    int m_width;
    int m_height;
    float m_baseline;
};

// The mark badge of title and history cards.
class CardBadges {
public:
    static constexpr int BadgeInsetDp = 6;
    static constexpr int BadgeGravity = 0x53;  // bottom | left

    // The localized label of marks 1 and 2; none for any other mark.
    static std::optional<std::string> LabelFor(Core::CardMark mark);
    static bool HasBadge(Core::CardMark mark);
    // What the card shows as its main image: with a label, two layers (the drawable, the badge at
    // the bottom left, inset 6 dp) and the fit-center scale type; without one, the drawable itself
    // and center-crop. A card without a context is an InvalidOperationException.
    static std::shared_ptr<Platform::Drawable> Apply(Platform::ImageCardView& card,
                                                     std::shared_ptr<Platform::Drawable> drawable, Core::CardMark mark);
    // The dimension (TypedValue unit, value) in pixels of the context's display, rounded.
    static int DpToPx(const Platform::Context& context, int unit, float value);
};

}  // namespace Tavro::App

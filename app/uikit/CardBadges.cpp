/*
 * Puts a small text plate over a card's image when the card's mark has a label. Apply asks
 * LabelFor for the text, builds a BadgeDrawable from it and stacks that over the image in a
 * LayerDrawable; without a label the image passes through as it is. The badge measures itself
 * once, in its constructor, and Apply uses that size for its layer. Sizes are given in dp or sp
 * and turned into pixels by DpToPx.
 */
#include "app/uikit/CardBadges.h"

#include "app/uikit/Palette.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/ImageCardView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using namespace Platform;
using Resources::UiTexts;

namespace {
constexpr const char* NoContextMessage = "The card has no context.";
}

BadgeDrawable::BadgeDrawable(Context& context, std::string label)
    : m_label(std::move(label)),
      m_horizontalPadding(CardBadges::DpToPx(context, TypedValue::ComplexUnitDip, HorizontalPaddingDp)),
      m_verticalPadding(CardBadges::DpToPx(context, TypedValue::ComplexUnitDip, VerticalPaddingDp)),
      m_radius(static_cast<float>(CardBadges::DpToPx(context, TypedValue::ComplexUnitDip, CornerRadiusDp))),
      m_fill(Paint::AntiAliasFlag),
      m_outline(Paint::AntiAliasFlag),
      m_text(Paint::AntiAliasFlag | Paint::SubpixelTextFlag) {
    m_fill.SetColor(FillColor);
    m_fill.SetStyle(Paint::Style::Fill);
    m_outline.SetColor(OutlineColor);
    m_outline.SetStyle(Paint::Style::Stroke);
    m_outline.SetStrokeWidth(static_cast<float>(CardBadges::DpToPx(context, TypedValue::ComplexUnitDip, OutlineWidthDp)));
    m_text.SetColor(Palette::ActiveText());
    m_text.SetTextSize(static_cast<float>(CardBadges::DpToPx(context, TypedValue::ComplexUnitSp, TextSizeSp)));
    m_text.SetTypeface(Typeface::DefaultBold());
    // The metrics depend on the text size and typeface, so both must be set before this point.
    const float ascent = m_text.Ascent();
    const float descent = m_text.Descent();
    // Measures the member, since the label parameter has been moved from. Adding 0.5 before the
    // cast rounds: a text 40.3 wide with a padding of 5 gives 50.8, hence 50.
    m_width = static_cast<int>(m_text.MeasureText(m_label) + 2.0f * static_cast<float>(m_horizontalPadding) + 0.5f);
    m_height = static_cast<int>((descent - ascent) + 2.0f * static_cast<float>(m_verticalPadding) + 0.5f);
    // The ascent is negative, so subtracting it moves the baseline down: padding 2 and ascent
    // -10.2 give 12.2.
    m_baseline = static_cast<float>(m_verticalPadding) - ascent;
}

void BadgeDrawable::Draw(Canvas& canvas) {
    const Rect& bounds = GetBounds();
    // A stroke is centred on its path, so half its width is taken off each side to keep the
    // outline within the bounds.
    const float inset = m_outline.GetStrokeWidth() / 2.0f;
    const RectF plate{static_cast<float>(bounds.Left) + inset, static_cast<float>(bounds.Top) + inset,
                      static_cast<float>(bounds.Right) - inset, static_cast<float>(bounds.Bottom) - inset};
    canvas.DrawRoundRect(plate, m_radius, m_radius, m_fill);
    canvas.DrawRoundRect(plate, m_radius, m_radius, m_outline);
    canvas.DrawText(m_label, static_cast<float>(bounds.Left + m_horizontalPadding),
                    static_cast<float>(bounds.Top) + m_baseline, m_text);
}

void BadgeDrawable::SetAlpha(int alpha) {
    m_fill.SetAlpha(alpha);
    m_outline.SetAlpha(alpha);
    m_text.SetAlpha(alpha);
    Drawable::SetAlpha(alpha);
}

void BadgeDrawable::SetColorFilter(std::optional<ColorInt> color) {
    // The filter tints whatever the drawable draws, so it covers all three paints.
    Drawable::SetColorFilter(color);
}

std::optional<std::string> CardBadges::LabelFor(Core::CardMark mark) {
    if (mark == Core::CardMarks::NothingFound) return UiTexts::CardBadgeMarkOne();
    if (mark == Core::CardMarks::NothingFoundEarlier) return UiTexts::CardBadgeMarkTwo();
    return std::nullopt;
}

// Names the same marks as LabelFor; a mark added to one has to be added to the other.
bool CardBadges::HasBadge(Core::CardMark mark) {
    return mark == Core::CardMarks::NothingFound || mark == Core::CardMarks::NothingFoundEarlier;
}

std::shared_ptr<Drawable> CardBadges::Apply(ImageCardView& card, std::shared_ptr<Drawable> drawable, Core::CardMark mark) {
    Context* context = card.GetContext();
    if (!context) throw Core::InvalidOperationException(NoContextMessage);
    const auto label = LabelFor(mark);
    if (!label) {
        // Both paths set the scale type, so a card reused after showing a badge gets its cropping
        // back.
        card.SetMainImageScaleType(ImageView::ScaleType::CenterCrop);
        return drawable;
    }
    auto badge = std::make_shared<BadgeDrawable>(*context, *label);
    auto layers = std::make_shared<LayerDrawable>(std::vector<std::shared_ptr<Drawable>>{std::move(drawable), badge});
    // Gives the badge layer its own measured size, so that it isn't stretched over the whole
    // image.
    layers->SetLayerSize(1, badge->GetIntrinsicWidth(), badge->GetIntrinsicHeight());
    layers->SetLayerGravity(1, BadgeGravity);
    const int inset = DpToPx(*context, TypedValue::ComplexUnitDip, BadgeInsetDp);
    // Only the left and bottom insets count, matching the corner chosen by the gravity.
    layers->SetLayerInset(1, inset, 0, 0, inset);
    // Center-crop could cut off the edges, and the badge with them; fit-center keeps both layers
    // whole.
    card.SetMainImageScaleType(ImageView::ScaleType::FitCenter);
    return layers;
}

int CardBadges::DpToPx(const Context& context, int unit, float value) {
    const auto& metrics = context.GetResources().GetDisplayMetrics();
    // Rounds to the nearest pixel for values of zero or more: 5 dp at density 1.5 is 7.5 and
    // becomes 8.
    return static_cast<int>(TypedValue::ApplyDimension(unit, value, metrics) + 0.5f);
}

}  // namespace Tavro::App

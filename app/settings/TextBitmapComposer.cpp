/*
 * Draws a sample subtitle line over a split bright and dark backdrop, so a style can be judged
 * against both. Render stores the style and text and asks for a redraw; OnDraw then works out
 * sizes and positions from the view's current height, so the preview scales with the view.
 * Measuring is separate and depends on the width limit alone.
 */
#include "app/settings/TextBitmapComposer.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"

namespace Tavro::App {

namespace {

using Platform::Color;
using Platform::Paint;

constexpr Platform::ColorInt BrightTop = Color::Rgb(158, 203, 240);
constexpr Platform::ColorInt BrightBottom = Color::Rgb(244, 241, 228);
constexpr Platform::ColorInt DarkTop = Color::Rgb(11, 16, 36);
constexpr Platform::ColorInt DarkBottom = Color::Rgb(2, 3, 7);

}  // namespace

TextBitmapComposer::TextBitmapComposer(Platform::Context* context)
    : View(context),
      m_fill(Paint::AntiAliasFlag),
      m_outline(Paint::AntiAliasFlag),
      m_shadow(Paint::AntiAliasFlag),
      m_box(Paint::AntiAliasFlag) {
    // Round joins keep the stroke from forming spikes at sharp glyph corners.
    m_outline.SetStyle(Paint::Style::Stroke);
    m_outline.SetStrokeJoin(Paint::Join::Round);
    m_outline.SetColor(Color::Argb(255, 0, 0, 0));
    m_shadow.SetColor(Color::Argb(128, 0, 0, 0));
}

void TextBitmapComposer::Render(const Core::SubtitleStyle& style, std::string text) {
    m_style = style;
    m_text = std::move(text);
    Invalidate();
}

void TextBitmapComposer::OnDraw(Platform::Canvas& canvas) {
    View::OnDraw(canvas);
    const float width = static_cast<float>(GetWidth());
    const float height = static_cast<float>(GetHeight());
    // Without an area there is nothing to draw, as before the first layout.
    if (width <= 0 || height <= 0) return;
    DrawBackdrop(canvas, width, height);

    const float textSize = height / static_cast<float>(Core::SubtitleStyle::TextSizeDivisor(m_style));
    m_fill.SetTextSize(textSize);
    m_outline.SetTextSize(textSize);
    m_shadow.SetTextSize(textSize);
    const std::int32_t colour = m_style.TextColour;
    // Unpacks 0xRRGGBB and ignores higher bits: 0xFF8000 gives 255, 128, 0.
    m_fill.SetColor(Color::Rgb((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));

    const float textWidth = m_fill.MeasureText(m_text);
    const float x = (width - textWidth) / 2;
    // The offset is in units of a 1080-high picture. With an offset of 108, a 540-high view puts
    // the baseline at 540 - 54 - 31.32 = 454.68.
    const float y = height - static_cast<float>(Core::SubtitleStyle::BottomOffset(m_style)) / ReferenceHeight * height -
                    BottomMargin * height;

    const std::int32_t alpha = Core::SubtitleStyle::BackgroundAlpha(m_style);
    if (alpha > 0) {
        m_box.SetColor(Color::Argb(alpha, 0, 0, 0));
        const float pad = BoxSidePadding * textSize;
        // Since y is the baseline, the box reaches one text size above it and 0.3 below it for
        // descenders.
        canvas.DrawRect(x - pad, y - textSize, x + textWidth + pad, y + BoxBelowBaseline * textSize, m_box);
    }
    const float shadow = ShadowOffset * textSize;
    canvas.DrawText(m_text, x + shadow, y + shadow, m_shadow);
    const std::int32_t weight = Core::SubtitleStyle::OutlineWeight(m_style);
    if (weight > 0) {
        // Text size 40 and weight 4 give a stroke of 4. It is centred on the glyph edge, so the
        // fill drawn afterwards covers the inner half.
        m_outline.SetStrokeWidth(textSize * static_cast<float>(weight) / OutlineDivisor);
        canvas.DrawText(m_text, x, y, m_outline);
    }
    canvas.DrawText(m_text, x, y, m_fill);
}

void TextBitmapComposer::DrawBackdrop(Platform::Canvas& canvas, float width, float height) {
    const float half = width / 2;
    m_backdrop.SetShader(Platform::LinearGradient{0, 0, 0, height, {BrightTop, BrightBottom}, {}});
    canvas.DrawRect(0, 0, half, height, m_backdrop);
    m_backdrop.SetShader(Platform::LinearGradient{0, 0, 0, height, {DarkTop, DarkBottom}, {}});
    canvas.DrawRect(half, 0, width, height, m_backdrop);
    // Drops the gradient so the paint does not hold on to it between draws.
    m_backdrop.SetShader(std::nullopt);
}

void TextBitmapComposer::SetMaxWidth(int px) {
    m_maxWidth = px;
    RequestLayout();
}

void TextBitmapComposer::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    using Platform::MeasureSpec;
    if (m_maxWidth <= 0) {
        View::OnMeasure(widthMeasureSpec, heightMeasureSpec);
        return;
    }
    int width = m_maxWidth;
    // An unspecified mode carries no usable size, so the limit applies alone. Otherwise the
    // smaller wins: limit 800 with room for 640 gives 640 by 360.
    if (MeasureSpec::GetMode(widthMeasureSpec) != MeasureSpec::Unspecified) {
        width = std::min(width, MeasureSpec::GetSize(widthMeasureSpec));
    }
    width = std::max(width, 0);
    SetMeasuredDimension(width, width * 9 / 16);
}

}  // namespace Tavro::App

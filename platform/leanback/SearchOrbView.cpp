/*
 * Draws a round button with a magnifier or microphone from plain shapes, all scaled from the
 * circle's radius so the glyph follows the view's size. Focus and enabled state are read at each
 * draw and decide the radius, fill and ring.
 */
#include "platform/leanback/SearchOrbView.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Paint.h"
#include "platform/leanback/LeanbackStyle.h"

namespace Tavro::Platform {

SearchOrbView::SearchOrbView(Context* context, Glyph glyph)
    : View(context), m_glyph(glyph), m_color(glyph == Glyph::Search ? LeanbackStyle::Accent : 0xFFD84343) {
    SetFocusable(true);
    SetFocusableInTouchMode(true);
    SetClickable(true);
    // OnDraw shows focus itself, so the default highlight would be a second one on top.
    SetDefaultFocusHighlightEnabled(false);
}

void SearchOrbView::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    const int size = DpToPx(40);
    SetMeasuredDimension(ResolveSize(size, widthMeasureSpec), ResolveSize(size, heightMeasureSpec));
}

void SearchOrbView::OnDraw(Canvas& canvas) {
    const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
    const float cx = w / 2.0f, cy = h / 2.0f;
    const bool focused = IsFocused();
    // The smaller side sets the circle, so a stretched view stays round. At 40 by 40 pixels and
    // one pixel per dp the radius is 19 focused and 16 otherwise; the one pixel left holds the
    // outer half of the ring.
    const float radius = std::min(w, h) / 2.0f - (focused ? 1.0f : static_cast<float>(DpToPx(4)));
    Paint fill;
    fill.SetAntiAlias(true);
    fill.SetStyle(Paint::Style::Fill);
    // Disabled grey takes precedence over focus; an enabled but unfocused orb is drawn at about
    // two thirds opacity.
    fill.SetColor(IsEnabled() ? (focused ? m_color : Color::WithAlpha(m_color, 170)) : 0xFF4A5560);
    canvas.DrawCircle(cx, cy, radius, fill);
    Paint glyph;
    glyph.SetAntiAlias(true);
    glyph.SetStyle(Paint::Style::Stroke);
    glyph.SetStrokeWidth(std::max(2.0f, radius / 7.0f));
    glyph.SetColor(Color::White);
    if (m_glyph == Glyph::Search) {
        const float r = radius * 0.32f;
        canvas.DrawCircle(cx - r * 0.3f, cy - r * 0.3f, r, glyph);
        // The lens centre sits 0.3r up and left, so the handle starts 0.75r from it on each axis,
        // about 1.06r diagonally, just outside the lens outline.
        canvas.DrawLine(cx + r * 0.45f, cy + r * 0.45f, cx + r * 1.3f, cy + r * 1.3f, glyph);
    } else {
        const float mw = radius * 0.26f, mh = radius * 0.5f;
        // The corner radius is half the width, which rounds the microphone body into a capsule.
        canvas.DrawRoundRect(RectF{cx - mw, cy - mh, cx + mw, cy + mh * 0.4f}, mw, mw, glyph);
        // The half circle from 0 to 180 degrees is the lower one, and its lowest point, 0.75mh
        // below the centre, is where the stem begins.
        canvas.DrawArc(RectF{cx - mw * 1.7f, cy - mh * 0.6f, cx + mw * 1.7f, cy + mh * 0.75f}, 0.0f, 180.0f, false, glyph);
        canvas.DrawLine(cx, cy + mh * 0.75f, cx, cy + mh, glyph);
    }
    if (focused) {
        Paint ring;
        ring.SetAntiAlias(true);
        ring.SetStyle(Paint::Style::Stroke);
        ring.SetStrokeWidth(2.0f);
        ring.SetColor(LeanbackStyle::FocusFrame);
        canvas.DrawCircle(cx, cy, radius, ring);
    }
}

}  // namespace Tavro::Platform

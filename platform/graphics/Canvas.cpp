/*
 * Maps paints and drawing calls onto a QPainter, either one opened here on a bitmap or one
 * borrowed from the caller. Shape and text calls first pass the paint through Apply, which
 * overwrites the painter's hints, pen and brush, and then issue the Qt call. DrawColor, the bitmap
 * calls, transforms, clip and opacity leave those pens and brushes alone. Transform, clip and
 * opacity build up on the painter until Restore, so each Save needs its matching Restore. Text
 * measuring and text drawing share FontFor, so that widths agree with what is drawn.
 */
#include "platform/graphics/Canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/graphics/Bitmap.h"

namespace Tavro::Platform {

namespace {

// fromRgba keeps the top byte as alpha; the plain QColor constructor taking a QRgb would drop it
// and make every colour opaque.
QColor ToQColor(ColorInt c) { return QColor::fromRgba(c); }

Qt::PenJoinStyle ToJoin(Paint::Join join) {
    switch (join) {
        case Paint::Join::Round: return Qt::RoundJoin;
        case Paint::Join::Bevel: return Qt::BevelJoin;
        default: return Qt::MiterJoin;
    }
}

Qt::PenCapStyle ToCap(Paint::Cap cap) {
    switch (cap) {
        case Paint::Cap::Round: return Qt::RoundCap;
        case Paint::Cap::Square: return Qt::SquareCap;
        default: return Qt::FlatCap;
    }
}

// A shader replaces the paint's colour entirely, including the colour's alpha. Its end points are
// in the painter's logical coordinates, so the gradient moves with Translate and Scale.
QBrush BrushFor(const Paint& paint) {
    if (paint.GetShader()) {
        const auto& g = *paint.GetShader();
        QLinearGradient gradient(g.X0, g.Y0, g.X1, g.Y1);
        for (std::size_t i = 0; i < g.Colors.size(); ++i) {
            // Positions count only when there is one for each colour; otherwise the colours are
            // spread evenly, so three land at 0, 0.5 and 1. A single colour goes to 0, which
            // avoids dividing by zero.
            const double at = g.Positions.size() == g.Colors.size()
                                  ? g.Positions[i]
                                  : (g.Colors.size() > 1 ? static_cast<double>(i) / (g.Colors.size() - 1) : 0.0);
            gradient.setColorAt(at, ToQColor(g.Colors[i]));
        }
        return QBrush(gradient);
    }
    return QBrush(ToQColor(paint.GetColor()));
}

}  // namespace

float Paint::MeasureText(const std::string& text) const {
    QFontMetricsF metrics(Canvas::FontFor(*this));
    return static_cast<float>(metrics.horizontalAdvance(QString::fromStdString(text)));
}

// Negative because y grows downwards: with an ascent of 12 this gives -12, and baseline + Ascent()
// is the top of the text.
float Paint::Ascent() const { return -static_cast<float>(QFontMetricsF(Canvas::FontFor(*this)).ascent()); }
float Paint::Descent() const { return static_cast<float>(QFontMetricsF(Canvas::FontFor(*this)).descent()); }

QFont Canvas::FontFor(const Paint& paint) {
    QFont font(QString::fromStdString(paint.GetTypeface().Family));
    // Rounds to the nearest whole pixel (13.5 gives 14) and stays at 1 or more, since Qt rejects a
    // pixel size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(paint.GetTextSize() + 0.5f)));
    font.setBold(paint.GetTypeface().IsBold() || (paint.GetFlags() & Paint::FakeBoldTextFlag));
    font.setItalic(paint.GetTypeface().IsItalic());
    font.setStrikeOut((paint.GetFlags() & Paint::StrikeThruTextFlag) != 0);
    return font;
}

Canvas::Canvas(Bitmap& bitmap)
    : m_owned(std::make_unique<QPainter>(&bitmap.MutableImage())),
      m_width(bitmap.GetWidth()),
      m_height(bitmap.GetHeight()) {
    // Set in the body because m_painter is declared before m_owned: in the initializer list it
    // would be initialized first, from a unique_ptr not yet constructed.
    m_painter = m_owned.get();
}

Canvas::Canvas(QPainter* painter, int width, int height) : m_painter(painter), m_width(width), m_height(height) {}

// Defined here, where QPainter is a complete type, as the unique_ptr needs it to delete an owned
// painter. A borrowed painter is left open for its owner.
Canvas::~Canvas() = default;

// Sets the pen and the brush on every path, to "none" where unused, so nothing from the previous
// draw call shows through. The changes are not saved or restored, so they remain on a borrowed
// painter too.
void Canvas::Apply(const Paint& paint, bool forText) {
    m_painter->setRenderHint(QPainter::Antialiasing, paint.IsAntiAlias());
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, paint.IsFilterBitmap());
    if (forText) {
        m_painter->setFont(FontFor(paint));
        // Qt draws text with the pen, so the paint's colour or gradient goes there and not into
        // the brush.
        m_painter->setPen(QPen(BrushFor(paint), 1));
        m_painter->setBrush(Qt::NoBrush);
        return;
    }
    const bool stroke = paint.GetStyle() != Paint::Style::Fill;
    const bool fill = paint.GetStyle() != Paint::Style::Stroke;
    if (stroke) {
        // Widths below 1 are raised to 1, because Qt treats a pen of width 0 as cosmetic: one
        // device pixel wide whatever the scale.
        QPen pen(BrushFor(paint), std::max(paint.GetStrokeWidth(), 1.0f));
        pen.setJoinStyle(ToJoin(paint.GetStrokeJoin()));
        pen.setCapStyle(ToCap(paint.GetStrokeCap()));
        m_painter->setPen(pen);
    } else {
        m_painter->setPen(Qt::NoPen);
    }
    m_painter->setBrush(fill ? BrushFor(paint) : QBrush(Qt::NoBrush));
}

// Blends over what is already there, so a translucent colour tints the canvas and does not replace
// its contents. The rectangle starts at the current origin and obeys the transform and clip in
// force.
void Canvas::DrawColor(ColorInt color) {
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRectF(0, 0, m_width, m_height), ToQColor(color));
    m_painter->restore();
}

void Canvas::DrawRect(float left, float top, float right, float bottom, const Paint& paint) {
    Apply(paint, false);
    m_painter->drawRect(QRectF(left, top, right - left, bottom - top));
}

void Canvas::DrawRoundRect(const RectF& rect, float rx, float ry, const Paint& paint) {
    Apply(paint, false);
    m_painter->drawRoundedRect(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()), rx, ry);
}

void Canvas::DrawCircle(float cx, float cy, float radius, const Paint& paint) {
    Apply(paint, false);
    m_painter->drawEllipse(QPointF(cx, cy), radius, radius);
}

void Canvas::DrawOval(const RectF& rect, const Paint& paint) {
    Apply(paint, false);
    m_painter->drawEllipse(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void Canvas::DrawArc(const RectF& oval, float startAngle, float sweepAngle, bool useCenter, const Paint& paint) {
    Apply(paint, false);
    const QRectF r(oval.Left, oval.Top, oval.Width(), oval.Height());
    // Angles run clockwise from three o'clock, in degrees; Qt counts sixteenths counter-clockwise.
    const int start = static_cast<int>(-startAngle * 16);
    // Both signs are flipped to turn clockwise into counter-clockwise. A start of 90 and a sweep
    // of 90 become -1440 and -1440: from six o'clock on to nine o'clock. Fractions finer than a
    // sixteenth of a degree are cut off.
    const int span = static_cast<int>(-sweepAngle * 16);
    if (useCenter) m_painter->drawPie(r, start, span);
    else m_painter->drawArc(r, start, span);
}

void Canvas::DrawLine(float x0, float y0, float x1, float y1, const Paint& paint) {
    Apply(paint, false);
    // Apply gives a Fill paint no pen, which would leave the line invisible, so a pen is made
    // here. It needs no join style, as a single segment has no corners.
    if (paint.GetStyle() == Paint::Style::Fill) {
        QPen pen(BrushFor(paint), std::max(paint.GetStrokeWidth(), 1.0f));
        pen.setCapStyle(ToCap(paint.GetStrokeCap()));
        m_painter->setPen(pen);
    }
    m_painter->drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

void Canvas::DrawText(const std::string& text, float x, float y, const Paint& paint) {
    Apply(paint, true);
    const QString q = QString::fromStdString(text);
    float left = x;
    // With x = 100 and a text 40 wide, Center starts at 80 and Right at 60. The width is measured
    // only when the alignment needs it.
    if (paint.GetTextAlign() != Paint::Align::Left) {
        const float width = static_cast<float>(QFontMetricsF(m_painter->font()).horizontalAdvance(q));
        left = paint.GetTextAlign() == Paint::Align::Center ? x - width / 2 : x - width;
    }
    if (paint.GetStyle() == Paint::Style::Fill) {
        m_painter->drawText(QPointF(left, y), q);
        return;
    }
    // Stroked text: the glyph outlines drawn with the paint's pen (width, join, cap).
    QPainterPath path;
    path.addText(QPointF(left, y), m_painter->font(), q);
    m_painter->setRenderHint(QPainter::Antialiasing, paint.IsAntiAlias());
    // The fill goes first so that the inner half of the outline, which is centred on the glyph
    // edge, stays visible on top of it.
    if (paint.GetStyle() == Paint::Style::FillAndStroke) m_painter->fillPath(path, BrushFor(paint));
    QPen pen(BrushFor(paint), std::max(paint.GetStrokeWidth(), 1.0f));
    pen.setJoinStyle(ToJoin(paint.GetStrokeJoin()));
    pen.setCapStyle(ToCap(paint.GetStrokeCap()));
    m_painter->strokePath(path, pen);
}

void Canvas::DrawBitmap(const Bitmap& bitmap, float left, float top, const Paint* paint) {
    if (bitmap.IsRecycled()) return;
    DrawBitmap(bitmap, std::nullopt, RectF{left, top, left + bitmap.GetWidth(), top + bitmap.GetHeight()}, paint);
}

// Without src the whole bitmap is stretched to dst. Without a paint the scaling is smooth and the
// opacity is the painter's own.
void Canvas::DrawBitmap(const Bitmap& bitmap, const std::optional<Rect>& src, const RectF& dst, const Paint* paint) {
    if (bitmap.IsRecycled() || bitmap.GetWidth() == 0) return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, !paint || paint->IsFilterBitmap());
    // Multiplies into the current opacity and does not replace it: after MultiplyAlpha(0.5), a
    // paint alpha of 128 draws at about 0.25. The restore below undoes it.
    if (paint) m_painter->setOpacity(m_painter->opacity() * paint->GetAlpha() / 255.0);
    const QRectF target(dst.Left, dst.Top, dst.Width(), dst.Height());
    const QRectF source = src ? QRectF(src->Left, src->Top, src->Width(), src->Height())
                              : QRectF(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    m_painter->drawImage(target, bitmap.Image(), source);
    m_painter->restore();
}

int Canvas::Save() {
    m_painter->save();
    return 1;
}
void Canvas::Restore() { m_painter->restore(); }
void Canvas::Translate(float dx, float dy) { m_painter->translate(dx, dy); }
void Canvas::Scale(float sx, float sy) { m_painter->scale(sx, sy); }
// Intersects with the clip already set, so calls can only narrow the drawable area; Restore brings
// the wider one back.
void Canvas::ClipRect(const RectF& rect) {
    m_painter->setClipRect(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::IntersectClip);
}
void Canvas::MultiplyAlpha(float alpha) { m_painter->setOpacity(m_painter->opacity() * alpha); }

}  // namespace Tavro::Platform

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Paint.h"
#include "platform/graphics/Rect.h"

class QPainter;
class QFont;

namespace Tavro::Platform {

class Bitmap;

// Draws shapes, text and bitmaps onto a bitmap or a view.
class Canvas {
public:
    // Draws into the bitmap (which must stay alive while the canvas is used).
    explicit Canvas(Bitmap& bitmap);
    // Draws through an existing painter (views use this); the painter is not owned.
    Canvas(QPainter* painter, int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    void DrawColor(ColorInt color);
    void DrawRect(float left, float top, float right, float bottom, const Paint& paint);
    void DrawRect(const RectF& rect, const Paint& paint) { DrawRect(rect.Left, rect.Top, rect.Right, rect.Bottom, paint); }
    void DrawRoundRect(const RectF& rect, float rx, float ry, const Paint& paint);
    void DrawCircle(float cx, float cy, float radius, const Paint& paint);
    void DrawOval(const RectF& rect, const Paint& paint);
    void DrawArc(const RectF& oval, float startAngle, float sweepAngle, bool useCenter, const Paint& paint);
    void DrawLine(float x0, float y0, float x1, float y1, const Paint& paint);
    // y is the baseline; x is placed by the paint's alignment. A Stroke paint draws the glyph
    // outlines with its stroke width and join; FillAndStroke fills them and draws the outline.
    void DrawText(const std::string& text, float x, float y, const Paint& paint);
    void DrawBitmap(const Bitmap& bitmap, float left, float top, const Paint* paint = nullptr);
    void DrawBitmap(const Bitmap& bitmap, const std::optional<Rect>& src, const RectF& dst, const Paint* paint = nullptr);

    int Save();
    void Restore();
    void Translate(float dx, float dy);
    void Scale(float sx, float sy);
    void ClipRect(const RectF& rect);
    // Multiplies the opacity of everything drawn after it (until Restore).
    void MultiplyAlpha(float alpha);

    QPainter* Painter() const { return m_painter; }

    // The font a paint stands for (views use the same mapping for their text).
    static QFont FontFor(const Paint& paint);

private:
    void Apply(const Paint& paint, bool forText);

    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_owned;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace Tavro::Platform

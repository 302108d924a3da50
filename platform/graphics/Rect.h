/*
 * Integer and floating-point rectangles stored as edges, with the right and bottom edges exclusive
 * in the integer tests.
 */
#pragma once

#include <algorithm>

namespace Tavro::Platform {

struct Rect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // Integer division drops the half: edges 0 and 5 give 2.
    int CenterX() const { return (Left + Right) / 2; }
    int CenterY() const { return (Top + Bottom) / 2; }
    bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    // The strict comparisons mean that rectangles sharing just an edge, such as 0 to 10 and 10 to
    // 20, do not intersect.
    bool Intersects(const Rect& o) const { return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom; }
    void Offset(int dx, int dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
    bool operator==(const Rect&) const = default;
};

struct RectF {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    bool operator==(const RectF&) const = default;
};

}  // namespace Tavro::Platform

/*
 * Draws small pictures from circles, ovals, boxes, wedges and lines, without image assets. Create
 * looks a key up in a table of painter functions and wraps the match in a PictureDrawable, whose
 * Draw maps a 100 × 100 space onto its bounds and hands the painter a Pen. The painters keep no
 * state, and their coordinates are units of that space, not pixels. Their colours are opaque, so
 * the order of the calls is the stacking order: a later shape hides what lies under it.
 */
#include "app/uikit/AvatarPictures.h"

#include <cmath>
#include <functional>
#include <string>

#include "core/profiles/ProfileOptions.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Drawable.h"
#include "platform/graphics/Paint.h"

namespace Tavro::App {

namespace {

using namespace Platform;

constexpr ColorInt Light = 0xFFF5F5F5;
constexpr ColorInt Dark = 0xFF263238;
constexpr ColorInt Warm = 0xFFFFB74D;
constexpr ColorInt Soft = 0xFFBCAAA4;
constexpr ColorInt Accent = 0xFFE57373;

// Drawing in a 100 × 100 space that the drawable scales to its bounds.
class Pen {
public:
    explicit Pen(Canvas& canvas) : m_canvas(canvas) {}

    void Circle(float cx, float cy, float r, ColorInt color) { m_canvas.DrawCircle(cx, cy, r, Fill(color)); }
    void Oval(float l, float t, float r, float b, ColorInt color) { m_canvas.DrawOval(RectF{l, t, r, b}, Fill(color)); }
    void Box(float l, float t, float r, float b, float radius, ColorInt color) {
        m_canvas.DrawRoundRect(RectF{l, t, r, b}, radius, radius, Fill(color));
    }
    // A filled wedge with its point at (x, y), opening towards the direction (degrees clockwise from
    // three o'clock).
    void Wedge(float x, float y, float length, float direction, float halfAngle, ColorInt color) {
        // The arc belongs to a circle of radius length around the point, and joining its ends to
        // the centre makes the wedge. As y grows downwards, direction 80 with a half angle of 26
        // sweeps from 54 to 106 degrees and opens down. The left-right mirror of a direction is
        // 180 minus it, so 80 pairs with 100.
        m_canvas.DrawArc(RectF{x - length, y - length, x + length, y + length}, direction - halfAngle, 2 * halfAngle,
                         true, Fill(color));
    }
    void Line(float x0, float y0, float x1, float y1, float width, ColorInt color) {
        Paint paint(Paint::AntiAliasFlag);
        paint.SetColor(color);
        paint.SetStyle(Paint::Style::Stroke);
        paint.SetStrokeWidth(width);
        // Round caps reach half the width past both end points, so lines that share an end point
        // join without a notch.
        paint.SetStrokeCap(Paint::Cap::Round);
        paint.SetStrokeJoin(Paint::Join::Round);
        m_canvas.DrawLine(x0, y0, x1, y1, paint);
    }
    void Ring(float cx, float cy, float r, float width, ColorInt color) {
        Paint paint(Paint::AntiAliasFlag);
        paint.SetColor(color);
        paint.SetStyle(Paint::Style::Stroke);
        paint.SetStrokeWidth(width);
        m_canvas.DrawCircle(cx, cy, r, paint);
    }

private:
    static Paint Fill(ColorInt color) {
        Paint paint(Paint::AntiAliasFlag);
        paint.SetColor(color);
        paint.SetStyle(Paint::Style::Fill);
        return paint;
    }
    Canvas& m_canvas;
};

// Sets the pair evenly about the middle line x = 50: a dx of 12 gives centres at 38 and 62. Call
// it after the shapes the eyes lie on, or those would cover them.
void Eyes(Pen& pen, float y, float dx, float r) {
    pen.Circle(50 - dx, y, r, Dark);
    pen.Circle(50 + dx, y, r, Dark);
}

void CatFace(Pen& p) {
    p.Wedge(27, 12, 34, 80, 26, Light);
    p.Wedge(73, 12, 34, 100, 26, Light);
    p.Circle(50, 56, 32, Light);
    Eyes(p, 50, 12, 4.5f);
    p.Wedge(50, 66, 7, 270, 40, Accent);
    // The whiskers fan out: the two on a side are 6 units apart at the inner end (y 61 and 67) and
    // 12 at the outer end (56 and 68).
    for (float dy : {-3.0f, 3.0f}) {
        p.Line(36, 64 + dy, 16, 62 + dy * 2, 1.8f, Dark);
        p.Line(64, 64 + dy, 84, 62 + dy * 2, 1.8f, Dark);
    }
}

void DogFace(Pen& p) {
    p.Circle(50, 54, 30, Light);
    // The ears come after the head because they hang over its edge, which starts at x 20 while the
    // left ear spans 12 to 32.
    p.Oval(12, 26, 32, 70, Soft);
    p.Oval(68, 26, 88, 70, Soft);
    Eyes(p, 48, 11, 4.5f);
    p.Oval(36, 58, 64, 80, 0xFFFFFFFF);
    p.Oval(43, 58, 57, 67, Dark);
    p.Line(50, 67, 50, 74, 2, Dark);
}

void FoxFace(Pen& p) {
    p.Wedge(25, 10, 36, 78, 24, Warm);
    p.Wedge(75, 10, 36, 102, 24, Warm);
    p.Circle(50, 50, 28, Warm);
    // The muzzle stands on its point at y 90 and reaches up to 44, so it runs under the eyes and
    // has to be drawn before them.
    p.Wedge(50, 90, 46, 270, 34, Light);
    Eyes(p, 48, 12, 4);
    p.Circle(50, 86, 5, Dark);
}

void BearFace(Pen& p) {
    p.Circle(26, 28, 12, Soft);
    p.Circle(74, 28, 12, Soft);
    p.Circle(26, 28, 6, Light);
    p.Circle(74, 28, 6, Light);
    // Drawn after the ears, so that the head covers their lower inner parts.
    p.Circle(50, 56, 32, Soft);
    Eyes(p, 48, 12, 4.5f);
    p.Oval(36, 58, 64, 80, Light);
    p.Oval(43, 59, 57, 68, Dark);
}

void Owl(Pen& p) {
    p.Wedge(28, 14, 22, 70, 22, Soft);
    p.Wedge(72, 14, 22, 110, 22, Soft);
    p.Oval(20, 18, 80, 92, Soft);
    p.Oval(30, 56, 70, 90, Light);
    p.Circle(37, 40, 13, Light);
    p.Circle(63, 40, 13, Light);
    p.Circle(37, 40, 6, Dark);
    p.Circle(63, 40, 6, Dark);
    p.Wedge(50, 60, 10, 270, 30, Warm);
}

void PandaFace(Pen& p) {
    p.Circle(25, 26, 12, Dark);
    p.Circle(75, 26, 12, Dark);
    p.Circle(50, 55, 33, Light);
    p.Oval(28, 40, 44, 60, Dark);
    p.Oval(56, 40, 72, 60, Dark);
    p.Circle(37, 49, 3, Light);
    p.Circle(63, 49, 3, Light);
    p.Oval(44, 64, 56, 72, Dark);
}

void Rocket(Pen& p) {
    p.Wedge(50, 96, 22, 270, 18, Warm);
    p.Wedge(28, 86, 26, 300, 26, Accent);
    p.Wedge(72, 86, 26, 240, 26, Accent);
    // The hull covers the upper end of the flame (y 74 to 84) and the inner parts of both fins, so
    // it follows them.
    p.Oval(34, 6, 66, 84, Light);
    p.Circle(50, 38, 9, Dark);
    p.Circle(50, 38, 5, 0xFF81D4FA);
}

void Star(Pen& p) {
    constexpr float pi = 3.14159265f;
    float x[5], y[5];
    for (int i = 0; i < 5; ++i) {
        // Starting at minus a quarter turn puts the first point at the top, (50, 14); the others
        // follow clockwise in steps of 72 degrees.
        const float angle = -pi / 2 + static_cast<float>(i) * 2 * pi / 5;
        x[i] = 50 + 40 * std::cos(angle);
        y[i] = 54 + 40 * std::sin(angle);
    }
    // The outline of a five-pointed star: each point joined to the second next.
    for (int i = 0; i < 5; ++i) p.Line(x[i], y[i], x[(i + 2) % 5], y[(i + 2) % 5], 9, Warm);
    // Fills the pentagon that the five strokes leave open in the middle.
    p.Circle(50, 56, 15, Warm);
}

void FilmReel(Pen& p) {
    p.Circle(50, 50, 40, Light);
    constexpr float pi = 3.14159265f;
    for (int i = 0; i < 5; ++i) {
        const float angle = -pi / 2 + static_cast<float>(i) * 2 * pi / 5;
        // The holes reach 30.5 units from the centre, inside the disc's 40, and neighbouring
        // centres are about 25.9 apart, so holes 17 wide don't touch.
        p.Circle(50 + 22 * std::cos(angle), 50 + 22 * std::sin(angle), 8.5f, Dark);
    }
    p.Circle(50, 50, 5, Dark);
}

void Popcorn(Pen& p) {
    for (float x : {30.0f, 44.0f, 58.0f, 72.0f}) p.Circle(x, 32, 10, 0xFFFFF8E1);
    for (float x : {37.0f, 51.0f, 65.0f}) p.Circle(x, 22, 10, 0xFFFFF8E1);
    // The box starts at y 38 and hides the bottoms of the lower kernels, which reach down to 42.
    p.Box(22, 38, 78, 92, 4, Light);
    for (float x : {31.0f, 50.0f, 69.0f}) p.Box(x - 4, 38, x + 4, 92, 0, Accent);
}

void GamePad(Pen& p) {
    p.Box(8, 30, 92, 74, 20, Light);
    // This bar and the upright one below share the centre (30, 52) and form a cross.
    p.Box(20, 48, 40, 56, 1, Dark);
    p.Box(26, 42, 34, 62, 1, Dark);
    p.Circle(66, 46, 5, Accent);
    p.Circle(78, 56, 5, 0xFF64B5F6);
}

void MusicNote(Pen& p) {
    p.Oval(22, 66, 46, 86, Light);
    p.Box(40, 16, 46, 78, 2, Light);
    p.Line(46, 18, 72, 30, 7, Light);
    p.Line(72, 30, 72, 46, 6, Light);
}

void GuidanceScreen(Pen& p) {
    p.Box(8, 16, 92, 72, 8, 0xFF37474F);
    p.Box(13, 21, 87, 67, 5, 0xFF546E7A);
    p.Wedge(63, 44, 22, 180, 28, Light);
    p.Box(40, 74, 60, 80, 2, 0xFF90A4AE);
    p.Box(28, 80, 72, 86, 3, 0xFF90A4AE);
}

class PictureDrawable final : public Drawable {
public:
    using Painter = void (*)(Pen&);
    explicit PictureDrawable(Painter painter) : m_painter(painter) {}
    int GetIntrinsicWidth() const override { return 96; }
    int GetIntrinsicHeight() const override { return 96; }
    void Draw(Canvas& canvas) override {
        const Rect& bounds = GetBounds();
        if (bounds.IsEmpty()) return;
        canvas.Save();
        // The move comes before the scaling so that it counts in canvas pixels; after it, the
        // offset would be scaled too. Width and height scale separately, so bounds of 200 × 100
        // stretch the picture to twice its width.
        canvas.Translate(static_cast<float>(bounds.Left), static_cast<float>(bounds.Top));
        canvas.Scale(static_cast<float>(bounds.Width()) / 100.0f, static_cast<float>(bounds.Height()) / 100.0f);
        // The painters use fixed opaque colours, so the drawable's alpha is applied through the
        // canvas.
        if (GetAlpha() < 255) canvas.MultiplyAlpha(static_cast<float>(GetAlpha()) / 255.0f);
        Pen pen(canvas);
        m_painter(pen);
        canvas.Restore();
    }

private:
    Painter m_painter;
};

struct Picture {
    std::string_view key;
    PictureDrawable::Painter painter;
};

constexpr Picture Pictures[] = {
    {"cat_face", CatFace}, {"dog_face", DogFace},   {"fox_face", FoxFace},   {"bear_face", BearFace},
    {"owl", Owl},          {"panda_face", PandaFace}, {"rocket", Rocket},    {"star", Star},
    {"film_reel", FilmReel}, {"popcorn", Popcorn},  {"game_pad", GamePad},   {"music_note", MusicNote},
};
// Only the number of entries is compared: a key spelled differently in the table still compiles,
// and Create then finds no picture for it.
static_assert(std::size(Pictures) == Core::AvatarKeys.size(), "one picture per avatar key");

}  // namespace

std::shared_ptr<Drawable> AvatarPictures::Create(std::string_view key) {
    for (const auto& picture : Pictures) {
        // Each call makes a new drawable, so bounds and alpha set on one don't affect another of
        // the same key.
        if (picture.key == key) return std::make_shared<PictureDrawable>(picture.painter);
    }
    return nullptr;
}

std::shared_ptr<Drawable> AvatarPictures::CreateGuidanceIcon() { return std::make_shared<PictureDrawable>(GuidanceScreen); }

}  // namespace Tavro::App

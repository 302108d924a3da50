/*
 * Holds drawing settings as plain values that are read back through getters. The on/off options
 * share one integer of flag bits, while colour, stroke, text and gradient settings have fields of
 * their own. Setters add no range checks. Two kinds of setter overlap, so their order matters:
 * SetFlags overwrites what the single-option switches did, and SetColor or SetArgb overwrites the
 * alpha.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Typeface.h"

namespace Tavro::Platform {

// A linear colour ramp used as a paint's shader.
struct LinearGradient {
    float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::vector<ColorInt> Colors;
    std::vector<float> Positions;  // empty: evenly spaced
};

// How shapes and text are drawn: colour, style, stroke, text size and alignment.
class Paint {
public:
    // Each flag is a separate bit, so options combine with |: AntiAliasFlag | SubpixelTextFlag is
    // 0x81.
    static constexpr int AntiAliasFlag = 0x01;
    static constexpr int FilterBitmapFlag = 0x02;
    static constexpr int StrikeThruTextFlag = 0x10;
    static constexpr int FakeBoldTextFlag = 0x20;
    static constexpr int SubpixelTextFlag = 0x80;

    enum class Style { Fill, Stroke, FillAndStroke };
    enum class Align { Left, Center, Right };
    enum class Join { Miter, Round, Bevel };
    enum class Cap { Butt, Round, Square };

    Paint() = default;
    explicit Paint(int flags) : m_flags(flags) {}

    int GetFlags() const { return m_flags; }
    // Replaces the whole set: an option switched on earlier is lost unless its bit is also in
    // flags.
    void SetFlags(int flags) { m_flags = flags; }
    void SetAntiAlias(bool on) { SetFlag(AntiAliasFlag, on); }
    bool IsAntiAlias() const { return (m_flags & AntiAliasFlag) != 0; }
    void SetFilterBitmap(bool on) { SetFlag(FilterBitmapFlag, on); }
    bool IsFilterBitmap() const { return (m_flags & FilterBitmapFlag) != 0; }
    void SetSubpixelText(bool on) { SetFlag(SubpixelTextFlag, on); }
    void SetStrikeThruText(bool on) { SetFlag(StrikeThruTextFlag, on); }
    void SetFakeBoldText(bool on) { SetFlag(FakeBoldTextFlag, on); }

    ColorInt GetColor() const { return m_color; }
    void SetColor(ColorInt color) { m_color = color; }
    void SetArgb(int a, int r, int g, int b) { m_color = Color::Argb(a, r, g, b); }
    int GetAlpha() const { return Color::Alpha(m_color); }
    // Alpha has no field of its own but is part of the packed colour, so call this after SetColor
    // or SetArgb, not before.
    void SetAlpha(int alpha) { m_color = Color::WithAlpha(m_color, alpha); }

    Style GetStyle() const { return m_style; }
    void SetStyle(Style style) { m_style = style; }
    float GetStrokeWidth() const { return m_strokeWidth; }
    void SetStrokeWidth(float width) { m_strokeWidth = width; }
    Join GetStrokeJoin() const { return m_join; }
    void SetStrokeJoin(Join join) { m_join = join; }
    Cap GetStrokeCap() const { return m_cap; }
    void SetStrokeCap(Cap cap) { m_cap = cap; }

    float GetTextSize() const { return m_textSize; }
    void SetTextSize(float px) { m_textSize = px; }
    Align GetTextAlign() const { return m_align; }
    void SetTextAlign(Align align) { m_align = align; }
    const Typeface& GetTypeface() const { return m_typeface; }
    void SetTypeface(Typeface typeface) { m_typeface = std::move(typeface); }

    const std::optional<LinearGradient>& GetShader() const { return m_shader; }
    // An empty optional removes the gradient; m_color is kept separately and stays as it was.
    void SetShader(std::optional<LinearGradient> shader) { m_shader = std::move(shader); }

    // Text metrics in pixels for the current size and typeface; ascent is negative (above the baseline).
    float MeasureText(const std::string& text) const;
    float Ascent() const;
    float Descent() const;

private:
    // Changes one bit and keeps the others: with m_flags 0x21, switching 0x20 off leaves 0x01, and
    // switching it off again changes nothing.
    void SetFlag(int flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

    int m_flags = 0;
    ColorInt m_color = Color::Black;
    Style m_style = Style::Fill;
    float m_strokeWidth = 0.0f;
    Join m_join = Join::Miter;
    Cap m_cap = Cap::Butt;
    float m_textSize = 12.0f;
    Align m_align = Align::Left;
    Typeface m_typeface;
    std::optional<LinearGradient> m_shader;
};

}  // namespace Tavro::Platform

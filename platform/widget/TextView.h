#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Typeface.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

enum class TruncateAt { None, Start, Middle, End, Marquee };

// Shows text: colour, size, gravity, wrapping with a line limit and an ellipsis, strike-through.
class TextView : public View {
public:
    static constexpr int StrikeThruTextFlag = 0x10;
    static constexpr int UnderlineTextFlag = 0x08;

    explicit TextView(Context* context = nullptr);

    virtual void SetText(std::string text);
    const std::string& GetText() const { return m_text; }
    void SetTextColor(ColorInt color);
    ColorInt GetCurrentTextColor() const { return m_textColor; }
    // Size in scaled pixels.
    void SetTextSize(float sp);
    void SetTextSize(int unit, float size);
    // Size in pixels.
    float GetTextSize() const { return m_textSizePx; }
    void SetTypeface(Typeface typeface);
    void SetTypeface(Typeface typeface, int style);
    const Typeface& GetTypeface() const { return m_typeface; }
    void SetGravity(int gravity);
    int GetGravity() const { return m_gravity; }
    void SetMaxLines(int maxLines);
    int GetMaxLines() const { return m_maxLines; }
    void SetLines(int lines);
    void SetSingleLine(bool singleLine = true);
    bool IsSingleLine() const { return m_singleLine; }
    void SetEllipsize(TruncateAt where);
    TruncateAt GetEllipsize() const { return m_ellipsize; }
    void SetMarqueeRepeatLimit(int limit) { m_marqueeRepeat = limit; }
    int GetMarqueeRepeatLimit() const { return m_marqueeRepeat; }
    void SetHorizontallyScrolling(bool on) { m_horizontallyScrolling = on; RequestLayout(); }
    // Extra spacing between letters, in ems.
    void SetLetterSpacing(float ems);
    float GetLetterSpacing() const { return m_letterSpacing; }
    void SetLineSpacing(float extraPx, float multiplier);
    void SetPaintFlags(int flags);
    int GetPaintFlags() const { return m_paintFlags; }
    void SetMinWidth(int px) { SetMinimumWidth(px); }
    void SetMinHeight(int px) { SetMinimumHeight(px); }
    void SetMaxWidth(int px) { m_maxWidth = px; RequestLayout(); }
    void SetAllCaps(bool allCaps) { m_allCaps = allCaps; Invalidate(); RequestLayout(); }
    void SetShadowLayer(float radius, float dx, float dy, ColorInt color);
    // Number of lines the text takes at the current width (after layout).
    int GetLineCount() const { return m_lineCount; }
    // Whether the last layout cut the text with an ellipsis.
    bool IsEllipsized() const { return m_ellipsized; }

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnDraw(Canvas& canvas) override;
    // The text as drawn (masked for passwords, the hint for empty fields).
    virtual std::string DisplayText() const;
    virtual ColorInt DisplayColor() const { return m_textColor; }
    // Lays the text out in a width; returns its height and fills the drawn lines.
    struct Laid;
    int LayoutText(int width, Laid* out) const;
    // The width of one line of text in the font; the last answer is kept, since measuring and
    // laying out ask for the same line several times and shaping text is costly.
    double Advance(const QFont& font, const QString& text) const;
    std::string m_text;

private:
    ColorInt m_textColor = 0xFFFFFFFF;
    float m_textSizePx;
    Typeface m_typeface;
    int m_gravity = 0x33;  // top | left
    int m_maxLines = 0;    // 0: no limit
    bool m_singleLine = false;
    TruncateAt m_ellipsize = TruncateAt::None;
    int m_marqueeRepeat = 3;
    bool m_horizontallyScrolling = false;
    float m_letterSpacing = 0.0f;
    float m_lineExtra = 0.0f;
    float m_lineMultiplier = 1.0f;
    int m_paintFlags = 0;
    int m_maxWidth = -1;
    bool m_allCaps = false;
    float m_shadowRadius = 0.0f, m_shadowDx = 0.0f, m_shadowDy = 0.0f;
    ColorInt m_shadowColor = 0;
    mutable int m_lineCount = 0;
    mutable bool m_ellipsized = false;
    mutable bool m_advanceKept = false;
    mutable QFont m_advanceFont;
    mutable QString m_advanceText;
    mutable double m_advance = 0;
};

}  // namespace Tavro::Platform

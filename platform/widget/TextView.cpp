/*
 * Lays out and draws styled text with Qt. Measuring and drawing both run LayoutText, which splits
 * the text into lines, applies the line limit and ellipsis, and records the line count and whether
 * the text was shortened. OnMeasure needs only the height, while OnDraw also takes the lines and
 * places them by gravity. No lines are kept between the two, so setters only store a value and ask
 * for a new layout, a repaint or both.
 */
#include "platform/widget/TextView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/view/Gravity.h"

namespace Tavro::Platform {

// The result of one LayoutText call. Baselines count from the top of the text block, not of the
// view, so OnDraw can shift the whole block by padding and gravity.
struct TextView::Laid {
    std::vector<std::pair<QString, double>> lines;  // text and baseline offset
    double lineHeight = 0;
    double ascent = 0;
};

namespace {

QFont MakeFont(const Typeface& typeface, float sizePx, int flags, float letterSpacing) {
    QFont font(QString::fromStdString(typeface.Family));
    // QFont needs a pixel size above zero, so tiny or zero sizes become 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(sizePx))));
    font.setBold(typeface.IsBold());
    font.setItalic(typeface.IsItalic());
    font.setStrikeOut((flags & TextView::StrikeThruTextFlag) != 0);
    font.setUnderline((flags & TextView::UnderlineTextFlag) != 0);
    // Spacing comes in ems and is turned into pixels: 0.1 at a size of 20 px adds 2 px after each
    // letter.
    if (letterSpacing != 0.0f) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing * sizePx);
    return font;
}

}  // namespace

TextView::TextView(Context* context) : View(context), m_textSizePx(SpToPx(14)) {}

void TextView::SetText(std::string text) {
    // Setting the same text again costs no layout pass.
    if (text == m_text) return;
    m_text = std::move(text);
    RequestLayout();
    Invalidate();
}

void TextView::SetTextColor(ColorInt color) {
    m_textColor = color;
    Invalidate();
}

void TextView::SetTextSize(float sp) { SetTextSize(TypedValue::ComplexUnitSp, sp); }

void TextView::SetTextSize(int unit, float size) {
    m_textSizePx = TypedValue::ApplyDimension(unit, size, DisplayMetrics::Current());
    RequestLayout();
}

void TextView::SetTypeface(Typeface typeface) {
    m_typeface = std::move(typeface);
    RequestLayout();
}

void TextView::SetTypeface(Typeface typeface, int style) {
    typeface.Style = style;
    SetTypeface(std::move(typeface));
}

void TextView::SetGravity(int gravity) {
    // An axis the caller leaves out falls back to left or top, so passing only a vertical gravity
    // also aligns the text left.
    if ((gravity & Gravity::HorizontalGravityMask) == 0) gravity |= Gravity::Left;
    if ((gravity & Gravity::VerticalGravityMask) == 0) gravity |= Gravity::Top;
    m_gravity = gravity;
    Invalidate();
}

void TextView::SetMaxLines(int maxLines) {
    // A negative limit becomes 0, which LayoutText takes as no limit.
    m_maxLines = std::max(0, maxLines);
    RequestLayout();
}

void TextView::SetLines(int lines) {
    m_maxLines = std::max(0, lines);
    RequestLayout();
}

void TextView::SetSingleLine(bool singleLine) {
    m_singleLine = singleLine;
    RequestLayout();
}

void TextView::SetEllipsize(TruncateAt where) {
    m_ellipsize = where;
    // A repaint is enough: the ellipsis changes the content of the last line, not the number of
    // lines or the height.
    Invalidate();
}

void TextView::SetLetterSpacing(float ems) {
    m_letterSpacing = ems;
    RequestLayout();
}

void TextView::SetLineSpacing(float extraPx, float multiplier) {
    m_lineExtra = extraPx;
    m_lineMultiplier = multiplier;
    RequestLayout();
}

void TextView::SetPaintFlags(int flags) {
    m_paintFlags = flags;
    Invalidate();
}

void TextView::SetShadowLayer(float radius, float dx, float dy, ColorInt color) {
    m_shadowRadius = radius;
    m_shadowDx = dx;
    m_shadowDy = dy;
    m_shadowColor = color;
    Invalidate();
}

std::string TextView::DisplayText() const {
    if (!m_allCaps) return m_text;
    // The conversion goes through QString because upper-casing must work on Unicode characters,
    // not on UTF-8 bytes. GetText still returns the text as it was set.
    return QString::fromStdString(m_text).toUpper().toStdString();
}

double TextView::Advance(const QFont& font, const QString& text) const {
    // A one-entry cache, valid only if both text and font match. m_advanceKept stops the first
    // call from matching the fields' default values.
    if (m_advanceKept && text == m_advanceText && font == m_advanceFont) return m_advance;
    m_advance = QFontMetricsF(font).horizontalAdvance(text);
    m_advanceFont = font;
    m_advanceText = text;
    m_advanceKept = true;
    return m_advance;
}

// Runs in const methods yet updates the mutable line count and ellipsis state, so those getters
// reflect the latest call, whether it came from measuring or drawing. A null out skips collecting
// the lines. With a width of 0 or less the text is neither wrapped nor shortened to fit.
int TextView::LayoutText(int width, Laid* out) const {
    const QFont font = MakeFont(m_typeface, m_textSizePx, m_paintFlags, m_letterSpacing);
    const QFontMetricsF metrics(font);
    // The multiplier applies before the extra: a font height of 20 with 1.2 and 2 gives 26.
    const double lineHeight = metrics.height() * m_lineMultiplier + m_lineExtra;
    const QString text = QString::fromStdString(DisplayText());
    const bool oneLine = m_singleLine || m_horizontallyScrolling || m_maxLines == 1;
    const int maxLines = oneLine ? 1 : m_maxLines;
    std::vector<QString> lines;
    bool cut = false;

    // In one-line mode line breaks become spaces, so later paragraphs stay part of the line
    // instead of vanishing.
    const QStringList paragraphs = oneLine ? QStringList{QString(text).replace('\n', ' ')} : text.split('\n');
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        if (oneLine || width <= 0) {
            lines.push_back(paragraph);
        } else {
            QTextLayout layout(paragraph, font);
            QTextOption option;
            // Breaks between words where possible, but inside a word that is wider than the line.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(width);
                lines.push_back(paragraph.mid(line.textStart(), line.textLength()));
            }
            layout.endLayout();
            if (paragraph.isEmpty() && lines.empty()) lines.push_back(QString());
        }
        // One line over the limit is enough to know the text must be cut, so later paragraphs need
        // no costly layout.
        if (maxLines > 0 && static_cast<int>(lines.size()) > maxLines) break;
    }
    if (maxLines > 0 && static_cast<int>(lines.size()) > maxLines) {
        // The last kept line carries the rest of the text so the ellipsis cuts at the real end.
        QString rest;
        // With a limit of 2 and the lines "one", "two", "three", the loop starts at index 1 and
        // the last kept line becomes "two three".
        for (std::size_t i = static_cast<std::size_t>(maxLines) - 1; i < lines.size(); ++i) {
            if (!rest.isEmpty() && !rest.endsWith(' ')) rest += ' ';
            rest += lines[i].trimmed();
        }
        lines.resize(static_cast<std::size_t>(maxLines));
        lines.back() = rest;
        cut = true;
    }
    bool ellipsized = false;
    if (width > 0 && !lines.empty()) {
        Qt::TextElideMode mode = Qt::ElideNone;
        switch (m_ellipsize) {
            case TruncateAt::Start: mode = Qt::ElideLeft; break;
            case TruncateAt::Middle: mode = Qt::ElideMiddle; break;
            case TruncateAt::End:
            // Marquee is drawn as a still line with the ellipsis at its end.
            case TruncateAt::Marquee: mode = Qt::ElideRight; break;
            default: break;
        }
        if (mode != Qt::ElideNone) {
            QString& last = lines.back();
            const QString trimmed = last.trimmed();
            // Only the last line can be shortened. It is handled if lines were dropped or if it is
            // too wide by itself, as in one-line mode.
            if (cut || Advance(font, trimmed) > width) {
                QString elided = metrics.elidedText(trimmed, mode, width);
                // After a cut the joined text may still fit, for example when the paragraphs are
                // short, and elidedText then returns it unchanged. The added ellipsis characters
                // make the line show that text is missing.
                if (cut && elided == trimmed) elided = metrics.elidedText(trimmed + QStringLiteral("\u2026\u2026"), mode, width);
                ellipsized = elided != trimmed;
                last = elided;
            }
        }
    }
    m_lineCount = static_cast<int>(lines.size());
    m_ellipsized = ellipsized;
    if (out) {
        out->lineHeight = lineHeight;
        out->ascent = metrics.ascent();
        // With an ascent of 16 and a line height of 20 the baselines are 16, 36 and 56.
        for (std::size_t i = 0; i < lines.size(); ++i) out->lines.emplace_back(lines[i], metrics.ascent() + i * lineHeight);
    }
    // Rounded up so that a fractional height still fits: 3 lines of 18.4 make 55.2 and return 56.
    return static_cast<int>(std::ceil(lines.empty() ? metrics.height() : lines.size() * lineHeight));
}

void TextView::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    const int padH = GetPaddingLeft() + GetPaddingRight();
    const int padV = GetPaddingTop() + GetPaddingBottom();
    const QFont font = MakeFont(m_typeface, m_textSizePx, m_paintFlags, m_letterSpacing);
    double natural = 0;
    for (const QString& line : QString::fromStdString(DisplayText()).split('\n')) {
        // Only explicit line breaks count here, so the natural width is that of the longest
        // unwrapped paragraph.
        natural = std::max(natural, Advance(font, line));
    }
    // The order decides which limit wins: the minimum width overrides the maximum, and the
    // parent's spec overrides both. A text width of 80.3 with 10 px of padding asks for 92, one
    // pixel more than the rounded sum.
    int width = static_cast<int>(std::ceil(natural)) + padH + 1;
    if (m_maxWidth >= 0) width = std::min(width, m_maxWidth);
    width = std::max(width, GetMinimumWidth());
    width = ResolveSize(width, widthMeasureSpec);
    // The height is worked out only after the width is final, because the width decides where
    // lines wrap.
    const int textHeight = LayoutText(std::max(0, width - padH), nullptr);
    int height = std::max(textHeight + padV, GetMinimumHeight());
    height = ResolveSize(height, heightMeasureSpec);
    SetMeasuredDimension(width, height);
}

void TextView::OnDraw(Canvas& canvas) {
    const std::string shown = DisplayText();
    Laid laid;
    const int innerW = std::max(0, GetWidth() - GetPaddingLeft() - GetPaddingRight());
    const int innerH = std::max(0, GetHeight() - GetPaddingTop() - GetPaddingBottom());
    // Laid out again at the view's real size, which the parent may have set differently from the
    // measured one.
    const int textHeight = LayoutText(innerW, &laid);
    QPainter* p = canvas.Painter();
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setFont(MakeFont(m_typeface, m_textSizePx, m_paintFlags, m_letterSpacing));
    const QFontMetricsF metrics(p->font());
    double top = GetPaddingTop();
    switch (m_gravity & Gravity::VerticalGravityMask) {
        // With 100 px of room and 40 px of text the block moves down by 30. Text taller than the
        // room gives a negative shift and overflows equally above and below.
        case Gravity::CenterVertical: top += (innerH - textHeight) / 2.0; break;
        case Gravity::Bottom: top += innerH - textHeight; break;
        default: break;
    }
    // The clip leaves 2 px above and below the padded area, so glyph edges just outside it still
    // show.
    p->setClipRect(QRectF(GetPaddingLeft(), GetPaddingTop(), innerW, innerH).adjusted(0, -2, 0, 2));
    for (const auto& [line, baseline] : laid.lines) {
        const double lineWidth = metrics.horizontalAdvance(line);
        double left = GetPaddingLeft();
        switch (m_gravity & Gravity::HorizontalGravityMask) {
            case Gravity::CenterHorizontal: left += (innerW - lineWidth) / 2.0; break;
            // The constant is masked like the switch value, so the two match even if it has bits
            // outside the horizontal mask.
            case Gravity::Right & Gravity::HorizontalGravityMask: left += innerW - lineWidth; break;
            default: break;
        }
        // The shadow is the same line drawn at an offset, before the text so that the text covers
        // it. A colour with zero alpha skips the extra drawing.
        if (m_shadowColor != 0 && Color::Alpha(m_shadowColor) > 0) {
            p->setPen(QColor::fromRgba(m_shadowColor));
            p->drawText(QPointF(left + m_shadowDx, top + baseline + m_shadowDy), line);
        }
        p->setPen(QColor::fromRgba(DisplayColor()));
        p->drawText(QPointF(left, top + baseline), line);
    }
    // Undoes the font, pen and clip set above, so they do not leak into whatever is painted next
    // with this painter.
    p->restore();
}

}  // namespace Tavro::Platform

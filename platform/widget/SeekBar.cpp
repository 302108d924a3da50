/*
 * Turns LEFT and RIGHT keys into progress steps and draws the track, the filled part and the
 * thumb. Code and key changes both pass through ChangeProgress, which clamps the value, repaints
 * and tells the listener, so a value that stays the same raises no call. OnDraw derives the
 * thumb's place from the current fields.
 */
#include "platform/widget/SeekBar.h"

#include <QPainter>

#include <algorithm>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/view/KeyEvent.h"

namespace Tavro::Platform {

SeekBar::SeekBar(Context* context) : View(context) {
    SetFocusable(true);
    // OnDraw shows the focus itself with a larger, white thumb.
    SetDefaultFocusHighlightEnabled(false);
}

SeekBar::~SeekBar() = default;

void SeekBar::SetMax(int max) {
    m_max = std::max(0, max);
    // m_max must already hold the new limit, because ChangeProgress clamps against it.
    if (m_progress > m_max) ChangeProgress(m_max, false);
    Invalidate();
}

void SeekBar::SetProgress(int progress) { ChangeProgress(progress, false); }

void SeekBar::SetKeyProgressIncrement(int increment) { m_keyIncrement = std::max(1, increment); }

void SeekBar::ChangeProgress(int progress, bool fromUser) {
    progress = std::clamp(progress, 0, m_max);
    if (progress == m_progress) return;
    m_progress = progress;
    Invalidate();
    if (m_listener) {
        // The listener may drop the last reference to this view or replace m_listener; the held
        // reference and the copy keep both alive until the call returns.
        auto keepAlive = weak_from_this().lock();
        auto listener = m_listener;
        listener(*this, m_progress, fromUser);
    }
}

bool SeekBar::OnKeyDown(int keyCode, const KeyEvent& event) {
    if (IsEnabled()) {
        int step = 0;
        if (keyCode == KeyEvent::KeycodeDpadLeft) step = -m_keyIncrement;
        if (keyCode == KeyEvent::KeycodeDpadRight) step = m_keyIncrement;
        if (step != 0) {
            // Clamping first allows a shorter last step: at 95 of 100 with an increment of 10,
            // RIGHT moves to 100 and is consumed, and the next RIGHT is not.
            const int target = std::clamp(m_progress + step, 0, m_max);
            // At an end the key goes on (the focus may move away).
            if (target == m_progress) return false;
            ChangeProgress(target, true);
            return true;
        }
    }
    return View::OnKeyDown(keyCode, event);
}

void SeekBar::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    SetMeasuredDimension(ResolveSize(std::max(DpToPx(200), GetMinimumWidth()), widthMeasureSpec),
                         ResolveSize(std::max(DpToPx(20), GetMinimumHeight()), heightMeasureSpec));
}

void SeekBar::OnDraw(Canvas& canvas) {
    QPainter* p = canvas.Painter();
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    const double w = GetWidth(), h = GetHeight();
    const double thumb = std::max(6.0, h * (IsFocused() ? 0.8 : 0.55));
    const double track = std::max(2.0, h * 0.2);
    // The thumb's centre travels between points half a thumb from each edge, so the thumb is not
    // cut off at 0 or max. With width 200, height 20 and focus, the thumb is 16, the travel runs
    // from 8 to 192, and a quarter of the progress puts x at 54.
    const double left = thumb / 2, right = w - thumb / 2;
    const double fraction = m_max > 0 ? static_cast<double>(m_progress) / m_max : 0.0;
    const double x = left + (right - left) * fraction;
    p->fillRect(QRectF(left, (h - track) / 2, right - left, track), QColor(255, 255, 255, 70));
    p->fillRect(QRectF(left, (h - track) / 2, x - left, track), QColor::fromRgba(m_color));
    p->setPen(Qt::NoPen);
    p->setBrush(IsFocused() ? QColor(255, 255, 255) : QColor::fromRgba(m_color));
    p->drawEllipse(QPointF(x, h / 2), thumb / 2, thumb / 2);
}

}  // namespace Tavro::Platform

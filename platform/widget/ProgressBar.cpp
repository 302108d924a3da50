/*
 * Draws either a filled bar or a turning arc. Setters clamp their values and ask for a repaint,
 * and OnDraw works out the picture afresh from the fields and the clock. While the arc shows,
 * ScheduleFrame posts a callback that repaints and posts the next one. The attach and visibility
 * hooks and SetIndeterminate start that loop again after it has stopped.
 */
#include "platform/widget/ProgressBar.h"

#include <QPainter>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/os/SystemClock.h"

namespace Tavro::Platform {

ProgressBar::ProgressBar(Context* context, bool horizontal)
    : View(context), m_horizontal(horizontal), m_indeterminate(!horizontal) {}

ProgressBar::~ProgressBar() = default;

void ProgressBar::SetIndeterminate(bool indeterminate) {
    m_indeterminate = indeterminate;
    Invalidate();
    ScheduleFrame();
}

void ProgressBar::SetMax(int max) {
    // The limit is set before the progress is cut to it: with progress 80, SetMax(50) leaves 50,
    // and raising the limit later does not bring 80 back.
    m_max = std::max(0, max);
    m_progress = std::min(m_progress, m_max);
    Invalidate();
}

void ProgressBar::SetProgress(int progress) {
    m_progress = std::clamp(progress, 0, m_max);
    Invalidate();
}

void ProgressBar::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    const int size = m_horizontal ? DpToPx(4) : DpToPx(48);
    const int width = m_horizontal ? DpToPx(200) : size;
    SetMeasuredDimension(ResolveSize(std::max(width, GetMinimumWidth()), widthMeasureSpec),
                         ResolveSize(std::max(size, GetMinimumHeight()), heightMeasureSpec));
}

void ProgressBar::OnAttachedToWindow() { ScheduleFrame(); }
void ProgressBar::OnVisibilityChanged() { ScheduleFrame(); }

// The arc turns by the clock; a repaint is asked for every 50 ms while it shows.
void ProgressBar::ScheduleFrame() {
    // The loop ends here once the view is hidden, detached or determinate, and the flag keeps a
    // second loop from starting beside a pending one.
    if (m_frameScheduled || !m_indeterminate || !IsAttachedToWindow() || GetVisibility() != Visible) return;
    m_frameScheduled = true;
    // The callback holds a weak reference, so a waiting frame does not keep the view alive.
    std::weak_ptr<View> weak = weak_from_this();
    m_frame = Runnable([weak] {
        auto self = std::static_pointer_cast<ProgressBar>(weak.lock());
        if (!self) return;
        // Cleared before ScheduleFrame is called, which would otherwise return at once and stop
        // the arc.
        self->m_frameScheduled = false;
        self->Invalidate();
        self->ScheduleFrame();
    });
    PostDelayed(m_frame, std::chrono::milliseconds(50));
}

void ProgressBar::OnDraw(Canvas& canvas) {
    QPainter* p = canvas.Painter();
    p->setRenderHint(QPainter::Antialiasing, true);
    const int w = GetWidth(), h = GetHeight();
    if (m_horizontal && !m_indeterminate) {
        p->fillRect(QRectF(0, 0, w, h), QColor(255, 255, 255, 60));
        const double fraction = m_max > 0 ? static_cast<double>(m_progress) / m_max : 0.0;
        p->fillRect(QRectF(0, 0, w * fraction, h), QColor::fromRgba(m_color));
        return;
    }
    const double stroke = std::max(2, DpToPx(4));
    // The circle is inset by half the pen on each side so the stroke stays inside the view: 48
    // wide with a stroke of 4 gives a 44 circle at offset 2.
    const double size = std::min(w, h) - stroke;
    const QRectF r((w - size) / 2, (h - size) / 2, size, size);
    p->setPen(QPen(QColor(255, 255, 255, 50), stroke));
    p->drawEllipse(r);
    // One turn takes 1000 ms, so 250 ms into a turn gives 90 degrees.
    const int angle = static_cast<int>((SystemClock::UptimeMillis() % 1000) * 360 / 1000);
    p->setPen(QPen(QColor::fromRgba(m_color), stroke, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts angles in sixteenths of a degree, and negative values run clockwise; the arc
    // spans 100 degrees.
    p->drawArc(r, -angle * 16, -100 * 16);
}

}  // namespace Tavro::Platform

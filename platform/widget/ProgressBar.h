/*
 * A view whose setters change values and ask for a repaint, while its attach and visibility hooks
 * keep timed repaints going for the arc.
 */
#pragma once

#include "platform/graphics/Color.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

// A busy indicator (indeterminate: a turning arc) or a horizontal bar from 0 to max.
class ProgressBar : public View {
public:
    // The round form starts indeterminate and the horizontal one determinate.
    explicit ProgressBar(Context* context = nullptr, bool horizontal = false);
    ~ProgressBar() override;

    void SetIndeterminate(bool indeterminate);
    bool IsIndeterminate() const { return m_indeterminate; }
    void SetMax(int max);
    int GetMax() const { return m_max; }
    void SetProgress(int progress);
    int GetProgress() const { return m_progress; }
    void SetColor(ColorInt color) { m_color = color; Invalidate(); }

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnDraw(Canvas& canvas) override;
    void OnAttachedToWindow() override;
    void OnVisibilityChanged() override;

private:
    void ScheduleFrame();
    bool m_horizontal;
    bool m_indeterminate;
    int m_max = 100;
    // Kept within 0..m_max by both SetMax and SetProgress.
    int m_progress = 0;
    ColorInt m_color = 0xFFFFFFFF;
    Runnable m_frame;
    // True from the posting of a frame until its callback runs, so at most one is pending.
    bool m_frameScheduled = false;
};

}  // namespace Tavro::Platform

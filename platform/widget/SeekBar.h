#pragma once

#include <functional>

#include "platform/graphics/Color.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

// A horizontal bar from 0 to max with a thumb the viewer moves: while it has the focus, LEFT and
// RIGHT move the progress by the key increment (and are consumed while they can move it). The
// listener hears every change of the progress with whether the viewer made it.
class SeekBar : public View {
public:
    using OnProgressChangedListener = std::function<void(SeekBar&, int progress, bool fromUser)>;

    explicit SeekBar(Context* context = nullptr);
    ~SeekBar() override;

    void SetMax(int max);
    int GetMax() const { return m_max; }
    // Clamped to 0..max; the listener hears a change (not from the viewer).
    void SetProgress(int progress);
    int GetProgress() const { return m_progress; }
    // The step of one key press; 0 or less is 1.
    void SetKeyProgressIncrement(int increment);
    int GetKeyProgressIncrement() const { return m_keyIncrement; }
    void SetOnSeekBarChangeListener(OnProgressChangedListener listener) { m_listener = std::move(listener); }
    void SetColor(ColorInt color) { m_color = color; Invalidate(); }

    bool OnKeyDown(int keyCode, const KeyEvent& event) override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnDraw(Canvas& canvas) override;

private:
    void ChangeProgress(int progress, bool fromUser);

    int m_max = 100;
    int m_progress = 0;
    int m_keyIncrement = 1;
    ColorInt m_color = 0xFF4FC3F7;
    OnProgressChangedListener m_listener;
};

}  // namespace Tavro::Platform

#pragma once

#include "platform/widget/FrameLayout.h"

namespace Tavro::Platform {

// A frame whose children may be wider than itself: they are measured without a width limit, and
// the frame scrolls sideways so that a descendant taking the focus shows.
class HorizontalScrollView : public FrameLayout {
public:
    explicit HorizontalScrollView(Context* context = nullptr) : FrameLayout(context) {}

    void RequestChildFocus(View* child, View* focused) override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;
};

}  // namespace Tavro::Platform

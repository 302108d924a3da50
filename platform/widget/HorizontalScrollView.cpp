/*
 * Lays children out at their natural width and adjusts the horizontal scroll when focus moves.
 * OnMeasure and OnLayout replace the versions in FrameLayout, so child gravity plays no part here.
 * RequestChildFocus relies on the child edges set by OnLayout to work out how far the content
 * reaches.
 */
#include "platform/widget/HorizontalScrollView.h"

#include <algorithm>

#include "platform/view/LayoutParams.h"

namespace Tavro::Platform {

void HorizontalScrollView::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    int maxW = 0, maxH = 0;
    // The mode is what lifts the limit; the size of 0 that goes with it is not a width to fit
    // into.
    const int open = MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified);
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = static_cast<MarginLayoutParams*>(child->GetLayoutParams());
        // Height is still bound by the frame's own spec, less padding and margins.
        const int h = GetChildMeasureSpec(heightMeasureSpec, GetPaddingTop() + GetPaddingBottom() + lp->TopMargin + lp->BottomMargin,
                                          lp->Height);
        child->Measure(open, h);
        maxW = std::max(maxW, child->GetMeasuredWidth() + lp->LeftMargin + lp->RightMargin);
        maxH = std::max(maxH, child->GetMeasuredHeight() + lp->TopMargin + lp->BottomMargin);
    }
    maxW = std::max(maxW + GetPaddingLeft() + GetPaddingRight(), GetMinimumWidth());
    maxH = std::max(maxH + GetPaddingTop() + GetPaddingBottom(), GetMinimumHeight());
    SetMeasuredDimension(ResolveSize(maxW, widthMeasureSpec), ResolveSize(maxH, heightMeasureSpec));
}

void HorizontalScrollView::OnLayout(bool, int, int, int, int) {
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = static_cast<MarginLayoutParams*>(child->GetLayoutParams());
        const int left = GetPaddingLeft() + lp->LeftMargin;
        const int top = GetPaddingTop() + lp->TopMargin;
        child->Layout(left, top, left + child->GetMeasuredWidth(), top + child->GetMeasuredHeight());
    }
}

void HorizontalScrollView::RequestChildFocus(View* child, View* focused) {
    FrameLayout::RequestChildFocus(child, focused);
    // Before the first layout the width is 0, so there is no viewport to scroll within.
    if (!focused || GetWidth() <= 0) return;
    Rect rect = OffsetDescendantRect(focused);
    // The rectangle is in content coordinates; keep the scroll inside the content.
    ScrollRectIntoView(rect);
    int contentWidth = 0;
    for (const auto& view : Children()) contentWidth = std::max(contentWidth, view->GetRight());
    // Largest useful scroll: content ending at 900 with right padding 10 in a frame 400 wide gives
    // 510. Content that fits gives 0.
    const int most = std::max(0, contentWidth + GetPaddingRight() - GetWidth());
    if (GetScrollX() > most) ScrollTo(most, GetScrollY());
    if (GetScrollX() < 0) ScrollTo(0, GetScrollY());
}

}  // namespace Tavro::Platform

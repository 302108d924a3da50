/*
 * Sizes a frame to its largest child and places the children independently of one another inside
 * the same padded area. Measuring leaves each child's size stored in the child, and layout reads
 * it back, so OnMeasure has to run before OnLayout. Both passes cast a child's params to
 * FrameLayoutParams without a check, so children must carry that type, which the two Generate
 * methods produce.
 */
#include "platform/widget/FrameLayout.h"

#include "platform/view/Gravity.h"

namespace Tavro::Platform {

std::shared_ptr<LayoutParams> FrameLayout::GenerateDefaultLayoutParams() const {
    return std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent);
}

// Params of the right type come back as the same object, not a copy, so the caller and the child
// then share them. Others are converted into a new object. The pointer must not be null, because
// the conversion dereferences it.
std::shared_ptr<LayoutParams> FrameLayout::GenerateLayoutParams(const std::shared_ptr<LayoutParams>& params) const {
    if (std::dynamic_pointer_cast<FrameLayoutParams>(params)) return params;
    auto converted = std::make_shared<FrameLayoutParams>(*params);
    if (auto margins = std::dynamic_pointer_cast<MarginLayoutParams>(params)) {
        converted->SetMargins(margins->LeftMargin, margins->TopMargin, margins->RightMargin, margins->BottomMargin);
    }
    // Gravity can be carried over as it stands because both layouts read -1 as "use the
    // container's own gravity".
    if (auto linear = std::dynamic_pointer_cast<LinearLayoutParams>(params)) converted->Gravity = linear->Gravity;
    return converted;
}

void FrameLayout::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    int maxW = 0, maxH = 0;
    std::vector<View*> matchChildren;
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        MeasureChildWithMargins(*child, widthMeasureSpec, 0, heightMeasureSpec, 0);
        auto* lp = static_cast<FrameLayoutParams*>(child->GetLayoutParams());
        // Margins count towards the child's footprint: a child 100 wide with margins 8 and 4 needs
        // 112, and with frame padding of 10 on each side the frame asks for 132.
        maxW = std::max(maxW, child->GetMeasuredWidth() + lp->LeftMargin + lp->RightMargin);
        maxH = std::max(maxH, child->GetMeasuredHeight() + lp->TopMargin + lp->BottomMargin);
        if (lp->Width == LayoutParams::MatchParent || lp->Height == LayoutParams::MatchParent) {
            matchChildren.push_back(child.get());
        }
    }
    // Padding is added before the comparison, so the minimum size applies to the whole frame and
    // not just to its content.
    maxW = std::max(maxW + GetPaddingLeft() + GetPaddingRight(), GetMinimumWidth());
    maxH = std::max(maxH + GetPaddingTop() + GetPaddingBottom(), GetMinimumHeight());
    SetMeasuredDimension(ResolveSize(maxW, widthMeasureSpec), ResolveSize(maxH, heightMeasureSpec));
    // Children that match the parent are measured again against the size now known.
    if (MeasureSpec::GetMode(widthMeasureSpec) != MeasureSpec::Exactly ||
        MeasureSpec::GetMode(heightMeasureSpec) != MeasureSpec::Exactly) {
        for (View* child : matchChildren) {
            auto* lp = static_cast<FrameLayoutParams*>(child->GetLayoutParams());
            // The child gets what the frame's final size leaves it: a 200 wide frame with padding
            // 10 and margins 5 on each side gives 200 - 20 - 10 = 170. The floor of 0 keeps a
            // small frame from producing a negative size.
            const int w = lp->Width == LayoutParams::MatchParent
                              ? MeasureSpec::MakeMeasureSpec(std::max(0, GetMeasuredWidth() - GetPaddingLeft() - GetPaddingRight() -
                                                                             lp->LeftMargin - lp->RightMargin),
                                                             MeasureSpec::Exactly)
                              : GetChildMeasureSpec(widthMeasureSpec, GetPaddingLeft() + GetPaddingRight() + lp->LeftMargin + lp->RightMargin, lp->Width);
            const int h = lp->Height == LayoutParams::MatchParent
                              ? MeasureSpec::MakeMeasureSpec(std::max(0, GetMeasuredHeight() - GetPaddingTop() - GetPaddingBottom() -
                                                                             lp->TopMargin - lp->BottomMargin),
                                                             MeasureSpec::Exactly)
                              : GetChildMeasureSpec(heightMeasureSpec, GetPaddingTop() + GetPaddingBottom() + lp->TopMargin + lp->BottomMargin, lp->Height);
            child->Measure(w, h);
        }
    }
}

void FrameLayout::OnLayout(bool, int left, int top, int right, int bottom) {
    // The area is in the frame's own coordinates, hence the subtraction of left and top: a 300 by
    // 200 frame with padding 10 gives 10, 10, 290, 190.
    const Rect inner{GetPaddingLeft(), GetPaddingTop(), right - left - GetPaddingRight(), bottom - top - GetPaddingBottom()};
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = static_cast<FrameLayoutParams*>(child->GetLayoutParams());
        // A gravity of -1 means the child set none.
        const int gravity = lp->Gravity == -1 ? m_defaultGravity : lp->Gravity;
        const Rect area{inner.Left + lp->LeftMargin, inner.Top + lp->TopMargin, inner.Right - lp->RightMargin,
                        inner.Bottom - lp->BottomMargin};
        int h = gravity & Gravity::HorizontalGravityMask;
        int v = gravity & Gravity::VerticalGravityMask;
        // A gravity that names one axis leaves the other at 0, which falls back to left or top.
        if (h == 0) h = Gravity::Left;
        if (v == 0) v = Gravity::Top;
        // Fill gravity would stretch; the child keeps its measured size.
        if (h == (Gravity::FillHorizontal & Gravity::HorizontalGravityMask)) h = Gravity::Left;
        if (v == Gravity::FillVertical) v = Gravity::Top;
        const Rect r = Gravity::Apply(h | v, child->GetMeasuredWidth(), child->GetMeasuredHeight(), area);
        child->Layout(r.Left, r.Top, r.Right, r.Bottom);
    }
}

}  // namespace Tavro::Platform

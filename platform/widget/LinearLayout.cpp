/*
 * Measures and places children one after another along a main axis, which the orientation maps to
 * width or height. OnMeasure can go over the children up to three times: natural sizes first, then
 * shares by weight, then a stretch across the line. OnLayout reads the measured sizes back to find
 * where the line starts and walks along it. Children must carry LinearLayoutParams, as the casts
 * are unchecked; the two Generate methods supply that type.
 */
#include "platform/widget/LinearLayout.h"

#include "platform/view/Gravity.h"

namespace Tavro::Platform {

std::shared_ptr<LayoutParams> LinearLayout::GenerateDefaultLayoutParams() const {
    // In a column a child added without params takes the full width, while in a row it wraps its
    // content both ways.
    if (m_orientation == Vertical) return std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
    return std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
}

std::shared_ptr<LayoutParams> LinearLayout::GenerateLayoutParams(const std::shared_ptr<LayoutParams>& params) const {
    // Params that already fit are returned as the same object, so changes made through the
    // caller's pointer reach the child too.
    if (std::dynamic_pointer_cast<LinearLayoutParams>(params)) return params;
    auto converted = std::make_shared<LinearLayoutParams>(*params);
    if (auto margins = std::dynamic_pointer_cast<MarginLayoutParams>(params)) {
        converted->SetMargins(margins->LeftMargin, margins->TopMargin, margins->RightMargin, margins->BottomMargin);
    }
    if (auto frame = std::dynamic_pointer_cast<FrameLayoutParams>(params)) converted->Gravity = frame->Gravity;
    return converted;
}

void LinearLayout::SetGravity(int gravity) {
    // An axis the caller left out is filled in with left or top, so the stored gravity names both
    // axes.
    if ((gravity & Gravity::HorizontalGravityMask) == 0) gravity |= Gravity::Left;
    if ((gravity & Gravity::VerticalGravityMask) == 0) gravity |= Gravity::Top;
    m_gravity = gravity;
    RequestLayout();
}

void LinearLayout::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    const bool vertical = m_orientation == Vertical;
    // Main runs along the line and cross runs across it. Sizes are handled in these terms until
    // the final width and height are put together.
    const int mainSpec = vertical ? heightMeasureSpec : widthMeasureSpec;
    const int crossSpec = vertical ? widthMeasureSpec : heightMeasureSpec;
    const int mainPadding = vertical ? GetPaddingTop() + GetPaddingBottom() : GetPaddingLeft() + GetPaddingRight();
    const int crossPadding = vertical ? GetPaddingLeft() + GetPaddingRight() : GetPaddingTop() + GetPaddingBottom();

    int used = 0;
    int cross = 0;
    float totalWeight = 0;
    // First pass: children without weight (or with weight when the main size is open).
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = static_cast<LinearLayoutParams*>(child->GetLayoutParams());
        const int mainMargins = vertical ? lp->TopMargin + lp->BottomMargin : lp->LeftMargin + lp->RightMargin;
        const int crossMargins = vertical ? lp->LeftMargin + lp->RightMargin : lp->TopMargin + lp->BottomMargin;
        totalWeight += lp->Weight;
        const int mainDim = vertical ? lp->Height : lp->Width;
        // The second pass will set this child's size from its weight alone, so measuring it now
        // would be wasted. Its margins still take room away from the others.
        if (lp->Weight > 0 && mainDim == 0 && MeasureSpec::GetMode(mainSpec) == MeasureSpec::Exactly) {
            used += mainMargins;
            continue;
        }
        // The room already used is taken off, so later children are offered only what earlier ones
        // left.
        const int childMain = GetChildMeasureSpec(mainSpec, mainPadding + used + mainMargins, mainDim);
        const int childCross = GetChildMeasureSpec(crossSpec, crossPadding + crossMargins, vertical ? lp->Width : lp->Height);
        if (vertical) child->Measure(childCross, childMain);
        else child->Measure(childMain, childCross);
        used += (vertical ? child->GetMeasuredHeight() : child->GetMeasuredWidth()) + mainMargins;
        cross = std::max(cross, (vertical ? child->GetMeasuredWidth() : child->GetMeasuredHeight()) + crossMargins);
    }
    // Second pass: share what is left by weight.
    if (totalWeight > 0 && MeasureSpec::GetMode(mainSpec) != MeasureSpec::Unspecified) {
        const int available = MeasureSpec::GetSize(mainSpec) - mainPadding;
        // Spare turns negative when the children want more than there is, and weighted children
        // then shrink by their share.
        int spare = available - used;
        float weightLeft = totalWeight;
        // The sum is rebuilt, because weighted children are about to change size.
        used = 0;
        for (const auto& child : Children()) {
            if (child->GetVisibility() == Gone) continue;
            auto* lp = static_cast<LinearLayoutParams*>(child->GetLayoutParams());
            const int mainMargins = vertical ? lp->TopMargin + lp->BottomMargin : lp->LeftMargin + lp->RightMargin;
            const int crossMargins = vertical ? lp->LeftMargin + lp->RightMargin : lp->TopMargin + lp->BottomMargin;
            if (lp->Weight > 0) {
                const int mainDim = vertical ? lp->Height : lp->Width;
                // A child with a main dimension of 0 is sized by weight alone; others get their
                // share on top of their measured size.
                const int base = (mainDim == 0) ? 0 : (vertical ? child->GetMeasuredHeight() : child->GetMeasuredWidth());
                // Dividing what remains by the weight that remains loses no pixels to rounding.
                // Spare 100 over three weights of 1 gives 33, then 67 / 2 = 33, then 34, which
                // adds up to 100.
                const int share = weightLeft > 0 ? static_cast<int>(spare * lp->Weight / weightLeft) : 0;
                weightLeft -= lp->Weight;
                spare -= share;
                const int size = std::max(0, base + share);
                const int childMain = MeasureSpec::MakeMeasureSpec(size, MeasureSpec::Exactly);
                const int childCross = GetChildMeasureSpec(crossSpec, crossPadding + crossMargins, vertical ? lp->Width : lp->Height);
                if (vertical) child->Measure(childCross, childMain);
                else child->Measure(childMain, childCross);
                // Children skipped in the first pass enter the cross size only here, and a changed
                // main size can also change how far a child reaches across.
                cross = std::max(cross, (vertical ? child->GetMeasuredWidth() : child->GetMeasuredHeight()) + crossMargins);
            }
            // Unweighted children count as well, with the size kept from the first pass.
            used += (vertical ? child->GetMeasuredHeight() : child->GetMeasuredWidth()) + mainMargins;
        }
    }
    int mainSize = used + mainPadding;
    int crossSize = cross + crossPadding;
    int width = vertical ? crossSize : mainSize;
    int height = vertical ? mainSize : crossSize;
    width = ResolveSize(std::max(width, GetMinimumWidth()), widthMeasureSpec);
    height = ResolveSize(std::max(height, GetMinimumHeight()), heightMeasureSpec);
    SetMeasuredDimension(width, height);
    // Children that match across the line take the line's final size.
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = static_cast<LinearLayoutParams*>(child->GetLayoutParams());
        const int crossDim = vertical ? lp->Width : lp->Height;
        // With an exact cross spec the line's size was known from the start, so the earlier
        // measurement stands.
        if (crossDim != LayoutParams::MatchParent || MeasureSpec::GetMode(crossSpec) == MeasureSpec::Exactly) continue;
        const int crossMargins = vertical ? lp->LeftMargin + lp->RightMargin : lp->TopMargin + lp->BottomMargin;
        const int exact = MeasureSpec::MakeMeasureSpec(
            std::max(0, (vertical ? width : height) - crossPadding - crossMargins), MeasureSpec::Exactly);
        // The main size is pinned to its measured value, so that stretching across does not undo
        // the shares given out by weight.
        const int main = MeasureSpec::MakeMeasureSpec(vertical ? child->GetMeasuredHeight() : child->GetMeasuredWidth(),
                                                      MeasureSpec::Exactly);
        if (vertical) child->Measure(exact, main);
        else child->Measure(main, exact);
    }
}

void LinearLayout::OnLayout(bool, int left, int top, int right, int bottom) {
    const bool vertical = m_orientation == Vertical;
    const int width = right - left, height = bottom - top;
    // The full length including margins is needed before the first child can be placed, since
    // centred and end-aligned lines start from it.
    int total = 0;
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = static_cast<LinearLayoutParams*>(child->GetLayoutParams());
        total += vertical ? child->GetMeasuredHeight() + lp->TopMargin + lp->BottomMargin
                          : child->GetMeasuredWidth() + lp->LeftMargin + lp->RightMargin;
    }
    int pos;
    if (vertical) {
        const int inner = height - GetPaddingTop() - GetPaddingBottom();
        switch (m_gravity & Gravity::VerticalGravityMask) {
            // With padding 10, inner 300 and total 200 the line starts at 10 + 50 = 60. A line
            // longer than the inner space gets a negative offset and overhangs both ends equally.
            case Gravity::CenterVertical: pos = GetPaddingTop() + (inner - total) / 2; break;
            case Gravity::Bottom: pos = GetPaddingTop() + inner - total; break;
            default: pos = GetPaddingTop(); break;
        }
    } else {
        const int inner = width - GetPaddingLeft() - GetPaddingRight();
        switch (m_gravity & Gravity::HorizontalGravityMask) {
            case Gravity::CenterHorizontal: pos = GetPaddingLeft() + (inner - total) / 2; break;
            // The switch value is masked, so Right has to be masked the same way for the two to
            // match.
            case Gravity::Right & Gravity::HorizontalGravityMask: pos = GetPaddingLeft() + inner - total; break;
            default: pos = GetPaddingLeft(); break;
        }
    }
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = static_cast<LinearLayoutParams*>(child->GetLayoutParams());
        const int cw = child->GetMeasuredWidth(), ch = child->GetMeasuredHeight();
        // Only the part of the gravity across the line is used for a child; its place along the
        // line comes from the order of the children.
        const int gravity = lp->Gravity == -1 ? m_gravity : lp->Gravity;
        if (vertical) {
            const int innerLeft = GetPaddingLeft() + lp->LeftMargin;
            const int innerW = width - GetPaddingLeft() - GetPaddingRight() - lp->LeftMargin - lp->RightMargin;
            int x = innerLeft;
            switch (gravity & Gravity::HorizontalGravityMask) {
                // An inner width of 200 and a child 80 wide put the child 60 in from its left
                // margin.
                case Gravity::CenterHorizontal: x = innerLeft + (innerW - cw) / 2; break;
                case Gravity::Right & Gravity::HorizontalGravityMask: x = innerLeft + innerW - cw; break;
                default: break;
            }
            // Margins of neighbours add up and do not collapse: a bottom margin of 10 followed by
            // a top margin of 6 leaves a gap of 16.
            pos += lp->TopMargin;
            child->Layout(x, pos, x + cw, pos + ch);
            pos += ch + lp->BottomMargin;
        } else {
            const int innerTop = GetPaddingTop() + lp->TopMargin;
            const int innerH = height - GetPaddingTop() - GetPaddingBottom() - lp->TopMargin - lp->BottomMargin;
            int y = innerTop;
            switch (gravity & Gravity::VerticalGravityMask) {
                case Gravity::CenterVertical: y = innerTop + (innerH - ch) / 2; break;
                case Gravity::Bottom: y = innerTop + innerH - ch; break;
                default: break;
            }
            pos += lp->LeftMargin;
            child->Layout(pos, y, pos + cw, y + ch);
            pos += cw + lp->RightMargin;
        }
    }
}

}  // namespace Tavro::Platform

/*
 * Lays out item views in a scrolling line or grid and keeps selection, focus and scroll position
 * in step. OnMeasure computes an unzoomed cell for each child plus the content size; OnLayout,
 * RelayoutChild and ScrollToSelected then work from those cells, so they depend on a measure pass
 * that matches the current child count. Focus moves arrive through RequestChildFocus, which
 * updates the selection, scrolls and notifies the listener. The insert, remove and move callbacks
 * run after the children have changed and shift the selected index to match.
 */
#include "platform/leanback/BaseGridView.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/view/ViewRoot.h"

namespace Tavro::Platform {

BaseGridView::BaseGridView(Context* context, Orientation orientation) : ViewGroup(context), m_orientation(orientation) {}

void BaseGridView::SetNumColumns(int columns) {
    // NextPosition and OnMeasure divide by the column count, so it must not drop below 1.
    m_columns = std::max(1, columns);
    RequestLayout();
}

void BaseGridView::SetItemSpacing(int horizontalPx, int verticalPx) {
    m_hSpacing = std::max(0, horizontalPx);
    m_vSpacing = std::max(0, verticalPx);
    RequestLayout();
}

void BaseGridView::SetFocusOutAllowed(bool throughFront, bool throughEnd) {
    m_focusOutFront = throughFront;
    m_focusOutEnd = throughEnd;
}

View* BaseGridView::GetSelectedChild() const {
    return m_selected >= 0 ? GetChildAt(m_selected).get() : nullptr;
}

int BaseGridView::PositionOf(const View* view) const {
    // Climbs from the view to the ancestor whose parent is this grid, so a button deep inside a
    // card yields the card's index. The grid itself, a null pointer or an unrelated view yields
    // -1.
    for (const View* v = view; v; v = v->GetParent()) {
        if (v->GetParent() == this) return IndexOfChild(v);
    }
    return -1;
}

// ---- measuring and placing ----

void BaseGridView::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    const int padH = GetPaddingLeft() + GetPaddingRight();
    const int padV = GetPaddingTop() + GetPaddingBottom();
    const bool widthKnown = MeasureSpec::GetMode(widthMeasureSpec) != MeasureSpec::Unspecified;
    const bool heightKnown = MeasureSpec::GetMode(heightMeasureSpec) != MeasureSpec::Unspecified;
    const int availW = widthKnown ? std::max(0, MeasureSpec::GetSize(widthMeasureSpec) - padH) : 0;
    const int availH = heightKnown ? std::max(0, MeasureSpec::GetSize(heightMeasureSpec) - padV) : 0;
    const int count = GetChildCount();
    const int columns = m_orientation == Orientation::Vertical ? m_columns : 1;
    // The gaps are taken off before dividing: 1000 pixels, 4 columns and 20-pixel spacing give
    // (1000 - 60) / 4 = 235.
    const int columnWidth = widthKnown && columns > 1 ? std::max(0, (availW - (columns - 1) * m_hSpacing) / columns) : availW;

    for (int i = 0; i < count; ++i) {
        View& child = *GetChildAt(i);
        if (child.GetVisibility() == Gone) continue;
        const LayoutParams* lp = child.GetLayoutParams();
        const int lw = lp ? lp->Width : LayoutParams::WrapContent;
        const int lh = lp ? lp->Height : LayoutParams::WrapContent;
        int ws, hs;
        if (m_orientation == Orientation::Horizontal) {
            // Along the scrolling axis an item without a fixed size is measured without a limit,
            // since content may be longer than the grid. MatchParent is therefore treated like
            // WrapContent here; across the axis it fills the available height.
            ws = lw >= 0 ? MeasureSpec::MakeMeasureSpec(lw, MeasureSpec::Exactly) : MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified);
            if (lh >= 0) hs = MeasureSpec::MakeMeasureSpec(lh, MeasureSpec::Exactly);
            else if (!heightKnown) hs = MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified);
            else hs = MeasureSpec::MakeMeasureSpec(availH, lh == LayoutParams::MatchParent ? MeasureSpec::Exactly : MeasureSpec::AtMost);
        } else {
            if (lw >= 0) ws = MeasureSpec::MakeMeasureSpec(lw, MeasureSpec::Exactly);
            else if (!widthKnown) ws = MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified);
            else ws = MeasureSpec::MakeMeasureSpec(columnWidth, lw == LayoutParams::MatchParent ? MeasureSpec::Exactly : MeasureSpec::AtMost);
            hs = lh >= 0 ? MeasureSpec::MakeMeasureSpec(lh, MeasureSpec::Exactly) : MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified);
        }
        child.Measure(ws, hs);
    }

    // One cell per child, including Gone ones, keeps cell indexes equal to child positions.
    m_cells.assign(static_cast<std::size_t>(count), Rect{});
    if (m_orientation == Orientation::Horizontal) {
        int maxH = 0;
        for (int i = 0; i < count; ++i) {
            const View& child = *GetChildAt(i);
            if (child.GetVisibility() != Gone) maxH = std::max(maxH, child.GetMeasuredHeight());
        }
        int x = GetPaddingLeft();
        for (int i = 0; i < count; ++i) {
            const View& child = *GetChildAt(i);
            if (child.GetVisibility() == Gone) {
                // A Gone child gets an empty cell and does not advance x, so it leaves no gap.
                m_cells[static_cast<std::size_t>(i)] = Rect{x, GetPaddingTop(), x, GetPaddingTop()};
                continue;
            }
            // Shorter items are centred against the tallest: heights 100 and 60 put the second one
            // 20 pixels lower.
            const int top = GetPaddingTop() + (maxH - child.GetMeasuredHeight()) / 2;
            m_cells[static_cast<std::size_t>(i)] = Rect{x, top, x + child.GetMeasuredWidth(), top + child.GetMeasuredHeight()};
            x += child.GetMeasuredWidth() + m_hSpacing;
        }
        m_contentWidth = (count > 0 ? x - m_hSpacing : x) + GetPaddingRight();
        m_contentHeight = maxH + padV;
    } else {
        int cellW = 0;
        for (int i = 0; i < count; ++i) {
            const View& child = *GetChildAt(i);
            if (child.GetVisibility() != Gone) cellW = std::max(cellW, child.GetMeasuredWidth());
        }
        // Columns share the known width even when the cards are narrower. A card with a larger
        // fixed width widens all columns, which can make the content wider than the grid.
        if (columns > 1 && widthKnown) cellW = std::max(cellW, columnWidth);
        int y = GetPaddingTop();
        for (int line = 0; line * columns < count; ++line) {
            int lineH = 0;
            for (int c = 0; c < columns && line * columns + c < count; ++c) {
                const View& child = *GetChildAt(line * columns + c);
                if (child.GetVisibility() != Gone) lineH = std::max(lineH, child.GetMeasuredHeight());
            }
            for (int c = 0; c < columns && line * columns + c < count; ++c) {
                const int i = line * columns + c;
                const View& child = *GetChildAt(i);
                // With several columns the child is centred in its column; a single column stays
                // at the left padding.
                const int x = GetPaddingLeft() + c * (cellW + m_hSpacing) + (columns > 1 ? (cellW - child.GetMeasuredWidth()) / 2 : 0);
                if (child.GetVisibility() == Gone) {
                    m_cells[static_cast<std::size_t>(i)] = Rect{x, y, x, y};
                } else {
                    m_cells[static_cast<std::size_t>(i)] = Rect{x, y, x + child.GetMeasuredWidth(), y + child.GetMeasuredHeight()};
                }
            }
            // A line with no height, such as one whose items are all Gone, adds no spacing either.
            y += lineH + (lineH > 0 ? m_vSpacing : 0);
        }
        // Takes off the spacing added after the last line that had height; if y never moved, there
        // is none to take off.
        m_contentHeight = (count > 0 && y > GetPaddingTop() ? y - m_vSpacing : y) + GetPaddingBottom();
        m_contentWidth = GetPaddingLeft() + columns * cellW + (columns - 1) * m_hSpacing + GetPaddingRight();
    }
    SetMeasuredDimension(ResolveSize(std::max(m_contentWidth, GetMinimumWidth()), widthMeasureSpec),
                         ResolveSize(std::max(m_contentHeight, GetMinimumHeight()), heightMeasureSpec));
}

Rect BaseGridView::CellRect(int position) const {
    // Positions can lie outside the cells when children were added after the last measure.
    if (position < 0 || position >= static_cast<int>(m_cells.size())) return Rect{};
    return m_cells[static_cast<std::size_t>(position)];
}

Rect BaseGridView::ZoomedRect(int position) const {
    Rect r = CellRect(position);
    auto child = GetChildAt(position);
    // The cast gives null both for a missing child and for one that does not zoom, and the plain
    // cell is then used.
    if (auto* zoomable = dynamic_cast<const FocusZoomable*>(child.get())) {
        const float zoom = zoomable->CurrentFocusZoom();
        if (zoom > 1.0f) {
            // Half of the growth goes to each side, so the centre stays put: a 200 by 100 cell at
            // zoom 1.1 grows by 10 left and right and 5 above and below. The stored cell is
            // unchanged, so neighbours and scroll range do not shift.
            const int dw = static_cast<int>(std::lround(r.Width() * (zoom - 1.0f) / 2.0f));
            const int dh = static_cast<int>(std::lround(r.Height() * (zoom - 1.0f) / 2.0f));
            r = Rect{r.Left - dw, r.Top - dh, r.Right + dw, r.Bottom + dh};
        }
    }
    return r;
}

void BaseGridView::OnLayout(bool, int, int, int, int) {
    const int count = GetChildCount();
    // Cells from an older measure pass would place the wrong children, so nothing is moved until
    // the counts agree.
    if (static_cast<int>(m_cells.size()) != count) return;
    for (int i = 0; i < count; ++i) {
        View& child = *GetChildAt(i);
        if (child.GetVisibility() == Gone) continue;
        const Rect r = ZoomedRect(i);
        child.Layout(r.Left, r.Top, r.Right, r.Bottom);
    }
    // If the grid became empty, this turns a selection of 0 or more into -1.
    if (m_selected >= count) m_selected = count - 1;
    ScrollToSelected();
    if (View* focusedChild = GetFocusedChild()) {
        // An enlarged child overlaps its neighbours, and raising its widget puts it above its
        // siblings.
        if (QWidget* w = focusedChild->Widget()) w->raise();
    }
}

void BaseGridView::RelayoutChild(View* child) {
    const int position = IndexOfChild(child);
    if (position < 0) return;
    // The stored cells cannot be trusted for one child, so the whole grid is laid out again.
    if (static_cast<int>(m_cells.size()) != GetChildCount()) {
        RequestLayout();
        return;
    }
    const Rect r = ZoomedRect(position);
    child->Layout(r.Left, r.Top, r.Right, r.Bottom);
    if (child->HasFocus()) {
        if (QWidget* w = child->Widget()) w->raise();
    }
}

void BaseGridView::ScrollToSelected() {
    // Without a size there is no viewport to scroll in; OnLayout calls this again later.
    if (GetWidth() <= 0 || GetHeight() <= 0) return;
    int x = GetScrollX(), y = GetScrollY();
    const int maxX = std::max(0, m_contentWidth - GetWidth());
    const int maxY = std::max(0, m_contentHeight - GetHeight());
    if (m_selected >= 0 && m_selected < static_cast<int>(m_cells.size())) {
        const Rect r = CellRect(m_selected);
        if (m_orientation == Orientation::Horizontal) {
            // start is the scroll offset that puts the item at the leading edge, end the one that
            // puts it at the trailing edge. With no padding, width 500, offset 0 and an item from
            // 600 to 800, start is 600 and end is 300; Nearest picks 300, just enough to show the
            // item.
            const int start = r.Left - GetPaddingLeft();
            const int end = r.Right + GetPaddingRight() - GetWidth();
            if (m_alignment == Alignment::Start) x = start;
            else if (start < x) x = start;
            else if (end > x) x = end;
        } else {
            const int start = r.Top - GetPaddingTop();
            const int end = r.Bottom + GetPaddingBottom() - GetHeight();
            if (m_alignment == Alignment::Start) y = start;
            else if (start < y) y = start;
            else if (end > y) y = end;
            // Columns of fixed-width cards can be wider than the grid: keep the selected column in view.
            const int left = r.Left - GetPaddingLeft();
            const int right = r.Right + GetPaddingRight() - GetWidth();
            if (left < x) x = left;
            else if (right > x) x = right;
        }
    }
    // Runs even without a selection, so an offset left over from longer content is pulled back
    // into range. It also stops Start alignment from scrolling past the end for the last items.
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    if (m_orientation == Orientation::Horizontal) y = 0;
    ScrollTo(x, y);
}

// ---- selection ----

void BaseGridView::ChangeSelection(int position, bool notify) {
    // Scrolling happens even when the position is unchanged, which brings an item back into view,
    // but the listener hears about real changes only. Selection and scroll offset are updated
    // before it runs, so it sees the new state.
    const bool changed = position != m_selected;
    m_selected = position;
    ScrollToSelected();
    if (changed && notify) NotifySelected();
}

void BaseGridView::NotifySelected() {
    if (!m_onChildSelected) return;
    // The listener may release the grid or install another listener; the shared pointer and the
    // copied function keep both alive until the call returns.
    auto keepAlive = weak_from_this().lock();
    auto listener = m_onChildSelected;
    listener(*this, GetSelectedChild(), m_selected);
}

void BaseGridView::SetSelectedPosition(int position) {
    const int count = GetChildCount();
    if (count == 0) return;
    position = std::clamp(position, 0, count - 1);
    // While the grid has focus, selecting means moving the focus. If the child is not visible or
    // refuses it, the code falls through and changes just the selection.
    if (HasFocus()) {
        auto child = GetChildAt(position);
        if (child && child->GetVisibility() == Visible && child->RequestFocus(FocusDown)) {
            // Taking the focus selected it (RequestChildFocus); a child already focused stays so.
            if (m_selected != position) ChangeSelection(position, true);
            return;
        }
    }
    ChangeSelection(position, true);
}

void BaseGridView::OnItemsInserted(int position, int count) {
    if (count <= 0) return;
    if (m_selected < 0) {
        // The first items to arrive select position 0, and the listener is told because there was
        // no selection before.
        m_selected = 0;
        RequestLayout();
        NotifySelected();
    } else if (position <= m_selected) {
        // The same item stays selected under a new index, so the listener is not called: with 3
        // selected, two items inserted at 1 make it 5.
        m_selected += count;
        RequestLayout();
    } else {
        RequestLayout();
    }
    if (m_refocusOnInsert) {
        m_refocusOnInsert = false;
        // The flag was set when the grid emptied while holding the focus. The focus is taken back
        // just if no other view has gained it meanwhile.
        if (GetViewRoot() && !GetViewRoot()->FocusedView()) RequestFocus(FocusDown);
    }
}

void BaseGridView::OnItemsRemoved(int position, int count, bool hadFocus) {
    if (count <= 0) return;
    const int remaining = GetChildCount();
    if (remaining == 0) {
        m_selected = -1;
    } else if (m_selected >= position + count) {
        // The removed items all lay before the selection: with 5 selected, removing two at 1 makes
        // it 3.
        m_selected -= count;
    } else if (m_selected >= position) {
        // The selected item itself is gone, so the one that moved into the gap, or else the last
        // one, takes over. The listener is called directly because the index can stay the same
        // although the item differs.
        m_selected = std::min(position, remaining - 1);
        NotifySelected();
    }
    RequestLayout();
    if (hadFocus && !HasFocus()) {
        if (remaining > 0) RequestFocus(FocusDown);
        else m_refocusOnInsert = true;
    }
}

void BaseGridView::OnItemMoved(int from, int to) {
    // The selection follows its item. Moving 1 to 4 shifts a selection of 3 down to 2; moving 4 to
    // 1 shifts it up to 4.
    if (m_selected == from) m_selected = to;
    else if (from < m_selected && m_selected <= to) --m_selected;
    else if (to <= m_selected && m_selected < from) ++m_selected;
    RequestLayout();
}

// ---- focus ----

bool BaseGridView::HasFocusable(const View& child) const {
    std::vector<View*> views;
    // Collecting the focusable views also finds those nested in the child; the cast is needed
    // because AddFocusables is not const.
    const_cast<View&>(child).AddFocusables(views, FocusDown);
    return !views.empty();
}

int BaseGridView::NextPosition(int from, int direction) const {
    const int count = GetChildCount();
    if (m_orientation == Orientation::Horizontal) {
        if (direction == FocusLeft) return from - 1 >= 0 ? from - 1 : -1;
        if (direction == FocusRight) return from + 1 < count ? from + 1 : -1;
        return -1;
    }
    const int columns = m_columns;
    switch (direction) {
        case FocusUp: return from - columns >= 0 ? from - columns : -1;
        case FocusDown:
            if (from + columns < count) return from + columns;
            // A partly filled last line: its last item.
            return from / columns < (count - 1) / columns ? count - 1 : -1;
        case FocusLeft: return from % columns != 0 ? from - 1 : -1;
        // The column test prevents wrapping to the next line, and the count test covers a last
        // line that is not full.
        case FocusRight: return from % columns != columns - 1 && from + 1 < count ? from + 1 : -1;
        default: return -1;
    }
}

View* BaseGridView::FocusSearch(View* focused, int direction) {
    const int from = PositionOf(focused);
    if (from >= 0 && (direction == FocusLeft || direction == FocusRight || direction == FocusUp || direction == FocusDown)) {
        // The loop ends because each step moves strictly forward or strictly backward until
        // NextPosition returns -1.
        for (int p = NextPosition(from, direction); p >= 0; p = NextPosition(p, direction)) {
            auto child = GetChildAt(p);
            if (child && child->GetVisibility() == Visible && HasFocusable(*child)) return child.get();
        }
        const bool horizontal = m_orientation == Orientation::Horizontal;
        const bool front = horizontal ? direction == FocusLeft : direction == FocusUp;
        const bool end = horizontal ? direction == FocusRight : direction == FocusDown;
        // Returning the focused view keeps the focus where it is. Directions across the grid, such
        // as left in a vertical one, are not governed by these two settings.
        if ((front && !m_focusOutFront) || (end && !m_focusOutEnd)) return focused;
        // Leaving sideways may land only outside: another item of this grid is not a neighbour.
        View* outside = ViewGroup::FocusSearch(focused, direction);
        return outside && PositionOf(outside) >= 0 ? focused : outside;
    }
    return ViewGroup::FocusSearch(focused, direction);
}

bool BaseGridView::RequestFocus(int direction) {
    if (GetVisibility() != Visible || !IsEnabled()) return false;
    // The selected child is tried first; if there is none or it refuses, the base class chooses
    // among the children.
    if (View* child = GetSelectedChild(); child && child->GetVisibility() == Visible && child->RequestFocus(direction)) return true;
    return ViewGroup::RequestFocus(direction);
}

void BaseGridView::AddFocusables(std::vector<View*>& views, int direction) {
    if (GetVisibility() != Visible) return;
    if (!HasFocus()) {
        // From outside, the focus enters at the selected item.
        if (View* child = GetSelectedChild(); child && child->GetVisibility() == Visible) {
            const std::size_t before = views.size();
            child->AddFocusables(views, direction);
            // If the selected item contributed nothing, the search falls back to the children in
            // general, so the grid can still be entered.
            if (views.size() > before) return;
        }
    }
    ViewGroup::AddFocusables(views, direction);
}

void BaseGridView::RequestChildFocus(View* child, View* focused) {
    const int position = IndexOfChild(child);
    if (position >= 0) {
        m_refocusOnInsert = false;
        // ChangeSelection overwrites m_selected, so the old position is saved first; it is needed
        // to place the previous child again at its current zoom.
        const int old = m_selected;
        ChangeSelection(position, true);
        if (old != position && old >= 0) {
            if (auto previous = GetChildAt(old)) RelayoutChild(previous.get());
        }
        RelayoutChild(child);
    }
    // The base class is told even when the child is not found here.
    ViewGroup::RequestChildFocus(child, focused);
}

}  // namespace Tavro::Platform

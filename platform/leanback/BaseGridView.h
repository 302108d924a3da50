#pragma once

#include <functional>
#include <memory>

#include "platform/view/ViewGroup.h"

namespace Tavro::Platform {

// A child that grows while it holds the focus (image cards); the grid lays it out enlarged.
class FocusZoomable {
public:
    virtual ~FocusZoomable() = default;
    // 1 when not enlarged.
    virtual float CurrentFocusZoom() const = 0;
};

// A scrolling line (horizontal) or grid of columns (vertical) of item views in adapter order, as
// the remote needs them: the direction keys move by position (skipping items that take no focus),
// focus entering from outside lands on the selected item, and the selected item is scrolled into
// view. Selection follows the focus and can also be set while the focus is elsewhere.
class BaseGridView : public ViewGroup {
public:
    enum class Orientation { Horizontal, Vertical };
    // How the selected item is brought into view.
    enum class Alignment {
        Nearest,  // scroll as little as needed
        Start,    // selected line at the start (top or left), as far as the content allows
    };
    using OnChildSelectedListener = std::function<void(BaseGridView& grid, View* child, int position)>;

    BaseGridView(Context* context, Orientation orientation);

    Orientation GetOrientation() const { return m_orientation; }
    // Vertical grids: items per line (at least 1).
    void SetNumColumns(int columns);
    int GetNumColumns() const { return m_columns; }
    void SetItemSpacing(int horizontalPx, int verticalPx);
    void SetAlignment(Alignment alignment) { m_alignment = alignment; }
    // Whether the focus may leave over the first / last item along the grid's direction.
    void SetFocusOutAllowed(bool throughFront, bool throughEnd);

    // −1 while empty.
    int GetSelectedPosition() const { return m_selected; }
    // Selects the item (clamped); when the grid holds the focus, the focus moves to it.
    void SetSelectedPosition(int position);
    void SetSelectedPositionSmooth(int position) { SetSelectedPosition(position); }
    View* GetSelectedChild() const;
    // Index of the child that is, or contains, the view; −1 otherwise.
    int PositionOf(const View* view) const;
    void SetOnChildSelectedListener(OnChildSelectedListener listener) { m_onChildSelected = std::move(listener); }

    // Told by the owner of the children (item bridge) after a change, to keep the selection on its item.
    void OnItemsInserted(int position, int count);
    // hadFocus: the grid held the focus before the removal (it takes it back on its new selection).
    void OnItemsRemoved(int position, int count, bool hadFocus);
    void OnItemMoved(int from, int to);
    // A child's focus zoom changed: place it again.
    void RelayoutChild(View* child);

    View* FocusSearch(View* focused, int direction) override;
    using ViewGroup::FocusSearch;
    bool RequestFocus(int direction = FocusDown) override;
    void AddFocusables(std::vector<View*>& views, int direction) override;
    void RequestChildFocus(View* child, View* focused) override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;

private:
    int NextPosition(int from, int direction) const;
    bool HasFocusable(const View& child) const;
    Rect CellRect(int position) const;
    Rect ZoomedRect(int position) const;
    void ChangeSelection(int position, bool notify);
    void ScrollToSelected();
    void NotifySelected();

    Orientation m_orientation;
    Alignment m_alignment = Alignment::Nearest;
    int m_columns = 1;
    int m_hSpacing = 0;
    int m_vSpacing = 0;
    bool m_focusOutFront = true;
    bool m_focusOutEnd = true;
    int m_selected = -1;
    bool m_refocusOnInsert = false;
    std::vector<Rect> m_cells;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    OnChildSelectedListener m_onChildSelected;
};

// One line of items that scrolls sideways (the cards of a row).
class HorizontalGridView : public BaseGridView {
public:
    explicit HorizontalGridView(Context* context = nullptr) : BaseGridView(context, Orientation::Horizontal) {}
};

// Items top to bottom in one or more columns (rows of a browse screen, headers, grids, lists).
class VerticalGridView : public BaseGridView {
public:
    explicit VerticalGridView(Context* context = nullptr) : BaseGridView(context, Orientation::Vertical) {}
};

}  // namespace Tavro::Platform

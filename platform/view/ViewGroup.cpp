/*
 * Keeps an ordered list of child views and extends a view's work to the whole subtree: attachment,
 * focus, keys, scrolling, measuring and layout. The list is mirrored in the Qt widgets, so adding
 * or removing a child changes the list, its parent pointer, its widget's parent and its root
 * together. Focus searches climb through the parents to the topmost group, while key events
 * descend along the focused path. Measuring must run before layout, because children are placed
 * with their measured sizes. Where callbacks could change the list during a walk, a copy is walked
 * instead.
 */
#include "platform/view/ViewGroup.h"

#include <QWidget>

#include "core/Errors.h"
#include "platform/view/FocusFinder.h"
#include "platform/view/ViewRoot.h"

namespace Tavro::Platform {

ViewGroup::ViewGroup(Context* context) : View(context) { SetDefaultFocusHighlightEnabled(false); }

ViewGroup::~ViewGroup() {
    // Children may outlive the group (others can hold them): take their widgets back first.
    for (auto& child : m_children) {
        if (GetViewRoot()) child->DetachFromRoot();
        if (QWidget* w = child->Widget()) {
            w->hide();
            // Qt deletes child widgets along with their parent, so a surviving child would lose
            // its widget if it stayed under this group's.
            w->setParent(nullptr);
        }
        // The parent pointer is raw and would dangle once the group is gone.
        child->SetParentInternal(nullptr);
    }
}

std::shared_ptr<LayoutParams> ViewGroup::GenerateDefaultLayoutParams() const {
    return std::make_shared<MarginLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
}

// Margin params are returned as they are, so the child shares the caller's object. Plain ones are
// copied into a new object with margins. The pointer must not be null, since it is dereferenced.
std::shared_ptr<LayoutParams> ViewGroup::GenerateLayoutParams(const std::shared_ptr<LayoutParams>& params) const {
    if (std::dynamic_pointer_cast<MarginLayoutParams>(params)) return params;
    return std::make_shared<MarginLayoutParams>(*params);
}

void ViewGroup::AddView(std::shared_ptr<View> child) { AddView(std::move(child), -1, nullptr); }
void ViewGroup::AddView(std::shared_ptr<View> child, int index) { AddView(std::move(child), index, nullptr); }
void ViewGroup::AddView(std::shared_ptr<View> child, std::shared_ptr<LayoutParams> params) {
    AddView(std::move(child), -1, std::move(params));
}
void ViewGroup::AddView(std::shared_ptr<View> child, int width, int height) {
    auto params = GenerateDefaultLayoutParams();
    params->Width = width;
    params->Height = height;
    AddView(std::move(child), -1, std::move(params));
}

// The checks run before anything changes, so a rejected child leaves the group as it was. A child
// must be removed from its old parent first, which keeps it in one list at a time.
void ViewGroup::AddView(std::shared_ptr<View> child, int index, std::shared_ptr<LayoutParams> params) {
    if (!child) throw Core::ArgumentNullException("child");
    if (child->GetParent()) throw Core::InvalidOperationException("The view already has a parent; remove it first");
    if (child.get() == this) throw Core::ArgumentException("A view cannot contain itself", "child");
    // Params passed in win, then those the child already carries, then the group's defaults.
    if (!params) params = child->LayoutParamsPtr() ? child->LayoutParamsPtr() : GenerateDefaultLayoutParams();
    child->m_layoutParams = GenerateLayoutParams(params);
    // Any index outside the list appends, including the -1 passed by the shorter overloads.
    if (index < 0 || index > GetChildCount()) index = GetChildCount();
    m_children.insert(m_children.begin() + index, child);
    child->SetParentInternal(this);
    if (QWidget* w = child->Widget()) {
        w->setParent(Widget());
        // Qt hides a widget when its parent changes, so it has to be shown again here if the child
        // is visible.
        w->setVisible(child->GetVisibility() == Visible);
    }
    RestackWidgets();
    // In a group that is not attached yet, the child waits for AttachTo, which passes the root
    // down.
    if (GetViewRoot()) child->AttachTo(GetViewRoot());
    OnViewAdded(*child);
    RequestLayout();
}

// Undoes what AddView did to the child but leaves m_children alone; callers take it out of the
// list themselves.
void ViewGroup::DetachChild(View& child) {
    child.CancelLongPress();
    if (child.GetViewRoot()) child.DetachFromRoot();
    if (QWidget* w = child.Widget()) {
        w->hide();
        w->setParent(nullptr);
    }
    child.SetParentInternal(nullptr);
}

// A view that is not a child is ignored, whereas RemoveViewAt throws on a bad index.
void ViewGroup::RemoveView(View* child) {
    const int index = IndexOfChild(child);
    if (index >= 0) RemoveViewAt(index);
}

void ViewGroup::RemoveViewAt(int index) {
    if (index < 0 || index >= GetChildCount()) throw Core::ArgumentOutOfRangeException("index");
    // This copy of the pointer keeps the child alive after the erase, for OnViewRemoved.
    auto child = m_children[static_cast<std::size_t>(index)];
    DetachChild(*child);
    m_children.erase(m_children.begin() + index);
    OnViewRemoved(*child);
    RequestLayout();
}

void ViewGroup::RemoveAllViews() {
    // The list is emptied first, so callbacks run during the removal see a group without children.
    // Layout is requested once at the end rather than per child.
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& child : children) {
        DetachChild(*child);
        OnViewRemoved(*child);
    }
    RequestLayout();
}

std::shared_ptr<View> ViewGroup::GetChildAt(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

int ViewGroup::IndexOfChild(const View* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<View> ViewGroup::FindViewById(std::int32_t id) {
    // Views without an id carry NoId, so searching for it would match the first of them.
    if (id == NoId) return nullptr;
    if (GetId() == id) return shared_from_this();
    for (auto& child : m_children) {
        if (auto found = child->FindViewById(id)) return found;
    }
    return nullptr;
}

// Raising the widgets in list order leaves the last child on top, so stacking follows the child
// index even after an insert in the middle.
void ViewGroup::RestackWidgets() {
    for (auto& child : m_children) {
        if (QWidget* w = child->Widget()) w->raise();
    }
}

View* ViewGroup::GetFocusedChild() const {
    for (const auto& child : m_children) {
        if (child->HasFocus()) return child.get();
    }
    return nullptr;
}

// The group's listener may choose the next view; a null answer passes the search to the parent,
// whose listener is asked in turn.
View* ViewGroup::FocusSearch(View* focused, int direction) {
    if (m_onFocusSearch) {
        auto listener = m_onFocusSearch;  // the listener may replace itself
        if (View* chosen = listener(focused, direction)) return chosen;
    }
    return FocusSearchBeyondListener(focused, direction);
}

// Skips this group's own listener, so a listener can call it for the usual result without
// re-entering itself. The topmost group searches its whole tree.
View* ViewGroup::FocusSearchBeyondListener(View* focused, int direction) {
    if (GetParent()) return GetParent()->FocusSearch(focused, direction);
    return FocusFinder::FindNextFocus(*this, focused, direction);
}

View* ViewGroup::FocusSearch(int direction) {
    if (GetParent()) return GetParent()->FocusSearch(this, direction);
    return FocusFinder::FindNextFocus(*this, this, direction);
}

bool ViewGroup::RequestFocus(int direction) {
    if (!IsShownIgnoringRoot() || !IsEnabled()) return false;
    auto tryChildren = [&]() {
        // Focus callbacks may add or remove children: walk a copy, skipping views removed meanwhile.
        auto children = m_children;
        for (auto& child : children) {
            // A view removed by an earlier callback is still in the copy but no longer has this
            // group as parent.
            if (child->GetParent() != this) continue;
            if (child->GetVisibility() == Visible && child->RequestFocus(direction)) return true;
        }
        return false;
    };
    switch (m_descendantFocusability) {
        case FocusBlockDescendants: return View::RequestFocus(direction);
        case FocusAfterDescendants: return tryChildren() || View::RequestFocus(direction);
        // By default the group tries itself first and turns to its children only if it cannot take
        // the focus.
        default: return View::RequestFocus(direction) || tryChildren();
    }
}

void ViewGroup::AddFocusables(std::vector<View*>& views, int direction) {
    // A group that is not visible hides its descendants too, so the whole subtree is left out.
    if (GetVisibility() != Visible) return;
    View::AddFocusables(views, direction);
    if (m_descendantFocusability == FocusBlockDescendants) return;
    for (auto& child : m_children) child->AddFocusables(views, direction);
}

void ViewGroup::RequestChildFocus(View* child, View* focused) {
    (void)child;
    // Each level names itself as the child for the next one up, while the focused view stays the
    // same.
    if (GetParent()) GetParent()->RequestChildFocus(this, focused);
}

bool ViewGroup::DispatchKeyEvent(const KeyEvent& event) {
    if (IsFocused()) return View::DispatchKeyEvent(event);
    if (View* child = GetFocusedChild()) {
        // A key handler may remove the child from its parent, so a reference is held until the
        // dispatch returns.
        auto keepAlive = child->weak_from_this().lock();
        return child->DispatchKeyEvent(event);
    }
    return false;
}

// The group attaches before its children and detaches after them, so children only have a root
// while their group has one.
void ViewGroup::AttachTo(ViewRoot* root) {
    View::AttachTo(root);
    auto children = m_children;
    for (auto& child : children) child->AttachTo(root);
}

void ViewGroup::DetachFromRoot() {
    auto children = m_children;
    for (auto& child : children) child->DetachFromRoot();
    View::DetachFromRoot();
}

// The offset is not clamped to the content. Children keep their layout positions; only their
// widgets are moved.
void ViewGroup::ScrollTo(int x, int y) {
    if (x == m_scrollX && y == m_scrollY) return;
    m_scrollX = x;
    m_scrollY = y;
    PlaceChildWidgets();
    Invalidate();
}

// Gives the rectangle in this group's content coordinates, leaving out its own scroll, as
// ScrollRectIntoView expects. A view at left 10 inside a group at left 100 scrolled by 30 comes
// out at 10 + 100 - 30 = 80.
Rect ViewGroup::OffsetDescendantRect(const View* descendant) const {
    Rect r{descendant->GetLeft(), descendant->GetTop(), descendant->GetRight(), descendant->GetBottom()};
    r.Offset(static_cast<int>(descendant->GetTranslationX()), static_cast<int>(descendant->GetTranslationY()));
    for (const ViewGroup* p = descendant->GetParent(); p && p != this; p = p->GetParent()) {
        r.Offset(p->GetLeft() + static_cast<int>(p->GetTranslationX()) - p->GetScrollX(),
                 p->GetTop() + static_cast<int>(p->GetTranslationY()) - p->GetScrollY());
    }
    return r;
}

void ViewGroup::ScrollRectIntoView(const Rect& rect) {
    const int viewLeft = m_scrollX + GetPaddingLeft();
    const int viewRight = m_scrollX + GetWidth() - GetPaddingRight();
    const int viewTop = m_scrollY + GetPaddingTop();
    const int viewBottom = m_scrollY + GetHeight() - GetPaddingBottom();
    int dx = 0, dy = 0;
    if (rect.Left < viewLeft) dx = rect.Left - viewLeft;
    else if (rect.Right > viewRight) dx = std::min(rect.Right - viewRight, rect.Left - viewLeft);
    if (rect.Top < viewTop) dy = rect.Top - viewTop;
    else if (rect.Bottom > viewBottom) dy = std::min(rect.Bottom - viewBottom, rect.Top - viewTop);
    if (dx != 0 || dy != 0) ScrollBy(dx, dy);
}

void ViewGroup::SetClipChildren(bool) {
    // Child widgets are always clipped to their parent.
}

void ViewGroup::PlaceChildWidgets() {
    for (auto& child : m_children) child->UpdateWidgetGeometry();
}

// With an exact 300 and padding 20, MatchParent gives exactly 280, WrapContent at most 280, and a
// fixed 50 exactly 50. A fixed size is kept even when it exceeds the space left.
int ViewGroup::GetChildMeasureSpec(int measure, int padding, int childDimension) {
    const int measureMode = MeasureSpec::GetMode(measure);
    const int size = std::max(0, MeasureSpec::GetSize(measure) - padding);
    if (childDimension >= 0) return MeasureSpec::MakeMeasureSpec(childDimension, MeasureSpec::Exactly);
    if (measureMode == MeasureSpec::Exactly || measureMode == MeasureSpec::AtMost) {
        if (childDimension == LayoutParams::MatchParent) return MeasureSpec::MakeMeasureSpec(size, measureMode);
        return MeasureSpec::MakeMeasureSpec(size, MeasureSpec::AtMost);
    }
    return MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified);
}

void ViewGroup::MeasureChildWithMargins(View& child, int parentWidthSpec, int widthUsed, int parentHeightSpec,
                                        int heightUsed) {
    auto* lp = dynamic_cast<MarginLayoutParams*>(child.GetLayoutParams());
    const int mh = lp ? lp->LeftMargin + lp->RightMargin : 0;
    const int mv = lp ? lp->TopMargin + lp->BottomMargin : 0;
    const int w = child.GetLayoutParams() ? child.GetLayoutParams()->Width : LayoutParams::WrapContent;
    const int h = child.GetLayoutParams() ? child.GetLayoutParams()->Height : LayoutParams::WrapContent;
    child.Measure(GetChildMeasureSpec(parentWidthSpec, GetPaddingLeft() + GetPaddingRight() + mh + widthUsed, w),
                  GetChildMeasureSpec(parentHeightSpec, GetPaddingTop() + GetPaddingBottom() + mv + heightUsed, h));
}

void ViewGroup::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    int maxW = 0, maxH = 0;
    for (auto& child : m_children) {
        // Gone children take no space; Invisible ones are still measured and placed.
        if (child->GetVisibility() == Gone) continue;
        MeasureChildWithMargins(*child, widthMeasureSpec, 0, heightMeasureSpec, 0);
        auto* lp = dynamic_cast<MarginLayoutParams*>(child->GetLayoutParams());
        maxW = std::max(maxW, child->GetMeasuredWidth() + (lp ? lp->LeftMargin + lp->RightMargin : 0));
        maxH = std::max(maxH, child->GetMeasuredHeight() + (lp ? lp->TopMargin + lp->BottomMargin : 0));
    }
    maxW = std::max(maxW + GetPaddingLeft() + GetPaddingRight(), GetMinimumWidth());
    maxH = std::max(maxH + GetPaddingTop() + GetPaddingBottom(), GetMinimumHeight());
    SetMeasuredDimension(ResolveSize(maxW, widthMeasureSpec), ResolveSize(maxH, heightMeasureSpec));
}

// Children all start at the top left corner inside the padding, shifted by their margins, so they
// overlap. That is why OnMeasure takes the largest child instead of a sum.
void ViewGroup::OnLayout(bool, int, int, int, int) {
    for (auto& child : m_children) {
        if (child->GetVisibility() == Gone) continue;
        auto* lp = dynamic_cast<MarginLayoutParams*>(child->GetLayoutParams());
        const int x = GetPaddingLeft() + (lp ? lp->LeftMargin : 0);
        const int y = GetPaddingTop() + (lp ? lp->TopMargin : 0);
        child->Layout(x, y, x + child->GetMeasuredWidth(), y + child->GetMeasuredHeight());
    }
}

}  // namespace Tavro::Platform

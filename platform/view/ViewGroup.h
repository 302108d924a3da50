#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/view/View.h"

namespace Tavro::Platform {

// A view holding child views. Children are laid out by subclasses; a group can scroll its content
// (children are drawn shifted by the scroll offset) and is told when a descendant takes the focus,
// which scrolling containers use to bring it into view.
class ViewGroup : public View {
public:
    static constexpr int FocusBeforeDescendants = 0x20000;
    static constexpr int FocusAfterDescendants = 0x40000;
    static constexpr int FocusBlockDescendants = 0x60000;

    // Returns the view to move to, or none for the default search.
    using OnFocusSearchListener = std::function<View*(View* focused, int direction)>;

    explicit ViewGroup(Context* context = nullptr);
    ~ViewGroup() override;

    void AddView(std::shared_ptr<View> child);
    void AddView(std::shared_ptr<View> child, int index);
    void AddView(std::shared_ptr<View> child, std::shared_ptr<LayoutParams> params);
    void AddView(std::shared_ptr<View> child, int index, std::shared_ptr<LayoutParams> params);
    void AddView(std::shared_ptr<View> child, int width, int height);
    void RemoveView(const std::shared_ptr<View>& child) { RemoveView(child.get()); }
    void RemoveView(View* child);
    void RemoveViewAt(int index);
    void RemoveAllViews();
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    int ChildCount() const { return GetChildCount(); }
    std::shared_ptr<View> GetChildAt(int index) const;
    int IndexOfChild(const View* child) const;
    const std::vector<std::shared_ptr<View>>& Children() const { return m_children; }

    std::shared_ptr<View> FindViewById(std::int32_t id) override;
    using View::FindViewById;

    int GetDescendantFocusability() const { return m_descendantFocusability; }
    void SetDescendantFocusability(int focusability) { m_descendantFocusability = focusability; }
    // Subclasses that steer focus themselves read the listener through the getter, so a listener
    // set through a ViewGroup pointer works on every group.
    void SetOnFocusSearchListener(OnFocusSearchListener listener) { m_onFocusSearch = std::move(listener); }
    const OnFocusSearchListener& GetOnFocusSearchListener() const { return m_onFocusSearch; }
    // The focus search of a descendant passes through here: the listener first, then the parent.
    virtual View* FocusSearch(View* focused, int direction);
    View* FocusSearch(int direction) override;
    bool RequestFocus(int direction = FocusDown) override;
    void AddFocusables(std::vector<View*>& views, int direction) override;
    // A descendant (focused, inside child) took the focus.
    virtual void RequestChildFocus(View* child, View* focused);
    View* GetFocusedChild() const;

    bool DispatchKeyEvent(const KeyEvent& event) override;
    void AttachTo(ViewRoot* root) override;
    void DetachFromRoot() override;

    // ---- scrolling ----
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }
    void ScrollTo(int x, int y);
    void ScrollBy(int dx, int dy) { ScrollTo(m_scrollX + dx, m_scrollY + dy); }
    // Scrolls as little as needed so that the rectangle (in this group's content coordinates) shows.
    void ScrollRectIntoView(const Rect& rect);
    // Rectangle of a descendant in this group's content coordinates.
    Rect OffsetDescendantRect(const View* descendant) const;

    void SetClipChildren(bool clip);

    // Default params for children added without any.
    virtual std::shared_ptr<LayoutParams> GenerateDefaultLayoutParams() const;
    // Converts params of another kind into this group's kind.
    virtual std::shared_ptr<LayoutParams> GenerateLayoutParams(const std::shared_ptr<LayoutParams>& params) const;

    // Measures a child against this group's measure, minus the padding and used space (margins included).
    void MeasureChildWithMargins(View& child, int parentWidthSpec, int widthUsed, int parentHeightSpec, int heightUsed);
    static int GetChildMeasureSpec(int measure, int padding, int childDimension);

protected:
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    virtual void OnViewAdded(View&) {}
    virtual void OnViewRemoved(View&) {}
    // Places the children's widgets again (after scrolling).
    void PlaceChildWidgets();
    // The focus search past this group's listener: the parent's search, or the geometric one at the top.
    View* FocusSearchBeyondListener(View* focused, int direction);

private:
    void RestackWidgets();
    void DetachChild(View& child);

    std::vector<std::shared_ptr<View>> m_children;
    int m_descendantFocusability = FocusBeforeDescendants;
    OnFocusSearchListener m_onFocusSearch;
    int m_scrollX = 0;
    int m_scrollY = 0;
};

}  // namespace Tavro::Platform

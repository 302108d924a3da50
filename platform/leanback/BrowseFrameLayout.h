#pragma once

#include <functional>

#include "platform/widget/FrameLayout.h"

namespace Tavro::Platform {

// The frame of the browse, grid and search fragments. It steers focus moves between its areas
// (headers, rows, title or search bar): a screen's own focus-search listener is asked first,
// then the fragment's steering, then the geometric search. Keys nobody inside took go to its
// dispatch-key listener (the fragments' Back handling).
class BrowseFrameLayout : public FrameLayout {
public:
    using OnDispatchKeyListener = std::function<bool(const KeyEvent& event)>;

    explicit BrowseFrameLayout(Context* context = nullptr) : FrameLayout(context) {}

    // The screen's listener is the group's own (SetOnFocusSearchListener); the owning fragment's
    // steering is asked after it.
    void SetFragmentFocusSearch(OnFocusSearchListener steering) { m_fragmentFocusSearch = std::move(steering); }
    void SetOnDispatchKeyListener(OnDispatchKeyListener listener) { m_onDispatchKey = std::move(listener); }
    // Told whenever a view inside takes the focus (child: the frame's child holding it).
    void SetOnChildFocusListener(std::function<void(View* child, View* focused)> listener) { m_onChildFocus = std::move(listener); }

    View* FocusSearch(View* focused, int direction) override;
    using FrameLayout::FocusSearch;
    bool DispatchKeyEvent(const KeyEvent& event) override;
    void RequestChildFocus(View* child, View* focused) override;

private:
    OnFocusSearchListener m_fragmentFocusSearch;
    OnDispatchKeyListener m_onDispatchKey;
    std::function<void(View*, View*)> m_onChildFocus;
};

}  // namespace Tavro::Platform

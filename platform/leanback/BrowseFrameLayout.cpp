/*
 * Lets the frame's listeners step in around the base class: before the geometric focus search,
 * after a key was declined inside, and after a focus change was passed up. Stored functions are
 * copied to a local first, so a listener may replace or clear itself while it runs.
 */
#include "platform/leanback/BrowseFrameLayout.h"

namespace Tavro::Platform {

View* BrowseFrameLayout::FocusSearch(View* focused, int direction) {
    if (auto listener = GetOnFocusSearchListener()) {
        if (View* chosen = listener(focused, direction)) return chosen;
    }
    if (m_fragmentFocusSearch) {
        auto steering = m_fragmentFocusSearch;
        if (View* chosen = steering(focused, direction)) return chosen;
    }
    return FocusSearchBeyondListener(focused, direction);
}

bool BrowseFrameLayout::DispatchKeyEvent(const KeyEvent& event) {
    // Keeps a shared frame alive through the dispatch, so a key handler that drops the last other
    // reference cannot destroy it before m_onDispatchKey is read.
    auto keepAlive = weak_from_this().lock();
    if (FrameLayout::DispatchKeyEvent(event)) return true;
    if (m_onDispatchKey) {
        auto listener = m_onDispatchKey;
        return listener(event);
    }
    return false;
}

void BrowseFrameLayout::RequestChildFocus(View* child, View* focused) {
    FrameLayout::RequestChildFocus(child, focused);
    if (m_onChildFocus) {
        auto listener = m_onChildFocus;
        listener(child, focused);
    }
}

}  // namespace Tavro::Platform

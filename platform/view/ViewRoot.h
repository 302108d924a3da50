#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/view/KeyEvent.h"
#include "platform/view/ViewTreeObserver.h"

namespace Tavro::Platform {

class View;

// The top of one view tree shown in the window: an activity's content or a dialog. It sizes the
// tree to its host widget, lays it out on the next loop turn after a change, holds the tree's
// focused view and dispatches keys into it.
class ViewRoot {
public:
    explicit ViewRoot(QWidget* host);
    ~ViewRoot();
    ViewRoot(const ViewRoot&) = delete;
    ViewRoot& operator=(const ViewRoot&) = delete;

    void SetView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& GetView() const { return m_view; }
    QWidget* Host() const { return m_host; }

    // Lays the tree out at the host's size on the next turn (once).
    void ScheduleTraversal();
    // Lays out now if anything asked for it.
    void EnsureLayout();
    void PerformTraversal();
    int Width() const;
    int Height() const;

    View* FocusedView() const { return m_focused; }
    // Moves the focus (none clears it), telling the old and new views and the new view's ancestors.
    void SetFocusedView(View* view, int direction);
    // Gives the focus to the first focusable view when none holds it.
    void EnsureFocus();
    // The view left the tree: drop references to it.
    void OnViewDetached(View* view);

    // Keys to the focused view's chain; true when consumed. Directional keys then move the focus.
    bool DispatchKeyToViews(const KeyEvent& event);
    bool MoveFocus(int direction);
    bool CommitText(const std::string& text);

    ViewTreeObserver& Observer() { return m_observer; }
    void SetShown(bool shown);
    bool IsShown() const { return m_shown; }

    // Whether the root wants an initial focus when it shows (dialogs and activities do).
    void SetAutoFocus(bool autoFocus) { m_autoFocus = autoFocus; }

private:
    struct HostFilter;
    // Null once the host is gone: a screen released after the platform ended still ends cleanly.
    QPointer<QWidget> m_host;
    std::shared_ptr<View> m_view;
    View* m_focused = nullptr;
    ViewTreeObserver m_observer;
    std::unique_ptr<HostFilter> m_filter;
    std::shared_ptr<bool> m_alive;
    bool m_traversalScheduled = false;
    bool m_shown = true;
    bool m_autoFocus = true;
};

int DirectionForKey(int keyCode);

}  // namespace Tavro::Platform

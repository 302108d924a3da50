/*
 * Ties a view tree to a host widget and keeps its layout and focus up to date. Layout requests set
 * one flag and post one traversal, which measures and lays out the tree at the host's size, tells
 * the observer and then gives out the first focus if it is wanted. Focus changes go through
 * SetFocusedView, and key and text input start from the focused view it stores. That pointer
 * doesn't own the view, so OnViewDetached has to clear it when a subtree leaves.
 */
#include "platform/view/ViewRoot.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "platform/os/Looper.h"
#include "platform/view/View.h"
#include "platform/view/ViewGroup.h"

namespace Tavro::Platform {

// Follows the host's size: the tree is laid out again when it changes.
struct ViewRoot::HostFilter : QObject {
    explicit HostFilter(ViewRoot* root) : m_root(root) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) m_root->ScheduleTraversal();
        // False lets the host handle the event as usual.
        return false;
    }
    ViewRoot* m_root;
};

// Zero means the key is not directional, and MoveFocus refuses it.
int DirectionForKey(int keyCode) {
    switch (keyCode) {
        case KeyEvent::KeycodeDpadUp: return View::FocusUp;
        case KeyEvent::KeycodeDpadDown: return View::FocusDown;
        case KeyEvent::KeycodeDpadLeft: return View::FocusLeft;
        case KeyEvent::KeycodeDpadRight: return View::FocusRight;
        default: return 0;
    }
}

ViewRoot::ViewRoot(QWidget* host)
    : m_host(host), m_filter(std::make_unique<HostFilter>(this)), m_alive(std::make_shared<bool>(true)) {
    if (m_host) m_host->installEventFilter(m_filter.get());
}

// Clearing the flag turns a traversal still in the queue into a no-op. The widget is taken off the
// host because a Qt parent deletes its children along with itself.
ViewRoot::~ViewRoot() {
    *m_alive = false;
    if (m_host) m_host->removeEventFilter(m_filter.get());
    if (m_view) {
        m_view->DetachFromRoot();
        if (QWidget* w = m_view->Widget()) {
            w->hide();
            w->setParent(nullptr);
        }
    }
    m_focused = nullptr;
}

void ViewRoot::SetView(std::shared_ptr<View> view) {
    if (m_view == view) return;
    if (m_view) {
        m_view->DetachFromRoot();
        if (QWidget* w = m_view->Widget()) {
            w->hide();
            w->setParent(nullptr);
        }
    }
    m_focused = nullptr;
    m_view = std::move(view);
    if (!m_view) return;
    if (QWidget* w = m_view->Widget()) {
        w->setParent(m_host);
        w->setGeometry(0, 0, Width(), Height());
        w->setVisible(m_view->GetVisibility() == View::Visible);
        w->raise();
    }
    m_view->AttachTo(this);
    ScheduleTraversal();
}

int ViewRoot::Width() const { return m_host ? m_host->width() : 0; }
int ViewRoot::Height() const { return m_host ? m_host->height() : 0; }

void ViewRoot::ScheduleTraversal() {
    if (m_traversalScheduled) return;
    m_traversalScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    Looper::Main()->Post([this, alive] {
        auto flag = alive.lock();
        if (flag && *flag && m_traversalScheduled) PerformTraversal();
    });
}

// Lets a caller rely on current geometry without waiting for the posted traversal, which then
// finds its flag cleared.
void ViewRoot::EnsureLayout() {
    if (m_view && (m_traversalScheduled || m_view->IsLayoutRequested())) PerformTraversal();
}

void ViewRoot::PerformTraversal() {
    m_traversalScheduled = false;
    if (!m_view) return;
    // Holds the tree through the callbacks below, even if one of them replaces the root's view.
    auto keepAlive = m_view;
    const int w = Width(), h = Height();
    m_view->Measure(MeasureSpec::MakeMeasureSpec(w, MeasureSpec::Exactly),
                    MeasureSpec::MakeMeasureSpec(h, MeasureSpec::Exactly));
    m_view->Layout(0, 0, w, h);
    // Laying out may ask for another pass (text that changed size); one settles it here.
    if (m_view->IsLayoutRequested()) {
        m_view->Measure(MeasureSpec::MakeMeasureSpec(w, MeasureSpec::Exactly),
                        MeasureSpec::MakeMeasureSpec(h, MeasureSpec::Exactly));
        m_view->Layout(0, 0, w, h);
    }
    // Requests made during the two passes are dropped here, so a layout that keeps asking can't
    // schedule itself turn after turn. Requests from the listeners below come later and do count.
    m_traversalScheduled = false;
    m_observer.DispatchOnGlobalLayout();
    if (m_autoFocus && m_shown && !m_focused) EnsureFocus();
}

void ViewRoot::SetFocusedView(View* view, int direction) {
    if (view == m_focused) return;
    View* old = m_focused;
    // The field changes before anyone is told, so callbacks already see the new focus. The locks
    // below keep both views alive through those callbacks.
    m_focused = view;
    std::shared_ptr<View> oldAlive = old ? old->weak_from_this().lock() : nullptr;
    std::shared_ptr<View> newAlive = view ? view->weak_from_this().lock() : nullptr;
    if (old) old->DispatchFocusChanged(false, direction);
    // The old view's callback may have moved the focus again; the nested call has then told the
    // right view, and this one must not announce a stale one.
    if (view && m_focused == view) {
        if (view->GetParent()) view->GetParent()->RequestChildFocus(view, view);
        view->DispatchFocusChanged(true, direction);
    }
}

void ViewRoot::EnsureFocus() {
    if (m_focused || !m_view) return;
    m_view->RequestFocus(View::FocusDown);
}

void ViewRoot::OnViewDetached(View* view) {
    if (!m_focused) return;
    // Walks up from the focused view, so it finds a leaving ancestor as well as the view itself.
    // The parent links must still be in place when this is called.
    for (View* v = m_focused; v; v = v->GetParent()) {
        if (v == view) {
            View* old = m_focused;
            m_focused = nullptr;
            // A focused view that is itself the one leaving and has already lost its root is not
            // told.
            if (old != view || old->GetViewRoot()) {
                // The focused view leaves with its subtree; it hears that it lost the focus.
                if (auto alive = old->weak_from_this().lock()) old->DispatchFocusChanged(false, View::FocusDown);
            }
            // The traversal picks a new focus, since none is held now.
            if (m_shown && m_autoFocus) ScheduleTraversal();
            return;
        }
    }
}

bool ViewRoot::DispatchKeyToViews(const KeyEvent& event) {
    if (!m_view) return false;
    auto keepAlive = m_view;
    if (!m_focused) return false;
    return m_view->DispatchKeyEvent(event);
}

bool ViewRoot::MoveFocus(int direction) {
    if (!m_view || direction == 0) return false;
    // The search can depend on where views lie, so pending layout is settled first.
    EnsureLayout();
    // With no focus yet, the first press only places it and doesn't move on from there.
    if (!m_focused) {
        EnsureFocus();
        return m_focused != nullptr;
    }
    View* next = m_focused->FocusSearch(direction);
    if (!next || next == m_focused) return false;
    return next->RequestFocus(direction);
}

bool ViewRoot::CommitText(const std::string& text) {
    if (!m_focused) return false;
    auto keepAlive = m_focused->weak_from_this().lock();
    return m_focused->OnCommitText(text);
}

void ViewRoot::SetShown(bool shown) {
    m_shown = shown;
    if (m_view && m_view->Widget()) m_view->Widget()->setVisible(shown && m_view->GetVisibility() == View::Visible);
    // A traversal run while hidden gives out no focus, so showing asks for another.
    if (shown) ScheduleTraversal();
}

}  // namespace Tavro::Platform

/*
 * Implements the basic screen element on top of a QWidget that paints through DrawInto and turns
 * mouse input into focus, pressed state and clicks. Focus is held by the ViewRoot, so the focus
 * queries ask it instead of a local flag. Layout requests climb the parents until the root
 * schedules a traversal; measuring stores a size and Layout then places the widget. Key events go
 * to the key listener first, then to OnKeyDown and OnKeyUp, which pair up into a click or a long
 * click. Listeners may drop the view, so a temporary owner is held while they run.
 */
#include "platform/view/View.h"

#include <QGuiApplication>
#include <QWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <atomic>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/os/Handler.h"
#include "platform/view/ViewGroup.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/view/ViewRoot.h"
#include "platform/view/ViewTreeObserver.h"

namespace Tavro::Platform {

// The widget behind a view: paints it and forwards mouse clicks (keys go through the view root).
class ViewWidget final : public QWidget {
public:
    // Qt focus is refused because the ViewRoot tracks focus. The explicit hide keeps Qt from
    // showing the widget merely because its parent is shown.
    explicit ViewWidget(View* view) : m_view(view) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground, true);
        hide();
    }
    // Either side may be destroyed first. Clearing the view's pointer here stops ~View from
    // deleting the widget a second time.
    ~ViewWidget() override {
        if (m_view) m_view->m_widget = nullptr;
    }

    void paintEvent(QPaintEvent*) override {
        if (!m_view) return;
        QPainter painter(this);
        m_view->DrawInto(painter);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (m_view && m_view->IsEnabled() && (m_view->IsClickable() || m_view->IsFocusable())) {
            if (m_view->IsFocusable()) m_view->RequestFocus();
            m_view->SetPressed(true);
            event->accept();
            return;
        }
        // The base class ignores the press, so it travels on to the parent widget.
        QWidget::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_view && m_view->IsPressed()) {
            // Released before the click runs, so the listener sees the view unpressed. Letting go
            // outside the widget cancels the click.
            m_view->SetPressed(false);
            if (rect().contains(event->position().toPoint())) m_view->PerformClick();
            event->accept();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

    View* m_view;
};

namespace {
std::atomic<std::int32_t> g_nextViewId{1};
}

View::View(Context* context) : m_context(context), m_widget(new ViewWidget(this)) {}

View::~View() {
    if (m_root) m_root->OnViewDetached(this);
    if (m_widget) {
        // Cleared before the delete so that the widget's destructor does not reach back into this
        // view.
        static_cast<ViewWidget*>(m_widget)->m_view = nullptr;
        delete m_widget;
    }
}

std::int32_t View::GenerateViewId() {
    // Ids handed out here stay below the range of fixed resource ids (0x00FFFFFF).
    std::int32_t id = g_nextViewId.fetch_add(1);
    // The count restarts at 1 after 0x00FFFFFF, so an id can repeat once the range is used up.
    if (id > 0x00FFFFFF) {
        g_nextViewId = 1;
        id = g_nextViewId.fetch_add(1);
    }
    return id;
}

std::shared_ptr<View> View::FindViewById(std::int32_t id) {
    if (id != NoId && id == m_id) return shared_from_this();
    return nullptr;
}

View* View::GetRootView() {
    View* v = this;
    while (v->m_parent) v = v->m_parent;
    return v;
}

void View::SetVisibility(int visibility) {
    if (visibility != Visible && visibility != Invisible && visibility != Gone) visibility = Visible;
    if (visibility == m_visibility) return;
    const bool wasGone = m_visibility == Gone;
    m_visibility = visibility;
    // A widget without a parent is left alone, since showing it would open a separate window.
    if (m_widget && m_widget->parentWidget()) m_widget->setVisible(visibility == Visible);
    // HasFocus also covers descendants, so hiding a container takes the focus out of it.
    if (visibility != Visible && HasFocus()) ClearFocus();
    // Invisible keeps its space, so switching between Visible and Invisible needs a repaint but no
    // layout.
    if (wasGone || visibility == Gone) RequestLayout();
    OnVisibilityChanged();
    Invalidate();
}

// Leaves out whether the window itself is shown, which lets CanTakeFocus hold before the window
// appears.
bool View::IsShownIgnoringRoot() const {
    for (const View* v = this; v; v = v->m_parent) {
        if (v->m_visibility != Visible) return false;
    }
    return true;
}

bool View::IsShown() const { return m_root && m_root->IsShown() && IsShownIgnoringRoot(); }

void View::SetAlpha(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    Invalidate();
}

// Each view paints into its own widget, so the parents' alpha has to be multiplied in: 0.5 inside
// 0.5 paints at 0.25.
float View::EffectiveAlpha() const {
    float alpha = 1.0f;
    for (const View* v = this; v; v = v->m_parent) alpha *= v->m_alpha;
    return alpha;
}

ViewPropertyAnimator& View::Animate() {
    if (!m_animator) m_animator = std::make_unique<ViewPropertyAnimator>(*this);
    return *m_animator;
}

void View::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!enabled && IsFocused()) {
        // The focus leaves a disabled view, as a remote could not act on it.
        if (m_root) {
            // m_enabled is already false, so AddFocusables leaves this view out of the search.
            // Downwards is tried first, then upwards, and failing both the focus is cleared.
            View* next = FocusSearch(FocusDown);
            if (!next) next = FocusSearch(FocusUp);
            if (next && next != this) next->RequestFocus();
            else m_root->SetFocusedView(nullptr, FocusDown);
        }
    }
    RefreshDrawableState();
}

void View::SetSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    RefreshDrawableState();
}

void View::SetActivated(bool activated) {
    if (activated == m_activated) return;
    m_activated = activated;
    RefreshDrawableState();
}

void View::SetPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    RefreshDrawableState();
}

void View::SetBackground(std::shared_ptr<Drawable> background) {
    // The old drawable may live on elsewhere, and without this its changes would keep repainting
    // this view.
    if (m_background) m_background->SetCallback(nullptr);
    m_background = std::move(background);
    if (m_background) {
        // The view owns the drawable and the drawable stores the callback, so a strong pointer
        // would form a cycle and neither would be freed.
        std::weak_ptr<View> weak = weak_from_this();
        QWidget* widget = m_widget;
        m_background->SetCallback([widget, weak] {
            if (auto self = weak.lock()) self->Invalidate();
            else (void)widget;
        });
    }
    RefreshDrawableState();
    // The background's intrinsic size takes part in OnMeasure, so a new one can change the layout.
    RequestLayout();
}

void View::SetBackgroundColor(ColorInt color) {
    // An existing colour drawable is changed in place, which avoids a layout pass. If that
    // drawable is shared, its other users change colour as well.
    if (auto cd = std::dynamic_pointer_cast<ColorDrawable>(m_background)) {
        cd->SetColor(color);
        Invalidate();
        return;
    }
    SetBackground(std::make_shared<ColorDrawable>(color));
}

// The foreground plays no part in measuring, so a repaint is enough.
void View::SetForeground(std::shared_ptr<Drawable> foreground) {
    m_foreground = std::move(foreground);
    RefreshDrawableState();
}

void View::SetPadding(int left, int top, int right, int bottom) {
    m_padding = {left, top, right, bottom};
    RequestLayout();
}

void View::SetLayoutParams(std::shared_ptr<LayoutParams> params) {
    if (!params) return;
    // The parent generates the params that are stored, so the object kept may not be the one
    // passed in.
    if (m_parent) params = m_parent->GenerateLayoutParams(params);
    m_layoutParams = std::move(params);
    RequestLayout();
}

// For a size of 300 and a spec of 200, Exactly and AtMost give 200, while Unspecified gives 300.
int View::ResolveSize(int size, int measureSpec) {
    const int mode = MeasureSpec::GetMode(measureSpec);
    const int specSize = MeasureSpec::GetSize(measureSpec);
    if (mode == MeasureSpec::Exactly) return specSize;
    if (mode == MeasureSpec::AtMost) return std::min(size, specSize);
    return size;
}

// Differs from ResolveSize under AtMost by taking all the space on offer: size 50 with AtMost 200
// gives 200, not 50.
int View::DefaultSize(int size, int measureSpec) {
    const int mode = MeasureSpec::GetMode(measureSpec);
    return mode == MeasureSpec::Unspecified ? size : MeasureSpec::GetSize(measureSpec);
}

void View::Measure(int widthMeasureSpec, int heightMeasureSpec) { OnMeasure(widthMeasureSpec, heightMeasureSpec); }

void View::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    int minW = m_minWidth, minH = m_minHeight;
    if (m_background) {
        // The minimum and the background's size matter only under an Unspecified spec; otherwise
        // DefaultSize returns the spec's size.
        minW = std::max(minW, m_background->GetIntrinsicWidth());
        minH = std::max(minH, m_background->GetIntrinsicHeight());
    }
    SetMeasuredDimension(DefaultSize(minW, widthMeasureSpec), DefaultSize(minH, heightMeasureSpec));
}

// An OnMeasure override must end here, or the previous measured size stays in force. Negative
// sizes become 0.
void View::SetMeasuredDimension(int width, int height) {
    m_measuredWidth = std::max(0, width);
    m_measuredHeight = std::max(0, height);
}

void View::Layout(int left, int top, int right, int bottom) {
    const int oldW = GetWidth(), oldH = GetHeight();
    const bool changed = left != m_left || top != m_top || right != m_right || bottom != m_bottom;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    // The new edges are stored first, so OnSizeChanged can read the new size and receives the old
    // one as arguments.
    if (GetWidth() != oldW || GetHeight() != oldH) OnSizeChanged(GetWidth(), GetHeight(), oldW, oldH);
    UpdateWidgetGeometry();
    // Runs even when nothing changed, because children may have asked for layout while this view
    // kept its bounds.
    OnLayout(changed, left, top, right, bottom);
    m_layoutRequested = false;
}

void View::OnLayout(bool, int, int, int, int) {}
void View::OnSizeChanged(int, int, int, int) {}

void View::UpdateWidgetGeometry() {
    if (!m_widget) return;
    const int scrollX = m_parent ? m_parent->GetScrollX() : 0;
    const int scrollY = m_parent ? m_parent->GetScrollY() : 0;
    // With left 100, translation 10 and a parent scrolled by 30 the widget sits at 80. Translation
    // moves the widget without touching the layout edges, and a scroll of the parent shows only
    // once this runs again.
    m_widget->setGeometry(m_left + static_cast<int>(m_translationX) - scrollX,
                          m_top + static_cast<int>(m_translationY) - scrollY, GetWidth(), GetHeight());
}

// In a tree without a root only the flags are set; AttachTo asks again when the view joins one.
void View::RequestLayout() {
    m_layoutRequested = true;
    if (m_parent) {
        m_parent->RequestLayout();
    } else if (m_root) {
        m_root->ScheduleTraversal();
    }
    Invalidate();
}

void View::Invalidate() {
    if (m_widget) m_widget->update();
}

void View::SetTranslationX(float x) {
    m_translationX = x;
    UpdateWidgetGeometry();
}

void View::SetTranslationY(float y) {
    m_translationY = y;
    UpdateWidgetGeometry();
}

// Adds up offsets to the topmost parent, truncating each translation as UpdateWidgetGeometry does
// so that both agree. FocusFinder compares these rectangles, so translation and scrolling affect
// where focus goes.
Rect View::GetRectInWindow() const {
    int x = 0, y = 0;
    for (const View* v = this; v; v = v->m_parent) {
        x += v->m_left + static_cast<int>(v->m_translationX);
        y += v->m_top + static_cast<int>(v->m_translationY);
        if (v->m_parent) {
            x -= v->m_parent->GetScrollX();
            y -= v->m_parent->GetScrollY();
        }
    }
    return Rect{x, y, x + GetWidth(), y + GetHeight()};
}

std::array<int, 2> View::GetLocationOnScreen() const {
    const Rect r = GetRectInWindow();
    return {r.Left, r.Top};
}

void View::SetOnClickListener(OnClickListener listener) {
    m_onClick = std::move(listener);
    // Removing the listener later leaves the view clickable.
    if (m_onClick) m_clickable = true;
}

void View::SetOnLongClickListener(OnLongClickListener listener) {
    m_onLongClick = std::move(listener);
    if (m_onLongClick) m_longClickable = true;
}

bool View::PerformClick() {
    if (!m_onClick) return false;
    // The listener may drop the last owner of this view or replace itself, so both the view and a
    // copy of the function are held during the call.
    auto keepAlive = weak_from_this().lock();
    auto listener = m_onClick;
    listener(*this);
    return true;
}

bool View::PerformLongClick() {
    if (!m_onLongClick) return false;
    auto keepAlive = weak_from_this().lock();
    auto listener = m_onLongClick;
    // The result tells the key handling whether the press was used up, in which case no click
    // follows on release.
    return listener(*this);
}

void View::SetFocusable(bool focusable) {
    if (focusable == m_focusable) return;
    m_focusable = focusable;
    if (!focusable && IsFocused()) ClearFocus();
}

bool View::IsFocused() const { return m_root && m_root->FocusedView() == this; }

bool View::HasFocus() const {
    if (!m_root) return false;
    // Walks up from the focused view, so a container counts as having focus when a descendant
    // holds it.
    for (const View* v = m_root->FocusedView(); v; v = v->m_parent) {
        if (v == this) return true;
    }
    return false;
}

bool View::CanTakeFocus() const { return m_focusable && m_enabled && IsShownIgnoringRoot(); }

bool View::RequestFocus(int direction) {
    if (!m_focusable || !m_enabled) return false;
    if (!IsShownIgnoringRoot()) return false;
    if (!m_root) {
        // Taken once the view joins a shown tree.
        m_wantsFocus = true;
        return true;
    }
    m_root->SetFocusedView(this, direction);
    return true;
}

void View::ClearFocus() {
    // Also cancels a focus wish that RequestFocus stored before the view had a root.
    m_wantsFocus = false;
    if (!m_root) return;
    if (HasFocus()) m_root->SetFocusedView(nullptr, FocusDown);
}

View* View::FindFocus() {
    if (!m_root) return nullptr;
    View* focused = m_root->FocusedView();
    for (View* v = focused; v; v = v->m_parent) {
        if (v == this) return focused;
    }
    return nullptr;
}

// Slots run up, down, left, right. Other directions have no id, so FindNextFocus uses list order
// for them.
std::int32_t View::GetNextFocusId(int direction) const {
    switch (direction) {
        case FocusUp: return m_nextFocus[0];
        case FocusDown: return m_nextFocus[1];
        case FocusLeft: return m_nextFocus[2];
        case FocusRight: return m_nextFocus[3];
        default: return NoId;
    }
}

View* View::FocusSearch(int direction) { return m_parent ? m_parent->FocusSearch(this, direction) : nullptr; }

void View::AddFocusables(std::vector<View*>& views, int) {
    if (CanTakeFocus()) views.push_back(this);
}

bool View::DispatchKeyEvent(const KeyEvent& event) {
    auto keepAlive = weak_from_this().lock();
    // A disabled view skips its listener, and OnKeyDown declines the press as well.
    if (m_onKey && m_enabled) {
        auto listener = m_onKey;
        if (listener(*this, event.GetKeyCode(), event)) return true;
    }
    return event.GetAction() == KeyEvent::ActionDown ? OnKeyDown(event.GetKeyCode(), event)
                                                     : OnKeyUp(event.GetKeyCode(), event);
}

bool View::OnKeyDown(int keyCode, const KeyEvent& event) {
    if (!KeyEvent::IsConfirmKey(keyCode) || !m_enabled || !(m_clickable || m_longClickable)) return false;
    if (event.GetRepeatCount() == 0) {
        m_keyPressed = true;
        m_longPressFired = false;
        SetPressed(true);
        // Each press gets its own number so that an old timer can be told apart. If press 5 is
        // released (6) and a new press begins (7), timer 5 sees the mismatch and does nothing.
        const std::uint64_t generation = ++m_pressGeneration;
        if (m_longClickable) {
            std::weak_ptr<View> weak = weak_from_this();
            PostDelayed(
                [weak, generation] {
                    auto self = weak.lock();
                    if (!self || !self->m_keyPressed || self->m_longPressFired || self->m_pressGeneration != generation) return;
                    self->m_longPressFired = self->PerformLongClick();
                },
                std::chrono::milliseconds(500));
        }
    } else if (m_keyPressed && !m_longPressFired && m_longClickable) {
        // A key repeat can trigger the long click before the timer does. If the listener returns
        // false, the next repeat tries again.
        m_longPressFired = PerformLongClick();
    }
    return true;
}

bool View::OnKeyUp(int keyCode, const KeyEvent&) {
    if (!KeyEvent::IsConfirmKey(keyCode)) return false;
    // Without a press recorded here, for example after focus moved in mid-press, the release is
    // not consumed.
    if (!m_keyPressed) return false;
    // The press is closed before the click runs, since the listener may move the focus or change
    // this view. DispatchKeyEvent keeps the view alive for the write that follows.
    m_keyPressed = false;
    ++m_pressGeneration;
    SetPressed(false);
    if (!m_longPressFired && m_enabled) PerformClick();
    m_longPressFired = false;
    return true;
}

// The new generation disarms a waiting long-press timer, and the coming key release no longer
// clicks.
void View::CancelLongPress() {
    m_keyPressed = false;
    m_longPressFired = false;
    ++m_pressGeneration;
}

bool View::OnCommitText(const std::string&) { return false; }

bool View::Post(Runnable action) {
    if (!m_handler) m_handler = std::make_unique<Handler>();
    return m_handler->Post(std::move(action));
}

bool View::PostDelayed(Runnable action, std::chrono::milliseconds delay) {
    if (!m_handler) m_handler = std::make_unique<Handler>();
    return m_handler->PostDelayed(std::move(action), delay);
}

bool View::RemoveCallbacks(const Runnable& action) {
    if (m_handler) m_handler->RemoveCallbacks(action);
    return true;
}

// Before attachment, listeners gather in a floating observer, which AttachTo merges into the
// root's and discards. Fetch the observer again after attaching instead of keeping the reference.
ViewTreeObserver& View::GetViewTreeObserver() {
    if (m_root) return m_root->Observer();
    if (!m_floatingObserver) m_floatingObserver = std::make_shared<ViewTreeObserver>();
    return *m_floatingObserver;
}

void View::OnDraw(Canvas&) {}

void View::DrawInto(QPainter& painter) {
    const float alpha = EffectiveAlpha();
    if (alpha <= 0.0f) return;
    painter.setOpacity(alpha);
    const int w = GetWidth(), h = GetHeight();
    Canvas canvas(&painter, w, h);
    if (m_background) {
        m_background->SetBounds(0, 0, w, h);
        m_background->DrawFiltered(canvas);
    }
    // Painter changes made by OnDraw, such as a clip or transform, must not carry over to the
    // foreground and focus ring.
    painter.save();
    OnDraw(canvas);
    painter.restore();
    if (m_foreground) {
        m_foreground->SetBounds(0, 0, w, h);
        m_foreground->DrawFiltered(canvas);
    }
    if (m_focusHighlight && IsFocused()) {
        const int stroke = std::max(2, DpToPx(2));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(255, 255, 255), stroke));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the rectangle is inset by half the stroke: with a
        // stroke of 2 it starts at 1 and the ring stays inside the widget.
        painter.drawRoundedRect(QRectF(stroke / 2.0, stroke / 2.0, w - stroke, h - stroke), stroke * 2.0, stroke * 2.0);
    }
}

QWidget* View::Widget() const { return m_widget; }

bool View::NativeWindowsAvailable() {
    // Decided once, at the first call, which therefore has to come after the application object
    // exists.
    static const bool available = QGuiApplication::platformName() == QStringLiteral("xcb");
    return available;
}

void View::SetNativeLayer(bool nativeLayer) {
    // One way: a view that became a native layer stays one.
    if (!nativeLayer || m_nativeLayer) return;
    m_nativeLayer = true;
    if (m_widget && NativeWindowsAvailable()) {
        // Only this widget gets a window: its ancestors stay drawn into the top-level window.
        m_widget->setAttribute(Qt::WA_DontCreateNativeAncestors, true);
        // Comes second because this attribute may create the window at once, ancestors included
        // unless already ruled out.
        m_widget->setAttribute(Qt::WA_NativeWindow, true);
    }
}

void View::RaiseNativeLayers() {
    if (!NativeWindowsAvailable()) return;
    if (m_nativeLayer && m_widget && m_widget->parentWidget()) {
        m_widget->raise();
        // QWidget::raise leaves the window where it is when the widget is its parent's last child
        // already: the window itself goes to the top of its siblings.
        m_widget->winId();
        // windowHandle is null until a native window exists, which the winId call brings about.
        if (auto* handle = m_widget->windowHandle()) handle->raise();
    }
    if (auto* group = dynamic_cast<ViewGroup*>(this)) {
        const auto children = group->Children();
        // Raised in child order, so among siblings the last child's layer ends on top.
        for (const auto& child : children) child->RaiseNativeLayers();
    }
}

void View::AttachTo(ViewRoot* root) {
    if (m_root == root) return;
    m_root = root;
    if (m_floatingObserver) {
        // Merged before OnAttachedToWindow, so earlier listeners are already on the root's
        // observer when that runs.
        m_floatingObserver->MergeInto(root->Observer());
        m_floatingObserver->Kill();
        m_floatingObserver.reset();
    }
    OnAttachedToWindow();
    if (m_wantsFocus) {
        m_wantsFocus = false;
        // A wish that cannot be met now is dropped, not kept for later.
        if (CanTakeFocus()) root->SetFocusedView(this, FocusDown);
    }
    RequestLayout();
}

void View::DetachFromRoot() {
    if (!m_root) return;
    CancelLongPress();
    m_root->OnViewDetached(this);
    // m_root is still set here, so overrides can reach the root while cleaning up.
    OnDetachedFromWindow();
    m_root = nullptr;
}

void View::DispatchFocusChanged(bool gained, int direction) {
    auto keepAlive = weak_from_this().lock();
    // The key release will go to another view, and without this the timer could still fire a long
    // click here.
    if (!gained) CancelLongPress();
    OnFocusChanged(gained, direction);
    if (m_onFocusChange) {
        auto listener = m_onFocusChange;
        listener(*this, gained);
    }
}

void View::OnFocusChanged(bool, int) { RefreshDrawableState(); }

void View::RefreshDrawableState() {
    // An activated view is reported as selected too, so drawables that react to selection alone
    // also show it.
    DrawableState state{IsFocused(), m_pressed, m_enabled, m_selected || m_activated, m_activated};
    if (m_background) m_background->SetState(state);
    if (m_foreground) m_foreground->SetState(state);
    Invalidate();
}

}  // namespace Tavro::Platform

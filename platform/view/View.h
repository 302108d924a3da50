#pragma once

#include <any>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"
#include "platform/os/Runnable.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/LayoutParams.h"

class QWidget;
class QPainter;

namespace Tavro::Platform {

class Canvas;
class Context;
class Drawable;
class Handler;
class ViewGroup;
class ViewPropertyAnimator;
class ViewRoot;
class ViewTreeObserver;
class ViewWidget;

// A rectangle of the screen that draws itself and takes keys and focus. Views form a tree (parents
// own their children); each view is backed by a QWidget that paints it. The model (ids, visibility,
// alpha, focus, listeners, geometry) works on its own; the widget only renders it.
class View : public std::enable_shared_from_this<View> {
public:
    static constexpr int Visible = 0;
    static constexpr int Invisible = 4;
    static constexpr int Gone = 8;
    static constexpr int NoId = -1;

    static constexpr int FocusBackward = 1;
    static constexpr int FocusForward = 2;
    static constexpr int FocusLeft = 17;
    static constexpr int FocusUp = 33;
    static constexpr int FocusRight = 66;
    static constexpr int FocusDown = 130;

    using OnClickListener = std::function<void(View&)>;
    using OnLongClickListener = std::function<bool(View&)>;
    using OnKeyListener = std::function<bool(View&, int keyCode, const KeyEvent&)>;
    using OnFocusChangeListener = std::function<void(View&, bool hasFocus)>;

    explicit View(Context* context = nullptr);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Context* GetContext() const { return m_context; }

    // ---- identity and tree ----
    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    static std::int32_t GenerateViewId();
    // This view or a descendant with the id; none otherwise.
    virtual std::shared_ptr<View> FindViewById(std::int32_t id);
    template <class T>
    std::shared_ptr<T> FindViewById(std::int32_t id) {
        return std::dynamic_pointer_cast<T>(FindViewById(id));
    }
    ViewGroup* GetParent() const { return m_parent; }
    View* GetRootView();
    ViewRoot* GetViewRoot() const { return m_root; }
    bool IsAttachedToWindow() const { return m_root != nullptr; }
    void SetTag(std::any tag) { m_tag = std::move(tag); }
    const std::any& GetTag() const { return m_tag; }

    // ---- visibility, alpha, state ----
    int GetVisibility() const { return m_visibility; }
    void SetVisibility(int visibility);
    // Visible itself and every ancestor up to an attached root.
    bool IsShown() const;
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha);
    // Alpha multiplied down from the root.
    float EffectiveAlpha() const;
    ViewPropertyAnimator& Animate();

    bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);
    bool IsSelected() const { return m_selected; }
    virtual void SetSelected(bool selected);
    bool IsActivated() const { return m_activated; }
    void SetActivated(bool activated);
    bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed);
    const std::optional<std::string>& GetContentDescription() const { return m_contentDescription; }
    void SetContentDescription(std::optional<std::string> description) { m_contentDescription = std::move(description); }

    // ---- background and padding ----
    void SetBackground(std::shared_ptr<Drawable> background);
    const std::shared_ptr<Drawable>& GetBackground() const { return m_background; }
    void SetBackgroundColor(ColorInt color);
    void SetForeground(std::shared_ptr<Drawable> foreground);
    const std::shared_ptr<Drawable>& GetForeground() const { return m_foreground; }
    void SetPadding(int left, int top, int right, int bottom);
    int GetPaddingLeft() const { return m_padding[0]; }
    int GetPaddingTop() const { return m_padding[1]; }
    int GetPaddingRight() const { return m_padding[2]; }
    int GetPaddingBottom() const { return m_padding[3]; }
    void SetMinimumWidth(int width) { m_minWidth = width; RequestLayout(); }
    void SetMinimumHeight(int height) { m_minHeight = height; RequestLayout(); }
    int GetMinimumWidth() const { return m_minWidth; }
    int GetMinimumHeight() const { return m_minHeight; }
    // Draws a highlight frame while focused (on by default; views with their own focused look turn it off).
    void SetDefaultFocusHighlightEnabled(bool enabled) { m_focusHighlight = enabled; Invalidate(); }
    bool GetDefaultFocusHighlightEnabled() const { return m_focusHighlight; }

    // ---- layout ----
    void SetLayoutParams(std::shared_ptr<LayoutParams> params);
    LayoutParams* GetLayoutParams() const { return m_layoutParams.get(); }
    const std::shared_ptr<LayoutParams>& LayoutParamsPtr() const { return m_layoutParams; }
    void Measure(int widthMeasureSpec, int heightMeasureSpec);
    void Layout(int left, int top, int right, int bottom);
    int GetMeasuredWidth() const { return m_measuredWidth; }
    int GetMeasuredHeight() const { return m_measuredHeight; }
    void RequestLayout();
    bool IsLayoutRequested() const { return m_layoutRequested; }
    void Invalidate();
    static int ResolveSize(int size, int measureSpec);
    static int DefaultSize(int size, int measureSpec);

    // ---- geometry (pixels, relative to the parent) ----
    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetRight() const { return m_right; }
    int GetBottom() const { return m_bottom; }
    int GetWidth() const { return m_right - m_left; }
    int GetHeight() const { return m_bottom - m_top; }
    float GetTranslationX() const { return m_translationX; }
    float GetTranslationY() const { return m_translationY; }
    void SetTranslationX(float x);
    void SetTranslationY(float y);
    float GetX() const { return static_cast<float>(m_left) + m_translationX; }
    float GetY() const { return static_cast<float>(m_top) + m_translationY; }
    void SetX(float x) { SetTranslationX(x - static_cast<float>(m_left)); }
    void SetY(float y) { SetTranslationY(y - static_cast<float>(m_top)); }
    // Position in the window.
    std::array<int, 2> GetLocationOnScreen() const;
    std::array<int, 2> GetLocationInWindow() const { return GetLocationOnScreen(); }
    Rect GetRectInWindow() const;

    // ---- listeners and clicks ----
    void SetOnClickListener(OnClickListener listener);
    void SetOnLongClickListener(OnLongClickListener listener);
    void SetOnKeyListener(OnKeyListener listener) { m_onKey = std::move(listener); }
    void SetOnFocusChangeListener(OnFocusChangeListener listener) { m_onFocusChange = std::move(listener); }
    const OnFocusChangeListener& GetOnFocusChangeListener() const { return m_onFocusChange; }
    bool HasOnClickListeners() const { return static_cast<bool>(m_onClick); }
    void SetClickable(bool clickable) { m_clickable = clickable; }
    bool IsClickable() const { return m_clickable; }
    void SetLongClickable(bool longClickable) { m_longClickable = longClickable; }
    bool IsLongClickable() const { return m_longClickable; }
    // Runs the click listener; true when there was one.
    virtual bool PerformClick();
    bool CallOnClick() { return PerformClick(); }
    // Runs the long-click listener; true when it handled the long click.
    virtual bool PerformLongClick();

    // ---- focus ----
    void SetFocusable(bool focusable);
    bool IsFocusable() const { return m_focusable; }
    void SetFocusableInTouchMode(bool focusable) { m_focusableInTouchMode = focusable; if (focusable) SetFocusable(true); }
    bool IsFocusableInTouchMode() const { return m_focusableInTouchMode; }
    bool IsFocused() const;
    // This view or one of its descendants holds the focus.
    bool HasFocus() const;
    // Takes the focus (a group passes it to a focusable descendant); false when it cannot.
    virtual bool RequestFocus(int direction = FocusDown);
    void ClearFocus();
    // The focused view in this subtree.
    View* FindFocus();
    // Whether the view itself can hold the focus now (visible, enabled, focusable).
    bool CanTakeFocus() const;
    void SetNextFocusUpId(std::int32_t id) { m_nextFocus[0] = id; }
    void SetNextFocusDownId(std::int32_t id) { m_nextFocus[1] = id; }
    void SetNextFocusLeftId(std::int32_t id) { m_nextFocus[2] = id; }
    void SetNextFocusRightId(std::int32_t id) { m_nextFocus[3] = id; }
    std::int32_t GetNextFocusId(int direction) const;
    // The view that should take the focus next in the direction, asking the ancestors first.
    virtual View* FocusSearch(int direction);
    // Collects the views in this subtree that can take the focus.
    virtual void AddFocusables(std::vector<View*>& views, int direction);

    // ---- keys and text ----
    // The key listener first, then OnKeyDown/OnKeyUp; true when consumed.
    virtual bool DispatchKeyEvent(const KeyEvent& event);
    virtual bool OnKeyDown(int keyCode, const KeyEvent& event);
    virtual bool OnKeyUp(int keyCode, const KeyEvent& event);
    // Typed text arriving while the view has focus (text fields take it).
    virtual bool OnCommitText(const std::string& text);
    virtual bool IsTextEditor() const { return false; }

    // ---- posting ----
    bool Post(Runnable action);
    bool PostDelayed(Runnable action, std::chrono::milliseconds delay);
    bool RemoveCallbacks(const Runnable& action);

    ViewTreeObserver& GetViewTreeObserver();

    // ---- native layers ----
    // Whether the window system gives views native child windows (X11). Native video windows are
    // drawn over every non-native view, so what has to show over a video is a native layer.
    static bool NativeWindowsAvailable();
    // Makes the view a native child window of the top-level window, stacked above the native windows
    // made before it (the video's), so it shows over them. Only recorded where native windows are not
    // available. Once native, the view stays native.
    void SetNativeLayer(bool nativeLayer);
    bool IsNativeLayer() const { return m_nativeLayer; }
    // Puts the native layers of this subtree, in tree order, above the other native windows.
    void RaiseNativeLayers();

    // ---- drawing ----
    virtual void OnDraw(Canvas& canvas);
    // Paints the view (background, content, foreground, focus frame); called by its widget.
    void DrawInto(QPainter& painter);
    QWidget* Widget() const;

    // ---- called by the tree ----
    virtual void AttachTo(ViewRoot* root);
    virtual void DetachFromRoot();
    void SetParentInternal(ViewGroup* parent) { m_parent = parent; }
    void DispatchFocusChanged(bool gained, int direction);
    void RefreshDrawableState();

protected:
    virtual void OnMeasure(int widthMeasureSpec, int heightMeasureSpec);
    virtual void OnLayout(bool changed, int left, int top, int right, int bottom);
    virtual void OnSizeChanged(int width, int height, int oldWidth, int oldHeight);
    virtual void OnAttachedToWindow() {}
    virtual void OnDetachedFromWindow() {}
    virtual void OnFocusChanged(bool gained, int direction);
    virtual void OnVisibilityChanged() {}
    // Child views' widgets need re-placing after a scroll or translation.
    void SetMeasuredDimension(int width, int height);
    void UpdateWidgetGeometry();

private:
    friend class ViewGroup;
    friend class ViewWidget;
    void CancelLongPress();
    bool IsShownIgnoringRoot() const;

    Context* m_context = nullptr;
    std::int32_t m_id = NoId;
    ViewGroup* m_parent = nullptr;
    ViewRoot* m_root = nullptr;
    std::any m_tag;

    int m_visibility = Visible;
    float m_alpha = 1.0f;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_activated = false;
    bool m_pressed = false;
    std::optional<std::string> m_contentDescription;

    std::shared_ptr<Drawable> m_background;
    std::shared_ptr<Drawable> m_foreground;
    std::array<int, 4> m_padding{0, 0, 0, 0};
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_focusHighlight = true;
    bool m_nativeLayer = false;

    std::shared_ptr<LayoutParams> m_layoutParams;
    int m_measuredWidth = 0;
    int m_measuredHeight = 0;
    bool m_layoutRequested = true;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    float m_translationX = 0.0f, m_translationY = 0.0f;

    OnClickListener m_onClick;
    OnLongClickListener m_onLongClick;
    OnKeyListener m_onKey;
    OnFocusChangeListener m_onFocusChange;
    bool m_clickable = false;
    bool m_longClickable = false;
    bool m_focusable = false;
    bool m_focusableInTouchMode = false;
    bool m_wantsFocus = false;
    std::array<std::int32_t, 4> m_nextFocus{NoId, NoId, NoId, NoId};

    // Confirm-key press tracking: a held key gives one long click and no click.
    bool m_keyPressed = false;
    bool m_longPressFired = false;
    std::uint64_t m_pressGeneration = 0;

    std::unique_ptr<Handler> m_handler;
    std::unique_ptr<ViewPropertyAnimator> m_animator;
    std::shared_ptr<ViewTreeObserver> m_floatingObserver;
    QWidget* m_widget = nullptr;
};

}  // namespace Tavro::Platform

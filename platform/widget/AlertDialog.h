#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/view/KeyEvent.h"

namespace Tavro::Platform {

class Adapter;
class Button;
class Context;
class LinearLayout;
class ListView;
class TextView;
class View;
class ViewRoot;

class DialogInterface {
public:
    static constexpr int ButtonPositive = -1;
    static constexpr int ButtonNegative = -2;
    static constexpr int ButtonNeutral = -3;

    using OnClickListener = std::function<void(DialogInterface& dialog, int which)>;
    using OnDismissListener = std::function<void(DialogInterface& dialog)>;
    using OnCancelListener = std::function<void(DialogInterface& dialog)>;
    // The event may be absent.
    using OnKeyListener = std::function<bool(DialogInterface& dialog, int keyCode, const KeyEvent* event)>;

    virtual ~DialogInterface() = default;
    virtual void Dismiss() = 0;
    virtual void Cancel() = 0;
};

// A modal dialog drawn TV-style over its activity: an optional title, a message, a custom view or
// a list (plain or single choice), and up to three buttons. Clicking a button or a plain row runs
// its listener and then dismisses; a single-choice row checks itself and runs its listener only.
// The dismiss listener is posted, so it runs after the click handler has returned. Back cancels
// (when cancelable). Showing over a finished activity is a logged no-op.
class AlertDialog : public DialogInterface, public std::enable_shared_from_this<AlertDialog> {
public:
    class Builder {
    public:
        explicit Builder(Context& context, int themeResId = 0);
        Builder& SetTitle(std::optional<std::string> title);
        Builder& SetMessage(std::optional<std::string> message);
        Builder& SetView(std::shared_ptr<View> view);
        Builder& SetItems(std::vector<std::string> items, OnClickListener listener);
        // checkedItem −1 checks none.
        Builder& SetSingleChoiceItems(std::vector<std::string> items, int checkedItem, OnClickListener listener);
        Builder& SetAdapter(std::shared_ptr<Adapter> adapter, OnClickListener listener);
        Builder& SetPositiveButton(std::string text, OnClickListener listener = nullptr);
        Builder& SetNegativeButton(std::string text, OnClickListener listener = nullptr);
        Builder& SetNeutralButton(std::string text, OnClickListener listener = nullptr);
        Builder& SetOnDismissListener(OnDismissListener listener);
        Builder& SetOnCancelListener(OnCancelListener listener);
        Builder& SetOnKeyListener(OnKeyListener listener);
        Builder& SetCancelable(bool cancelable);
        std::shared_ptr<AlertDialog> Create();
        std::shared_ptr<AlertDialog> Show();

    private:
        std::shared_ptr<AlertDialog> m_dialog;
    };

    explicit AlertDialog(Context& context, int themeResId = 0);
    ~AlertDialog() override;

    void Show();
    void Dismiss() override;
    void Cancel() override;
    bool IsShowing() const { return m_showing; }

    void SetTitle(std::optional<std::string> title);
    void SetMessage(std::optional<std::string> message);
    void SetView(std::shared_ptr<View> view);
    void SetButton(int which, std::string text, OnClickListener listener);
    void SetOnDismissListener(OnDismissListener listener) { m_onDismiss = std::move(listener); }
    void SetOnCancelListener(OnCancelListener listener) { m_onCancel = std::move(listener); }
    void SetOnKeyListener(OnKeyListener listener) { m_onKey = std::move(listener); }
    void SetCancelable(bool cancelable) { m_cancelable = cancelable; }
    void SetCanceledOnTouchOutside(bool cancel) { m_cancelOnTouchOutside = cancel; }
    bool IsCancelable() const { return m_cancelable; }

    // The button view once shown (none when the dialog has no such button).
    std::shared_ptr<Button> GetButton(int which) const;
    std::shared_ptr<ListView> GetListView() const;
    Context* GetContext() const { return m_context; }

    // ---- the model, for tests and the kit ----
    const std::optional<std::string>& Title() const { return m_title; }
    const std::optional<std::string>& Message() const { return m_message; }
    const std::vector<std::string>& Items() const { return m_items; }
    bool IsSingleChoice() const { return m_singleChoice; }
    int CheckedItem() const { return m_checkedItem; }
    std::optional<std::string> ButtonText(int which) const;
    const std::shared_ptr<View>& CustomView() const { return m_customView; }
    // Presses a button or chooses a row as the viewer would; false when there is none.
    bool ClickButton(int which);
    bool ClickItem(int position);

    // Keys while the dialog shows: the key listener, the focused view, focus moves, Back.
    bool DispatchKeyEvent(const KeyEvent& event);
    ViewRoot* GetViewRoot() const { return m_root.get(); }

private:
    struct ButtonSlot {
        std::string text;
        OnClickListener listener;
        bool present = false;
    };
    ButtonSlot& Slot(int which);
    const ButtonSlot& Slot(int which) const;
    void BuildViews();
    void OnItemChosen(int position);

    Context* m_context;
    std::weak_ptr<Context> m_contextRef;
    bool m_hasContextRef = false;
    std::optional<std::string> m_title, m_message;
    std::shared_ptr<View> m_customView;
    std::vector<std::string> m_items;
    std::shared_ptr<Adapter> m_adapter;
    OnClickListener m_itemListener;
    bool m_singleChoice = false;
    int m_checkedItem = -1;
    ButtonSlot m_positive, m_negative, m_neutral;
    OnDismissListener m_onDismiss;
    OnCancelListener m_onCancel;
    OnKeyListener m_onKey;
    bool m_cancelable = true;
    bool m_cancelOnTouchOutside = true;
    bool m_showing = false;
    bool m_backDown = false;

    std::unique_ptr<ViewRoot> m_root;
    std::shared_ptr<View> m_overlay;
    std::shared_ptr<TextView> m_titleView, m_messageView;
    std::shared_ptr<ListView> m_list;
    std::shared_ptr<Button> m_positiveButton, m_negativeButton, m_neutralButton;
};

}  // namespace Tavro::Platform

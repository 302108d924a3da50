/*
 * Builds a modal panel from stored settings and runs it in a ViewRoot of its own. The Builder
 * fills the fields of one dialog; the first successful Show turns them into a view tree, which
 * later calls reuse. Keys come in through DispatchKeyEvent, while clicks reach ClickButton or
 * OnItemChosen, which run the caller's listener and then, except for single-choice rows, call
 * Dismiss. Dismiss drops the root but keeps the views. These paths call shared_from_this, so the
 * dialog must be owned by a shared_ptr.
 */
#include "platform/widget/AlertDialog.h"

#include <QWidget>

#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/app/Context.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/graphics/Typeface.h"
#include "platform/os/Looper.h"
#include "platform/view/Gravity.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/Adapter.h"
#include "platform/widget/Button.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/ListView.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

namespace {

Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("AlertDialog"); }

// A list row of a single-choice list: a radio mark before the text.
class ChoiceRow final : public TextView {
public:
    explicit ChoiceRow(Context* context, bool radio) : TextView(context), m_radio(radio) {
        SetTextSize(18);
        SetGravity(Gravity::Left | Gravity::CenterVertical);
        SetMinimumHeight(DpToPx(44));
        // The radio mark is centred at 24dp with a radius of 9dp, so it covers about 15dp to 33dp,
        // and the 48dp left padding keeps the text clear of it. Plain rows need only 16dp.
        SetPadding(DpToPx(radio ? 48 : 16), DpToPx(8), DpToPx(16), DpToPx(8));
    }

protected:
    void OnDraw(Canvas& canvas) override {
        TextView::OnDraw(canvas);
        if (!m_radio) return;
        Paint paint(Paint::AntiAliasFlag);
        paint.SetColor(0xFFECEFF1);
        paint.SetStyle(Paint::Style::Stroke);
        paint.SetStrokeWidth(static_cast<float>(std::max(2, DpToPx(2))));
        const float cx = static_cast<float>(DpToPx(24));
        const float cy = GetHeight() / 2.0f;
        const float r = static_cast<float>(DpToPx(9));
        canvas.DrawCircle(cx, cy, r, paint);
        // The dot follows the row's selected state, which this class reads but does not set. Its
        // radius is half the ring's, 4.5dp against 9dp, which leaves a gap between the two.
        if (IsSelected()) {
            paint.SetStyle(Paint::Style::Fill);
            canvas.DrawCircle(cx, cy, r / 2, paint);
        }
    }

private:
    bool m_radio;
};

// The items of a plain or single-choice list.
class ItemsAdapter final : public Adapter {
public:
    ItemsAdapter(Context* context, std::vector<std::string> items, bool radio)
        : m_context(context), m_items(std::move(items)), m_radio(radio) {}
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    std::any GetItem(int position) const override { return m_items.at(static_cast<std::size_t>(position)); }
    // Reuses convertView when it is a ChoiceRow; the cast gives null for a null or foreign view,
    // and a new row is made. The text is set either way, since a reused row still holds another
    // item's text. The radio flag needs no update because one adapter gives it the same value for
    // its whole life. A position out of range throws from at().
    std::shared_ptr<View> GetView(int position, std::shared_ptr<View> convertView, ViewGroup&) override {
        auto row = std::dynamic_pointer_cast<ChoiceRow>(convertView);
        if (!row) row = std::make_shared<ChoiceRow>(m_context, m_radio);
        row->SetText(m_items.at(static_cast<std::size_t>(position)));
        return row;
    }

private:
    // Not owned: the context must outlive the adapter, because GetView passes it to new rows.
    Context* m_context;
    std::vector<std::string> m_items;
    bool m_radio;
};

}  // namespace

// The setters write to this one dialog and Create returns the same object on each call, so a
// builder yields a single dialog, and setters called after Create still change it.
AlertDialog::Builder::Builder(Context& context, int themeResId)
    : m_dialog(std::make_shared<AlertDialog>(context, themeResId)) {}

AlertDialog::Builder& AlertDialog::Builder::SetTitle(std::optional<std::string> title) {
    m_dialog->m_title = std::move(title);
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetMessage(std::optional<std::string> message) {
    m_dialog->m_message = std::move(message);
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetView(std::shared_ptr<View> view) {
    m_dialog->m_customView = std::move(view);
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetItems(std::vector<std::string> items, OnClickListener listener) {
    m_dialog->m_items = std::move(items);
    m_dialog->m_itemListener = std::move(listener);
    m_dialog->m_singleChoice = false;
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetSingleChoiceItems(std::vector<std::string> items, int checkedItem,
                                                                 OnClickListener listener) {
    m_dialog->m_items = std::move(items);
    m_dialog->m_itemListener = std::move(listener);
    m_dialog->m_singleChoice = true;
    // The size is read from m_items because items has already been moved from. With 3 items, 2 is
    // kept, while 3 or -5 becomes -1, which leaves no row checked.
    m_dialog->m_checkedItem = checkedItem >= 0 && checkedItem < static_cast<int>(m_dialog->m_items.size()) ? checkedItem : -1;
    return *this;
}
// BuildViews prefers an adapter to stored items. Both share m_itemListener, so the last call to
// set it decides who hears a choice.
AlertDialog::Builder& AlertDialog::Builder::SetAdapter(std::shared_ptr<Adapter> adapter, OnClickListener listener) {
    m_dialog->m_adapter = std::move(adapter);
    m_dialog->m_itemListener = std::move(listener);
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetPositiveButton(std::string text, OnClickListener listener) {
    m_dialog->SetButton(ButtonPositive, std::move(text), std::move(listener));
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetNegativeButton(std::string text, OnClickListener listener) {
    m_dialog->SetButton(ButtonNegative, std::move(text), std::move(listener));
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetNeutralButton(std::string text, OnClickListener listener) {
    m_dialog->SetButton(ButtonNeutral, std::move(text), std::move(listener));
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetOnDismissListener(OnDismissListener listener) {
    m_dialog->m_onDismiss = std::move(listener);
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetOnCancelListener(OnCancelListener listener) {
    m_dialog->m_onCancel = std::move(listener);
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetOnKeyListener(OnKeyListener listener) {
    m_dialog->m_onKey = std::move(listener);
    return *this;
}
AlertDialog::Builder& AlertDialog::Builder::SetCancelable(bool cancelable) {
    m_dialog->m_cancelable = cancelable;
    return *this;
}
std::shared_ptr<AlertDialog> AlertDialog::Builder::Create() { return m_dialog; }
std::shared_ptr<AlertDialog> AlertDialog::Builder::Show() {
    m_dialog->Show();
    return m_dialog;
}

// Remembers whether the context was owned by a shared_ptr at all. Without that flag, Show could
// not tell a context that has been destroyed from one that never had a shared owner, as the weak
// reference is empty in both cases. m_hasContextRef reads m_contextRef and so must stay declared
// after it.
AlertDialog::AlertDialog(Context& context, int)
    : m_context(&context), m_contextRef(context.weak_from_this()), m_hasContextRef(!m_contextRef.expired()) {}

AlertDialog::~AlertDialog() = default;

AlertDialog::ButtonSlot& AlertDialog::Slot(int which) {
    switch (which) {
        case ButtonPositive: return m_positive;
        case ButtonNegative: return m_negative;
        // Any value other than the positive and negative constants lands in the neutral slot,
        // whereas GetButton returns null for unknown values.
        default: return m_neutral;
    }
}
const AlertDialog::ButtonSlot& AlertDialog::Slot(int which) const {
    return const_cast<AlertDialog*>(this)->Slot(which);
}

void AlertDialog::SetButton(int which, std::string text, OnClickListener listener) {
    auto& slot = Slot(which);
    slot.text = std::move(text);
    slot.listener = std::move(listener);
    slot.present = true;
}

// Tells a missing button (nullopt) from a button whose text is empty.
std::optional<std::string> AlertDialog::ButtonText(int which) const {
    const auto& slot = Slot(which);
    if (!slot.present) return std::nullopt;
    return slot.text;
}

// Before the views exist this only stores the value, and BuildViews picks it up; afterwards the
// live view is updated too. nullopt hides the view, while an empty string leaves it visible with
// no text. SetMessage works the same way.
void AlertDialog::SetTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    if (m_titleView) {
        m_titleView->SetText(m_title.value_or(std::string()));
        m_titleView->SetVisibility(m_title ? View::Visible : View::Gone);
    }
}

void AlertDialog::SetMessage(std::optional<std::string> message) {
    m_message = std::move(message);
    if (m_messageView) {
        m_messageView->SetText(m_message.value_or(std::string()));
        m_messageView->SetVisibility(m_message ? View::Visible : View::Gone);
    }
}

// Only stored here. BuildViews reads it once, so the view has to be set before the first Show to
// appear.
void AlertDialog::SetView(std::shared_ptr<View> view) { m_customView = std::move(view); }

std::shared_ptr<Button> AlertDialog::GetButton(int which) const {
    switch (which) {
        case ButtonPositive: return m_positiveButton;
        case ButtonNegative: return m_negativeButton;
        case ButtonNeutral: return m_neutralButton;
        default: return nullptr;
    }
}

std::shared_ptr<ListView> AlertDialog::GetListView() const { return m_list; }

// Lays out title, message, custom view, list and buttons from top to bottom. The title and message
// views are made even when unset and are merely hidden, so that SetTitle and SetMessage can reveal
// them later. The list and button row exist only if there is something to put in them, which is
// why GetListView and GetButton can return null.
void AlertDialog::BuildViews() {
    auto overlay = std::make_shared<FrameLayout>(m_context);
    // Alpha 0x99 is 153 of 255, a 60% black that dims what lies behind the panel.
    overlay->SetBackground(std::make_shared<ColorDrawable>(0x99000000));
    auto panel = std::make_shared<LinearLayout>(m_context, LinearLayout::Vertical);
    auto plate = std::make_shared<GradientDrawable>();
    plate->SetColor(0xFF263238);
    plate->SetCornerRadius(static_cast<float>(DpToPx(8)));
    panel->SetBackground(plate);
    panel->SetPadding(DpToPx(24), DpToPx(20), DpToPx(24), DpToPx(16));
    // Over a native video window only a native layer shows: the panel is one, so the video stays
    // visible around it.
    panel->SetNativeLayer(true);
    overlay->AddView(panel, std::make_shared<FrameLayoutParams>(DpToPx(520), LayoutParams::WrapContent, Gravity::Center));

    m_titleView = std::make_shared<TextView>(m_context);
    m_titleView->SetTextSize(22);
    m_titleView->SetTypeface(Typeface::DefaultBold());
    m_titleView->SetText(m_title.value_or(std::string()));
    m_titleView->SetVisibility(m_title ? View::Visible : View::Gone);
    auto titleParams = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
    titleParams->BottomMargin = DpToPx(12);
    panel->AddView(m_titleView, titleParams);

    m_messageView = std::make_shared<TextView>(m_context);
    m_messageView->SetTextSize(16);
    m_messageView->SetTextColor(0xFFCFD8DC);
    m_messageView->SetText(m_message.value_or(std::string()));
    m_messageView->SetVisibility(m_message ? View::Visible : View::Gone);
    auto messageParams = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
    messageParams->BottomMargin = DpToPx(12);
    panel->AddView(m_messageView, messageParams);

    if (m_customView) {
        // The caller's view may still sit in another parent, so it is taken out before being added
        // here. m_customView keeps it alive in between.
        if (m_customView->GetParent()) m_customView->GetParent()->RemoveView(m_customView.get());
        auto params = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
        params->BottomMargin = DpToPx(12);
        panel->AddView(m_customView, params);
    }

    if (!m_items.empty() || m_adapter) {
        m_list = std::make_shared<ListView>(m_context);
        if (m_singleChoice) m_list->SetChoiceMode(ListView::ChoiceModeSingle);
        m_list->SetAdapter(m_adapter ? m_adapter : std::make_shared<ItemsAdapter>(m_context, m_items, m_singleChoice));
        if (m_singleChoice && m_checkedItem >= 0) m_list->SetItemChecked(m_checkedItem, true);
        // The dialog owns the list and the list owns this callback, so a strong pointer here would
        // make a cycle and the dialog would never be freed. The button callbacks hold a weak
        // pointer for the same reason.
        std::weak_ptr<AlertDialog> weak = weak_from_this();
        m_list->SetOnItemClickListener([weak](ListView&, View&, int position, std::int64_t) {
            if (auto self = weak.lock()) self->OnItemChosen(position);
        });
        auto params = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
        params->BottomMargin = DpToPx(8);
        panel->AddView(m_list, params);
        // Long lists scroll inside the dialog instead of pushing it off the window.
        m_list->SetMinimumHeight(0);
    }

    if (m_positive.present || m_negative.present || m_neutral.present) {
        auto buttons = std::make_shared<LinearLayout>(m_context, LinearLayout::Horizontal);
        buttons->SetGravity(Gravity::Right | Gravity::CenterVertical);
        auto make = [&](int which) -> std::shared_ptr<Button> {
            const auto& slot = Slot(which);
            if (!slot.present) return nullptr;
            auto button = std::make_shared<Button>(m_context);
            button->SetText(slot.text);
            std::weak_ptr<AlertDialog> weak = weak_from_this();
            // Captures which by value because the callback outlives this call to BuildViews,
            // unlike the enclosing lambda, which may capture by reference.
            button->SetOnClickListener([weak, which](View&) {
                if (auto self = weak.lock()) self->ClickButton(which);
            });
            auto params = std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
            params->LeftMargin = DpToPx(8);
            buttons->AddView(button, params);
            return button;
        };
        // The order of these calls is the order in the row: neutral first, positive last.
        m_neutralButton = make(ButtonNeutral);
        m_negativeButton = make(ButtonNegative);
        m_positiveButton = make(ButtonPositive);
        panel->AddView(buttons, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    }
    m_overlay = overlay;
}

void AlertDialog::Show() {
    if (m_showing) return;
    // A context made as a shared object is checked through a weak reference (it may be gone).
    std::shared_ptr<Context> context = m_contextRef.lock();
    // Refuses in three cases: the shared context has been destroyed, it is alive but can't show
    // UI, or the context was never shared and the raw pointer says it can't show UI. The raw
    // pointer is dereferenced only in the last case, as it may dangle in the first.
    if ((m_hasContextRef && !context) || (context && !context->CanShowUi()) || (!m_hasContextRef && m_context && !m_context->CanShowUi())) {
        Log().Warning("A dialog was shown over a screen that is gone; it is not shown");
        return;
    }
    auto* platform = Platform::TryCurrent();
    if (!platform) {
        Log().Warning("A dialog was shown without a running platform; it is not shown");
        return;
    }
    // The tree survives Dismiss, so a dialog that is shown again gets a new ViewRoot around the
    // same views.
    if (!m_overlay) BuildViews();
    m_root = std::make_unique<ViewRoot>(platform->HostWidget());
    m_root->SetView(m_overlay);
    m_showing = true;
    platform->OnDialogShown(shared_from_this());
    m_root->EnsureLayout();
    m_root->EnsureFocus();
}

// Clears m_showing before anything else, so a nested or repeated call returns at once and the
// dismiss listener is posted once per showing.
void AlertDialog::Dismiss() {
    if (!m_showing) return;
    m_showing = false;
    // Keeps the dialog alive to the end of the method even if OnDialogDismissed drops the last
    // other reference.
    auto self = shared_from_this();
    if (m_root) {
        // Detaches the tree before the root is destroyed, since m_overlay is kept for the next
        // Show.
        m_root->SetView(nullptr);
        m_root.reset();
    }
    if (auto* platform = Platform::TryCurrent()) platform->OnDialogDismissed(this);
    if (m_onDismiss) {
        // Posted: whoever dismissed (a click handler) finishes first.
        Looper::Main()->Post([self] {
            // Checked again because the listener may have been replaced or cleared between posting
            // and running. The local copy lets it replace itself while it runs.
            if (self->m_onDismiss) {
                auto listener = self->m_onDismiss;
                listener(*self);
            }
        });
    }
}

// Posts the cancel listener before Dismiss posts the dismiss listener, so the cancel listener is
// queued first. Does nothing when the dialog isn't showing.
void AlertDialog::Cancel() {
    if (!m_showing) return;
    auto self = shared_from_this();
    if (m_onCancel) {
        Looper::Main()->Post([self] {
            auto listener = self->m_onCancel;
            if (listener) listener(*self);
        });
    }
    Dismiss();
}

// Returns false without running the listener if the button is absent or disabled, or the dialog
// isn't showing.
bool AlertDialog::ClickButton(int which) {
    const auto& slot = Slot(which);
    if (!slot.present || !m_showing) return false;
    auto self = shared_from_this();
    if (auto button = GetButton(which); button && !button->IsEnabled()) return false;
    // Copied because the listener may call SetButton on this dialog, which would destroy the
    // function object while it runs.
    auto listener = slot.listener;
    if (listener) listener(*this, which);
    // If the listener has already dismissed the dialog, m_showing is false and this does nothing.
    Dismiss();
    return true;
}

// Takes a position that doesn't count header rows. With one header, item 2 is clicked as list
// position 3, and OnItemChosen subtracts the header to report 2 again.
bool AlertDialog::ClickItem(int position) {
    if (!m_showing || !m_list) return false;
    return m_list->PerformItemClick(position + m_list->GetHeaderViewsCount());
}

void AlertDialog::OnItemChosen(int position) {
    auto self = shared_from_this();
    const int index = position - (m_list ? m_list->GetHeaderViewsCount() : 0);
    if (m_singleChoice) {
        // Stored before the listener runs, so CheckedItem() already gives the new row inside it.
        // The dialog then stays open.
        m_checkedItem = index;
        if (m_itemListener) {
            auto listener = m_itemListener;
            listener(*this, index);
        }
        return;
    }
    if (m_itemListener) {
        auto listener = m_itemListener;
        listener(*this, index);
    }
    Dismiss();
}

// Offers the key to the key listener, then to the views, then uses it for focus moves and Back.
// Each path returns true, so the caller sees every key as consumed.
bool AlertDialog::DispatchKeyEvent(const KeyEvent& event) {
    auto self = shared_from_this();
    if (m_onKey) {
        auto listener = m_onKey;
        if (listener(*this, event.GetKeyCode(), &event)) return true;
    }
    // The key listener may have dismissed the dialog, which destroys m_root.
    if (!m_showing || !m_root) return true;
    if (m_root->DispatchKeyToViews(event)) return true;
    const int code = event.GetKeyCode();
    if (event.GetAction() == KeyEvent::ActionDown) {
        // A zero direction means the key is not a direction key, and the check for Back follows.
        if (const int direction = DirectionForKey(code)) {
            m_root->MoveFocus(direction);
            return true;
        }
        if (code == KeyEvent::KeycodeBack) m_backDown = true;
        return true;
    }
    // Cancels on release, and only if the press was seen here too. A Back press handled elsewhere,
    // whose release arrives after the dialog opens, therefore doesn't close it.
    if (code == KeyEvent::KeycodeBack && m_backDown) {
        m_backDown = false;
        if (m_cancelable) Cancel();
    }
    // The dialog is modal: keys never reach the screen under it.
    return true;
}

}  // namespace Tavro::Platform

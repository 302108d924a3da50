/*
 * Builds the kit's dialogs on one pattern: check the arguments, fill a themed builder, attach a
 * fresh key guard, create and show, then style and focus the buttons where the dialog needs it.
 * Simple dialogs report straight from their click handlers. The two input dialogs instead record
 * the outcome in a shared state and report from the dismiss listener, so that cancelling and
 * confirming end in the same place. The PIN dialog can also start locked, with a countdown that
 * runs on delayed ticks until the deadline passes or the dialog closes.
 */
#include "app/uikit/Dialogs.h"

#include "app/uikit/ChoiceListAdapter.h"
#include "app/uikit/DialogKeyGuard.h"
#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "platform/app/Context.h"
#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/os/Handler.h"
#include "platform/view/Gravity.h"
#include "platform/widget/Button.h"
#include "platform/widget/EditText.h"
#include "platform/widget/ListView.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using namespace Platform;
using Tavro::Resources::UiTexts;

namespace {

using Builder = AlertDialog::Builder;

Builder NewBuilder(Context& context, const std::optional<std::string>& title) {
    Builder builder(context, Platform::Resources::ThemeMaterialDialogAlert);
    builder.SetTitle(title);
    return builder;
}

void CheckCreated(const Dialogs::DialogPtr& dialog) {
    if (!dialog) throw Core::InvalidOperationException("The dialog builder yielded no dialog.");
}

// Gives the dialog's buttons the kit's background; optionally makes them focusable.
void StyleButtons(const AlertDialog& dialog, bool focusable) {
    for (int which : {DialogInterface::ButtonNegative, DialogInterface::ButtonPositive, DialogInterface::ButtonNeutral}) {
        auto button = dialog.GetButton(which);
        // Not every dialog sets all three buttons, so absent ones are skipped.
        if (!button) continue;
        button->SetBackground(Platform::Resources::Instance().GetDrawable(UiKitResources::DialogButtonBackground()));
        if (focusable) button->SetFocusable(true);
    }
}

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two bits are
// 10. For the bytes C3 A9 only C3 counts, giving 1.
std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Dismisses the dialog, then runs the action: the order the confirm and choice callbacks rely on.
DialogInterface::OnClickListener DismissThen(std::function<void()> action) {
    return [action = std::move(action)](DialogInterface& dialog, int) {
        // With the dialog closed first, an action that opens another dialog does not stack it on
        // this one.
        dialog.Dismiss();
        action();
    };
}

// One running lock-out countdown; each tick holds it alive until it stops.
struct LockoutCountdown : std::enable_shared_from_this<LockoutCountdown> {
    // Weak, so that a pending tick does not keep a closed dialog alive.
    std::weak_ptr<AlertDialog> dialog;
    Dialogs::LockoutFormat format;
    Handler handler;
    std::optional<std::string> message;
    std::shared_ptr<EditText> field;
    std::shared_ptr<Button> confirmButton;
    // A fixed deadline on the steady clock instead of a count of ticks: late ticks do not lengthen
    // the lock-out, and changes to the wall clock do not affect it.
    std::chrono::steady_clock::time_point end;

    // Either shows the seconds left and schedules the next tick, or ends the countdown. The dialog
    // must already be showing at the first tick, otherwise the countdown stops at once and leaves
    // the controls disabled.
    void Tick() {
        auto shown = dialog.lock();
        if (!shown || !shown->IsShowing()) {
            handler.Release();
            return;
        }
        const auto remaining = end - Core::Clock::Current()->SteadyNow();
        if (remaining > std::chrono::steady_clock::duration::zero()) {
            const auto millis = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
            // Rounds up, so the text never shows 0 while the lock still holds: 4200 ms gives (4200
            // + 999) / 1000 = 5, and 1 ms gives 1.
            const std::int64_t seconds = std::max<std::int64_t>(1, (millis + 999) / 1000);
            shown->SetMessage(format(seconds));
            // The captured pointer is what keeps the countdown alive between ticks; once no
            // further tick is posted, it can be freed.
            handler.PostDelayed([self = shared_from_this()] { self->Tick(); }, std::chrono::milliseconds(1000));
            return;
        }
        // Puts the opening message back in place of the countdown text.
        shown->SetMessage(message);
        if (field) field->SetEnabled(true);
        if (confirmButton) confirmButton->SetEnabled(true);
        // Focus comes after enabling; ShowPinInput leaves it out when it starts locked, so it is
        // made up for here.
        if (field) field->RequestFocus();
        handler.Release();
    }
};

}  // namespace

Dialogs::DialogPtr Dialogs::ShowMessage(Context* context, std::optional<std::string> title, std::string message) {
    if (!context) throw Core::ArgumentNullException("context");
    auto builder = NewBuilder(*context, title);
    builder.SetMessage(std::move(message));
    builder.SetPositiveButton(UiTexts::Close());
    // The guard is a temporary, but the listener carries its own copy of the creation time.
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Show();
    CheckCreated(dialog);
    return dialog;
}

Dialogs::DialogPtr Dialogs::ShowConfirm(Context* context, std::optional<std::string> title, std::string message,
                                        std::string confirmText, std::function<void()> onConfirm, bool focusConfirm,
                                        std::optional<std::string> cancelText) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onConfirm) throw Core::ArgumentNullException("onConfirm");
    auto builder = NewBuilder(*context, title);
    builder.SetMessage(std::move(message));
    builder.SetNegativeButton(cancelText ? *cancelText : UiTexts::Cancel());
    builder.SetPositiveButton(std::move(confirmText), DismissThen(std::move(onConfirm)));
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    // Created and shown in two steps so that the result can be checked before Show is called on
    // it.
    auto dialog = builder.Create();
    CheckCreated(dialog);
    dialog->Show();
    StyleButtons(*dialog, true);
    // Focus goes to the cancel button unless the caller asks for the confirm button, so a stray OK
    // press does not confirm by default.
    if (auto focus = dialog->GetButton(focusConfirm ? DialogInterface::ButtonPositive : DialogInterface::ButtonNegative)) {
        focus->RequestFocus();
    }
    return dialog;
}

void Dialogs::ShowTwoActions(Context* context, std::optional<std::string> title, std::string message,
                             std::string primaryText, std::function<void()> primary,
                             std::optional<std::string> secondaryText, std::function<void()> secondary) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!primary) throw Core::ArgumentNullException("primary");
    auto builder = NewBuilder(*context, title);
    builder.SetMessage(std::move(message));
    builder.SetNegativeButton(UiTexts::Close());
    builder.SetPositiveButton(std::move(primaryText), DismissThen(std::move(primary)));
    // The third button needs both a text and an action; if either is missing it is left out
    // without an error.
    if (secondaryText && secondary) builder.SetNeutralButton(*secondaryText, DismissThen(std::move(secondary)));
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Create();
    CheckCreated(dialog);
    dialog->Show();
    StyleButtons(*dialog, true);
    // The close button gets the focus, so neither action runs on an unconsidered OK press.
    if (auto close = dialog->GetButton(DialogInterface::ButtonNegative)) close->RequestFocus();
}

Dialogs::DialogPtr Dialogs::ShowChoiceList(Context* context, std::optional<std::string> title,
                                           std::vector<ChoiceItem> items, ChosenCallback onChosen) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onChosen) throw Core::ArgumentNullException("onChosen");
    auto builder = NewBuilder(*context, title);
    // The index passed on is the item's position in the given vector, as this list has no header
    // row to shift it.
    builder.SetAdapter(std::make_shared<ChoiceListAdapter>(context, std::move(items)),
                       [onChosen = std::move(onChosen)](DialogInterface& dialog, int index) {
                           dialog.Dismiss();
                           onChosen(index);
                       });
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Show();
    CheckCreated(dialog);
    return dialog;
}

void Dialogs::ShowMessageWithChoiceList(Context* context, std::optional<std::string> title, std::string message,
                                        std::vector<ChoiceItem> items, ChosenCallback onChosen) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onChosen) throw Core::ArgumentNullException("onChosen");
    // Without items there is nothing to choose, so a plain message dialog takes over and onChosen
    // is never called.
    if (items.empty()) {
        ShowMessage(context, std::move(title), std::move(message));
        return;
    }
    // Needed here because the header layout is inflated before the adapter, whose constructor also
    // registers the resources, exists.
    UiKitResources::EnsureRegistered();
    auto list = std::make_shared<ListView>(context);
    list->SetDividerEnabled(false);
    list->SetHeaderDividersEnabled(false);
    list->SetFooterDividersEnabled(false);
    auto header = LayoutInflater::Inflate(*context, UiKitResources::MessageHeaderLayout);
    if (auto text = header->FindViewById<TextView>(UiKitResources::MessageHeaderTextId())) text->SetText(message);
    list->AddHeaderView(header, {}, false);
    // Taken before the items are moved into the adapter, since the vector's size cannot be relied
    // on afterwards.
    const int count = static_cast<int>(items.size());
    list->SetAdapter(std::make_shared<ChoiceListAdapter>(context, std::move(items)));

    auto builder = NewBuilder(*context, title);
    builder.SetView(list);
    builder.SetNegativeButton(UiTexts::Close());
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Create();
    CheckCreated(dialog);
    // The list is the dialog's view, so a strong pointer in its click listener could keep the two
    // alive through each other.
    std::weak_ptr<AlertDialog> weak = dialog;
    list->SetOnItemClickListener([weak, count, onChosen = std::move(onChosen)](ListView& view, View&, int position, std::int64_t) {
        if (auto shown = weak.lock()) shown->Dismiss();
        // List positions include the header. With one header and three items, position 1 becomes
        // index 0 and position 3 becomes index 2, while position 0 becomes -1 and is not reported.
        const int index = position - view.GetHeaderViewsCount();
        if (index >= 0 && index < count) onChosen(index);
    });
    dialog->Show();
    StyleButtons(*dialog, false);
}

Dialogs::DialogPtr Dialogs::ShowTextList(Context* context, std::optional<std::string> title,
                                         std::vector<std::string> texts, ChosenCallback onChosen) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onChosen) throw Core::ArgumentNullException("onChosen");
    auto builder = NewBuilder(*context, title);
    // The handler only reports the index and makes no Dismiss call of its own, unlike the other
    // list dialogs here.
    builder.SetItems(std::move(texts), [onChosen = std::move(onChosen)](DialogInterface&, int index) { onChosen(index); });
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Show();
    CheckCreated(dialog);
    return dialog;
}

Dialogs::DialogPtr Dialogs::ShowSingleChoice(Context* context, std::optional<std::string> title,
                                             std::vector<std::string> texts, int checkedIndex, ChosenCallback onChosen) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onChosen) throw Core::ArgumentNullException("onChosen");
    auto builder = NewBuilder(*context, title);
    builder.SetSingleChoiceItems(std::move(texts), checkedIndex,
                                 [onChosen = std::move(onChosen)](DialogInterface& dialog, int index) {
                                     // The callback runs while the dialog is still showing, the
                                     // reverse of the order in ShowChoiceList.
                                     onChosen(index);
                                     dialog.Dismiss();
                                 });
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Show();
    CheckCreated(dialog);
    return dialog;
}

Dialogs::DialogPtr Dialogs::ShowPasswordInput(Context* context, std::optional<std::string> title, std::string message,
                                              std::optional<std::string> hint, std::string confirmText, bool masked,
                                              EnteredCallback onEntered) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onEntered) throw Core::ArgumentNullException("onEntered");
    // Shared by the button handler and the dismiss listener, which outlive this call. The result
    // stays empty unless the confirm button fills it.
    struct State {
        std::shared_ptr<EditText> field;
        std::optional<std::string> result;
    };
    auto state = std::make_shared<State>();
    state->field = std::make_shared<EditText>(context);
    state->field->SetHint(std::move(hint));
    state->field->SetInputType(masked ? TextInputPassword : TextInputPlain);
    state->field->SetSingleLine(true);

    auto builder = NewBuilder(*context, title);
    builder.SetMessage(std::move(message));
    builder.SetView(state->field);
    builder.SetNegativeButton(UiTexts::Cancel());
    builder.SetPositiveButton(std::move(confirmText), [state](DialogInterface& dialog, int) {
        // Only stores the text; the dismissal that follows does the reporting. The text is not
        // checked, so judging an empty entry is up to the caller.
        state->result = state->field->GetText();
        dialog.Dismiss();
    });
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Create();
    CheckCreated(dialog);
    dialog->SetOnDismissListener(DialogDismissListener([state, onEntered = std::move(onEntered)] {
        // The field is emptied before the callback runs, so the entered text no longer sits in the
        // control; the callback gets the stored copy.
        state->field->Clear();
        onEntered(state->result);
    }));
    // Back still cancels (reporting none); only a touch outside the dialog does not close it.
    dialog->SetCanceledOnTouchOutside(false);
    dialog->Show();
    StyleButtons(*dialog, false);
    state->field->RequestFocus();
    return dialog;
}

// The dialog ends in one of three outcomes: entered, by the confirm button or by typing the last
// character; alternative, by the optional third button; or cancelled, which is every other way of
// closing it. A caller that passes a positive lock-out and a format gets the field and confirm
// button disabled until the time is up, while the other buttons stay usable.
Dialogs::DialogPtr Dialogs::ShowPinInput(Context* context, std::optional<std::string> title, std::string message,
                                         PinResultCallback onResult, std::optional<std::string> alternativeText,
                                         std::optional<std::chrono::milliseconds> remainingLockout,
                                         LockoutFormat format) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onResult) throw Core::ArgumentNullException("onResult");
    struct State {
        std::shared_ptr<EditText> field;
        // Starts as Cancelled, so closing the dialog without a choice needs no handler of its own.
        PinInputOutcome outcome = PinInputOutcome::Cancelled;
        std::optional<std::string> pin;
    };
    auto state = std::make_shared<State>();
    auto& field = state->field;
    field = std::make_shared<EditText>(context);
    field->SetInputType(PinInputType);
    field->SetGravity(Gravity::Center);
    field->SetHint(UiTexts::PinHint());
    field->SetMaxLength(PinLength);
    field->SetTextSize(TypedValue::ComplexUnitSp, 28);
    field->SetLetterSpacing(0.5f);
    field->SetSingleLine(true);

    // Copied before the message is moved into the builder, because the countdown has to restore it
    // later.
    const std::optional<std::string> openingMessage = message;
    auto builder = NewBuilder(*context, title);
    builder.SetMessage(std::move(message));
    builder.SetView(field);
    builder.SetNegativeButton(UiTexts::Cancel());
    builder.SetPositiveButton(UiTexts::PinConfirm(), [state](DialogInterface& dialog, int) {
        state->outcome = PinInputOutcome::Entered;
        // Takes the text at any length, so a PIN that is too short is also reported as Entered and
        // has to be rejected by the caller.
        state->pin = state->field->GetText();
        dialog.Dismiss();
    });
    if (alternativeText) {
        builder.SetNeutralButton(*alternativeText, [state](DialogInterface& dialog, int) {
            state->outcome = PinInputOutcome::Alternative;
            dialog.Dismiss();
        });
    }
    builder.SetOnKeyListener(DialogKeyGuard().AsListener());
    auto dialog = builder.Create();
    CheckCreated(dialog);
    std::weak_ptr<AlertDialog> weak = dialog;
    // Added after Create because it needs the dialog in order to close it, and held weakly because
    // the dialog holds the field.
    field->AddTextChangedListener([state, weak](const std::string& text) {
        // Completes the entry as soon as the last character is typed, without the confirm button.
        // The outcome check lets only the first decision count, so later text changes cannot
        // overwrite it.
        if (state->outcome != PinInputOutcome::Cancelled || CodePoints(text) != PinLength) return;
        state->outcome = PinInputOutcome::Entered;
        state->pin = text;
        if (auto shown = weak.lock()) shown->Dismiss();
    });
    dialog->SetOnDismissListener(DialogDismissListener([state, onResult = std::move(onResult)] {
        state->field->Clear();
        // A PIN is passed on only with Entered; the other outcomes always come with none.
        onResult(state->outcome, state->outcome == PinInputOutcome::Entered ? state->pin : std::nullopt);
    }));
    // Back still cancels (reporting Cancelled); only a touch outside the dialog does not close it.
    dialog->SetCanceledOnTouchOutside(false);
    dialog->Show();
    StyleButtons(*dialog, false);
    // A missing, zero or negative lock-out, or an empty format function, means no lock, and the
    // field takes the focus at once.
    if (remainingLockout && *remainingLockout > std::chrono::milliseconds::zero() && format) {
        // Must follow Show, as the first tick gives up on a dialog that is not showing.
        StartLockoutCountdown(dialog, field, dialog->GetButton(DialogInterface::ButtonPositive), *remainingLockout,
                              openingMessage, std::move(format));
    } else {
        field->RequestFocus();
    }
    return dialog;
}

// Field and button are optional and simply skipped when null, whereas the dialog and the format
// are required.
void Dialogs::StartLockoutCountdown(const DialogPtr& dialog, std::shared_ptr<EditText> field,
                                    std::shared_ptr<Button> confirmButton, std::chrono::milliseconds remaining,
                                    std::optional<std::string> openingMessage, LockoutFormat format) {
    if (!dialog) throw Core::ArgumentNullException("dialog");
    if (!format) throw Core::ArgumentNullException("format");
    // Disabled before the first tick, which enables them again straight away if no time remains.
    if (field) field->SetEnabled(false);
    if (confirmButton) confirmButton->SetEnabled(false);
    auto countdown = std::make_shared<LockoutCountdown>();
    countdown->dialog = dialog;
    countdown->format = std::move(format);
    countdown->message = std::move(openingMessage);
    countdown->field = std::move(field);
    countdown->confirmButton = std::move(confirmButton);
    countdown->end = Core::Clock::Current()->SteadyNow() + remaining;
    // Called directly instead of posted, so the seconds appear at once and not after the first
    // delay. From here the posted ticks own the countdown.
    countdown->Tick();
}

}  // namespace Tavro::App

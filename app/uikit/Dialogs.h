#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/uikit/ChoiceItem.h"
#include "platform/widget/AlertDialog.h"

namespace Tavro::Platform {
class Button;
class Context;
class EditText;
}  // namespace Tavro::Platform

namespace Tavro::App {

// How a PIN dialog ended.
enum class PinInputOutcome {
    // Closed by the cancel button, Back or in any other way.
    Cancelled = 0,
    // Confirmed, or the fourth digit was typed.
    Entered = 1,
    // The optional third button was pressed.
    Alternative = 2,
};

// A dialog dismiss listener that runs one action, however the dialog closes.
class DialogDismissListener {
public:
    explicit DialogDismissListener(std::function<void()> action) : m_action(std::move(action)) {}
    void operator()(Platform::DialogInterface&) const {
        if (m_action) m_action();
    }

private:
    std::function<void()> m_action;
};

// The application's alert dialogs: one theme (Platform::Resources::ThemeMaterialDialogAlert), one
// button look, one key guard (DialogKeyGuard) each, and the viewer's answer through the callback.
// Main thread only; every operation returns at once with the dialog already showing (over a screen
// that is gone, the platform shows nothing). A missing context or callback is an
// ArgumentNullException naming it. Button texts not passed in come from UiTexts (cancel, close, PIN
// confirm, PIN hint).
class Dialogs {
public:
    using DialogPtr = std::shared_ptr<Platform::AlertDialog>;
    using ChosenCallback = std::function<void(int index)>;
    using EnteredCallback = std::function<void(std::optional<std::string> text)>;
    using PinResultCallback = std::function<void(PinInputOutcome outcome, std::optional<std::string> pin)>;
    // Whole seconds left → the message shown during a lock-out.
    using LockoutFormat = std::function<std::string(std::int64_t seconds)>;

    static constexpr int TextInputPlain = 0x01;
    static constexpr int TextInputPassword = 0x81;
    static constexpr int PinInputType = 0x12;
    static constexpr int PinLength = 4;

    // The message and one close button.
    static DialogPtr ShowMessage(Platform::Context* context, std::optional<std::string> title, std::string message);
    // Cancel (the given text, else the localized one) only closes; confirm closes, then calls
    // onConfirm. The confirm button takes the focus when focusConfirm is set, else cancel does.
    static DialogPtr ShowConfirm(Platform::Context* context, std::optional<std::string> title, std::string message,
                                 std::string confirmText, std::function<void()> onConfirm, bool focusConfirm = true,
                                 std::optional<std::string> cancelText = std::nullopt);
    // Close (focused) only closes; the primary button closes, then calls primary; a third button
    // only when both the secondary text and callback are given.
    static void ShowTwoActions(Platform::Context* context, std::optional<std::string> title, std::string message,
                               std::string primaryText, std::function<void()> primary,
                               std::optional<std::string> secondaryText = std::nullopt,
                               std::function<void()> secondary = nullptr);
    // Icon rows; a click closes the dialog, then calls onChosen with the row's position.
    static DialogPtr ShowChoiceList(Platform::Context* context, std::optional<std::string> title,
                                    std::vector<ChoiceItem> items, ChosenCallback onChosen);
    // The message as a header row above icon rows, and a close button. A click closes the dialog and
    // calls onChosen only for an item row. Without items: ShowMessage.
    static void ShowMessageWithChoiceList(Platform::Context* context, std::optional<std::string> title,
                                          std::string message, std::vector<ChoiceItem> items, ChosenCallback onChosen);
    // Plain text rows; a click calls onChosen, then the dialog closes.
    static DialogPtr ShowTextList(Platform::Context* context, std::optional<std::string> title,
                                  std::vector<std::string> texts, ChosenCallback onChosen);
    // Radio rows with checkedIndex checked (−1 none); a click calls onChosen first, then closes.
    static DialogPtr ShowSingleChoice(Platform::Context* context, std::optional<std::string> title,
                                      std::vector<std::string> texts, int checkedIndex, ChosenCallback onChosen);
    // One text field (masked or plain), cancel and confirm. onEntered runs once the dialog has
    // closed and its field was cleared: the text after confirm (empty when nothing was typed), none
    // otherwise (cancel, Back).
    static DialogPtr ShowPasswordInput(Platform::Context* context, std::optional<std::string> title,
                                       std::string message, std::optional<std::string> hint, std::string confirmText,
                                       bool masked, EnteredCallback onEntered);
    // A four-digit PIN field, cancel, confirm and (with alternativeText) a third button. Typing the
    // fourth digit confirms. onResult runs once the dialog has closed and its field was cleared:
    // (Entered, the digits typed), (Alternative, none) or (Cancelled, none). With a lock-out above
    // zero and a format, the countdown runs first (StartLockoutCountdown).
    static DialogPtr ShowPinInput(Platform::Context* context, std::optional<std::string> title, std::string message,
                                  PinResultCallback onResult, std::optional<std::string> alternativeText = std::nullopt,
                                  std::optional<std::chrono::milliseconds> remainingLockout = std::nullopt,
                                  LockoutFormat format = nullptr);
    // Disables the field and the confirm button (when given) and shows format(whole seconds left,
    // rounded up, at least 1) as the message, once a second on a main-looper handler. When the time
    // is over the opening message returns, both are enabled and the field takes the focus; when the
    // dialog stops showing first, the ticks stop. The end is measured on the monotonic clock.
    static void StartLockoutCountdown(const DialogPtr& dialog, std::shared_ptr<Platform::EditText> field,
                                      std::shared_ptr<Platform::Button> confirmButton,
                                      std::chrono::milliseconds remaining, std::optional<std::string> openingMessage,
                                      LockoutFormat format);
};

}  // namespace Tavro::App

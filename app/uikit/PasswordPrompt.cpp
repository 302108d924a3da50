/*
 * Shows a password dialog and exposes its outcome as a task. The dialog's callback and the
 * cancellation callback compete to complete one shared completion source, and the first to do so
 * decides the result. AskAsync sets both up before it returns; AwaitAnswer then waits for the
 * source and removes the registration.
 */
#include "app/uikit/PasswordPrompt.h"

#include <memory>

#include "app/uikit/Dialogs.h"
#include "core/Errors.h"
#include "platform/app/Activity.h"
#include "platform/os/Looper.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Tavro::Resources::UiTexts;

namespace {

// Taking both pointers by value keeps them alive in the coroutine frame while the dialog is open.
// The registration is disposed on the normal path and on cancellation or error alike, so it does
// not outlast the question.
Core::Task<std::optional<std::string>> AwaitAnswer(std::shared_ptr<Core::TaskCompletionSource<std::optional<std::string>>> source,
                                                  std::shared_ptr<Core::CancellationRegistration> registration) {
    try {
        auto answer = co_await source->GetTask();
        registration->Dispose();
        co_return answer;
    } catch (...) {
        registration->Dispose();
        throw;
    }
}

}  // namespace

Core::Task<std::optional<std::string>> PasswordPrompt::AskAsync(Platform::Activity* activity, bool retry,
                                                                Core::CancellationToken cancellationToken,
                                                                std::optional<std::string> confirmText,
                                                                std::optional<std::string> detail) {
    // AskAsync is not a coroutine, so the error has to be wrapped in a task by hand; a throw here
    // would surface at the call instead of at the await.
    if (!activity) return Core::Task<>::FromException<std::optional<std::string>>(
        std::make_exception_ptr(Core::ArgumentNullException("activity")));
    // Continuations of the source run asynchronously: whoever completes it (the dialog, the token)
    // never runs the awaiting code inline.
    auto source = std::make_shared<Core::TaskCompletionSource<std::optional<std::string>>>();
    std::string message = retry ? UiTexts::PasswordRetryExplanation() : UiTexts::PasswordExplanation();
    if (detail && !detail->empty()) message += "\n\n" + *detail;
    auto dialog = Dialogs::ShowPasswordInput(
        activity, UiTexts::PasswordTitle(), std::move(message), UiTexts::PasswordHint(),
        confirmText ? *confirmText : UiTexts::PasswordConfirm(), true,
        [source](std::optional<std::string> text) { source->TrySetResult(std::move(text)); });

    // Weak pointers, so that a long-lived token does not keep the screen or the dialog alive
    // through its callback.
    std::weak_ptr<Platform::Context> screen = activity->weak_from_this();
    std::weak_ptr<Platform::AlertDialog> shown = dialog;
    auto registration = std::make_shared<Core::CancellationRegistration>(cancellationToken.Register([source, screen, shown] {
        // The token may fire on any thread: the dialog is closed on the main thread.
        auto work = [source, shown] {
            // Cancelling comes before Dismiss, so an answer reported while the dialog closes would
            // be too late to replace the cancellation.
            source->TrySetCanceled();
            if (auto d = shown.lock(); d && d->IsShowing()) d->Dismiss();
        };
        auto owner = screen.lock();
        if (auto* asActivity = owner ? owner->AsActivity() : nullptr) {
            asActivity->RunOnUiThread(std::move(work));
        } else {
            // Even without the screen the source must still be completed, or the awaiting code
            // would never resume.
            Platform::RunOnMainThread(std::move(work));
        }
    }));
    return AwaitAnswer(std::move(source), std::move(registration));
}

}  // namespace Tavro::App

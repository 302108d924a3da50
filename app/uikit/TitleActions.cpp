/*
 * Removes a title's entry from the search log, tells the user the outcome in a toast, and then
 * runs the screen's refresh. RunAsync checks its input and fetches the services before any work
 * starts; the coroutine does the rest with its own copies. A failed removal ends the action before
 * the refresh.
 */
#include "app/uikit/TitleActions.h"

#include <memory>
#include <optional>

#include "app/host/MainApplication.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ITitleSearchLog.h"
#include "core/logging/Logger.h"
#include "platform/app/Context.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

namespace {

// Shows nothing once the context is gone, which can happen while the removal is awaited.
void ShowToast(const std::weak_ptr<Platform::Context>& context, std::string text) {
    if (auto owner = context.lock()) Platform::Toast::MakeText(owner.get(), std::move(text), Platform::Toast::LengthShort)->Show();
}

// The parameters are taken by value so that they live in the coroutine's frame; references could
// dangle after the first suspension.
Core::Task<> RunActionAsync(std::weak_ptr<Platform::Context> context, std::shared_ptr<Core::ITitleSearchLog> log,
                            Core::Logger logger, std::string titleKey, TitleActions::Refresh refresh) {
    // Optional, because an exception of unknown type leaves an empty message that must still count
    // as a failure.
    std::optional<std::string> failure;
    try {
        auto removal = log->RemoveEntryAsync(titleKey);
        co_await removal;
    } catch (const std::exception& error) {
        logger.Warning(error, "Could not remove the search log entry of {TitleKey}", titleKey);
        failure = error.what();
    } catch (...) {
        logger.Warning("Could not remove the search log entry of {TitleKey}", titleKey);
        failure = std::string();
    }
    if (failure) {
        ShowToast(context, TextFormat::Format(UiTexts::TitleActionFailed(), *failure));
        co_return;
    }
    ShowToast(context, UiTexts::TitleActionDone());
    if (!refresh) co_return;
    try {
        auto refreshing = refresh();
        // A refresh may hand back a task that is not valid; that one is not awaited.
        if (refreshing.IsValid()) co_await refreshing;
    } catch (const Core::OperationCanceledException&) {
        // This handler has to stand before the general one, which could otherwise log a
        // cancellation as a failure.
        throw;
    } catch (const std::exception& error) {
        logger.Warning(error, "Refreshing after the title action for {TitleKey} failed", titleKey);
    }
}

}  // namespace

Core::Task<> TitleActions::RunAsync(Platform::Context* context, std::string titleKey, Refresh refresh) {
    // The error travels in the returned task, so a caller meets it on awaiting and not at the
    // call.
    if (!context) return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::ArgumentNullException("context")));
    if (titleKey.empty()) return Core::Task<>::CompletedTask();
    auto services = MainApplication::Services();
    auto log = services ? services->GetService<Core::ITitleSearchLog>() : nullptr;
    if (!log) return Core::Task<>::CompletedTask();
    auto factory = services->GetService<Core::LoggerFactory>();
    // Without a logger factory the action still runs, on the null logger.
    auto logger = factory ? factory->CreateLogger("TitleActions") : Core::Logger::Null();
    return RunActionAsync(context->weak_from_this(), std::move(log), std::move(logger), std::move(titleKey),
                          std::move(refresh));
}

}  // namespace Tavro::App

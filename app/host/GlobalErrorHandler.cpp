/*
 * Records a failure nobody handled and offers it to the user on a later start. Install puts the
 * logger, the crash store and a final callback into shared state and then registers with the
 * platform. A failure that reaches HandleUnhandledException is logged and written to the crash
 * file, after which the log is closed and the callback runs, in that order. ShowPendingCrashReport
 * needs no Install: it opens the store itself, reads the record and removes it before asking the
 * user.
 */
#include "app/host/GlobalErrorHandler.h"

#include <atomic>
#include <mutex>

#include "app/host/HostNames.h"
#include "app/host/LoggingSetup.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "platform/app/Activity.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"
#include "core/Errors.h"
#include "core/diagnostics/CrashReport.h"
#include "platform/Platform.h"
#include "platform/app/Context.h"
#include "platform/os/Build.h"

namespace Tavro::App {

namespace {

struct HandlerState {
    std::mutex mutex;
    Core::Logger logger;
    bool hasLogger = false;
    std::shared_ptr<Core::CrashReportStore> store;
    GlobalErrorHandler::AfterCrash afterCrash;
};

// Allocated once and never deleted, so the mutex and logger still exist if a failure arrives while
// static objects are being destroyed.
HandlerState& State() {
    static auto* state = new HandlerState();
    return *state;
}

// 0 until the first failure claims the handling, then 1; only ResetForTesting sets it back.
std::atomic<int> g_handling{0};

const char* SourceText(Platform::FailureSource source) {
    switch (source) {
        case Platform::FailureSource::Callback: return "callback";
        case Platform::FailureSource::EventHandler: return "event handler";
        case Platform::FailureSource::Terminate: return "terminate";
        case Platform::FailureSource::UnobservedTask: break;
    }
    return "task";
}

}  // namespace

std::string GlobalErrorHandler::VersionText() {
    return std::to_string(Platform::Build::VersionMajor()) + "." + std::to_string(Platform::Build::VersionMinor()) +
           "." + std::to_string(Platform::Build::VersionPatch());
}

// Install and ShowPendingCrashReport both get their store here, which keeps the writing and the
// reading side on the same file name.
std::shared_ptr<Core::CrashReportStore> GlobalErrorHandler::CreateCrashStore(const Platform::Context* context) {
    if (!context) throw Core::ArgumentNullException("context");
    const auto files = context->GetFilesDir();
    if (!files) throw Core::InvalidOperationException("There is no private files folder for the crash report.");
    return std::make_shared<Core::CrashReportStore>(std::filesystem::absolute(*files) / HostNames::CrashFile);
}

void GlobalErrorHandler::Install(const Platform::Context& context, Core::Logger logger, AfterCrash afterCrash) {
    // A logger with an empty category is taken as missing.
    if (logger.Category().empty()) throw Core::ArgumentNullException("logger");
    // Created before the shared state is touched, so a failure here leaves an earlier installation
    // as it was.
    auto store = CreateCrashStore(&context);
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        state.logger = logger;
        state.hasLogger = true;
        state.store = std::move(store);
        state.afterCrash = std::move(afterCrash);
    }
    // Registered last, so the handler finds the state already filled. It captures nothing and
    // reads State() when it runs, so a later Install or reset takes effect for it too.
    Platform::Platform::Current().SetUncaughtExceptionHandler(
        [](std::exception_ptr error, Platform::FailureSource source) {
            // Task failures return from this branch without setting g_handling, so they do not use
            // up the one crash that can be recorded.
            if (source == Platform::FailureSource::UnobservedTask) {
                auto& state = State();
                std::lock_guard lock(state.mutex);
                if (!state.hasLogger) return;
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& failure) {
                    state.logger.Error(failure, "A task failed and nobody observed it");
                } catch (...) {
                    state.logger.Error("A task failed and nobody observed it");
                }
                return;
            }
            HandleUnhandledException(error, SourceText(source));
        });
}

void GlobalErrorHandler::HandleUnhandledException(std::exception_ptr error, const std::string& source) noexcept {
    // The exchange lets one caller through even when two threads fail together. A failure raised
    // by the steps below that comes back here returns at once instead of recursing.
    if (g_handling.exchange(1) == 1) return;
    auto& state = State();
    Core::Logger logger;
    bool hasLogger = false;
    std::shared_ptr<Core::CrashReportStore> store;
    AfterCrash afterCrash;
    {
        // The state is copied under the lock and used after its release. The task branch in
        // Install takes the same mutex, so holding it during logging or the callback could block a
        // thread on itself.
        std::lock_guard lock(state.mutex);
        logger = state.logger;
        hasLogger = state.hasLogger;
        store = state.store;
        afterCrash = state.afterCrash;
    }
    if (hasLogger) {
        try {
            // The inner try finds out what was thrown; the outer one swallows a failure of the
            // logger so that the crash record is still written.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                logger.Critical(failure, "An unhandled failure reached the {Source}", source);
            } catch (...) {
                logger.Critical("An unhandled failure reached the {Source}", source);
            }
        } catch (...) {
        }
    }
    try {
        if (store && error) {
            store->Write(Core::CrashReport::Create(error, VersionText(), std::chrono::system_clock::now()));
        }
    } catch (...) {
    }
    try {
        // Must follow the critical entry, which would otherwise miss the file, and precede the
        // callback, which may end the process.
        LoggingSetup::CloseAndFlush();
    } catch (...) {
    }
    if (afterCrash) {
        try {
            afterCrash();
        } catch (...) {
        }
    }
}

void GlobalErrorHandler::ShowPendingCrashReport(Platform::Activity* activity) {
    using Resources::UiTexts;
    if (!activity) throw Core::ArgumentNullException("activity");
    auto store = CreateCrashStore(activity);
    const auto report = store->ReadPending();
    if (!report) return;
    store->Clear();
    const std::string when = Platform::Culture::FormatDateTime(report->OccurredAt, 'g', Platform::Culture::Current());
    std::weak_ptr<Platform::Context> screen = activity->weak_from_this();
    Dialogs::ShowConfirm(
        activity, UiTexts::CrashReportTitle(), TextFormat::Format(UiTexts::CrashReportMessage(), when),
        UiTexts::CrashReportSend(),
        [screen, report = *report] {
            // The dialog may outlive the screen, so the callback holds only a weak reference and
            // does nothing once the screen is gone. The report is captured by value because the
            // local one ends with this function.
            auto target = screen.lock();
            if (!target) return;
            SettingsHostActivity::StartFeedback(target.get(), Core::CrashReport::FormatForReport(report));
        },
        true, UiTexts::Close());
}

// The platform keeps its registered handler; with no logger set, that handler ignores task
// failures.
void GlobalErrorHandler::ResetForTesting() {
    g_handling.store(0);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.logger = Core::Logger();
    state.hasLogger = false;
    state.store.reset();
    state.afterCrash = {};
}

}  // namespace Tavro::App

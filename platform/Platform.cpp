/*
 * Sets up, runs and tears down the single platform object of a process, on top of an existing Qt
 * application. The constructor installs the failure hooks, then the main looper, then a window or
 * a hidden host widget, and last the managers that need them; the destructor undoes this in a
 * deliberate order. In between, keys and text go to the newest dialog that belongs to the top
 * activity or to none, and otherwise to that activity. Failures from callbacks, unobserved tasks
 * and std::terminate meet in ReportFailure, whose state is process-wide and outlives the platform.
 */
#include "platform/Platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/async/UnobservedTaskExceptions.h"

#include "core/Errors.h"
#include "core/async/SynchronizationContext.h"
#include "core/logging/Logger.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Application.h"
#include "platform/app/BroadcastManager.h"
#include "platform/app/Window.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/media/AudioManager.h"
#include "platform/os/Looper.h"
#include "platform/view/Display.h"
#include "platform/view/View.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/Toast.h"
#include "platform/view/ScreenSaverInhibitor.h"
#include "platform/media/MediaSessionCompat.h"
#include "platform/app/Service.h"
#include "platform/service/DreamService.h"

namespace Tavro::Platform {

namespace {
// Set by the constructor and cleared as the destructor's last step. It is a plain pointer with no
// lock of its own.
Platform* g_current = nullptr;

// Process-wide failure routing. Never destroyed: std::terminate may run while statics go away.
struct FailureHook {
    // Guards handler and first. It is held only for short reads and writes, not while the handler
    // runs.
    std::mutex state;
    std::function<void(std::exception_ptr, FailureSource)> handler;
    // The first failure since the hooks were installed. Removing the hooks leaves it in place, so
    // it can still be read after the platform is gone.
    std::exception_ptr first;
    // Held while the handler runs, so calls from several threads come one after the other.
    std::mutex serial;
    // What was installed before, put back by RemoveFailureHooks.
    Core::UnobservedTaskExceptions::Handler previousUnobserved;
    std::terminate_handler previousTerminate = nullptr;
};

FailureHook& Hook() {
    static FailureHook* hook = new FailureHook;
    return *hook;
}

// Marks the thread that is inside the handler. That thread already holds the serial mutex, which
// is not recursive, so a nested report has to be recognised before it tries to lock again.
thread_local bool t_inFailureHandler = false;
std::atomic<bool> g_terminating{false};

const char* SourceName(FailureSource source) {
    switch (source) {
        case FailureSource::Callback: return "callback";
        case FailureSource::EventHandler: return "event handler";
        case FailureSource::UnobservedTask: return "unobserved task";
        case FailureSource::Terminate: return "terminate";
    }
    return "unknown";
}

// Rethrowing is how the type behind the exception_ptr is found. The outer try covers the logger
// itself: if creating it or writing to it throws, a fixed line goes to stderr, since nothing may
// leave a noexcept function.
void LogFailure(std::exception_ptr error, FailureSource source) noexcept {
    try {
        auto log = Core::LoggerFactory::Default()->CreateLogger("Platform");
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log.Error(e, "Unhandled failure in a {Source}", std::string(SourceName(source)));
        } catch (...) {
            log.Error("Unhandled failure of an unknown kind in a {Source}", std::string(SourceName(source)));
        }
    } catch (...) {
        std::fputs("Unhandled failure (and logging it failed)\n", stderr);
    }
}

[[noreturn]] void OnTerminate() {
    // The first thread to arrive gets false and goes on.
    if (g_terminating.exchange(true)) {
        // Another thread is reporting its failure and ends the process.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // Null when terminate was called with no exception in flight, for example by destroying a
    // joinable std::thread. ReportFailure ignores null, so a substitute is made.
    std::exception_ptr error = std::current_exception();
    if (!error) error = std::make_exception_ptr(std::runtime_error("The program was terminated without an exception"));
    if (!t_inFailureHandler) Platform::ReportFailure(error, FailureSource::Terminate);
    std::terminate_handler previous = Hook().previousTerminate;
    // The comparison keeps this function from calling itself. The abort covers a missing previous
    // handler or one that returns.
    if (previous && previous != &OnTerminate) previous();
    std::abort();
}

void InstallFailureHooks() {
    auto& hook = Hook();
    {
        std::lock_guard lock(hook.state);
        hook.handler = nullptr;
        hook.first = nullptr;
    }
    hook.previousUnobserved = Core::UnobservedTaskExceptions::SetHandler(
        [](std::exception_ptr error) { Platform::ReportFailure(error, FailureSource::UnobservedTask); });
    hook.previousTerminate = std::set_terminate(&OnTerminate);
}

// Puts the old routes back before clearing the handler. Clearing is not enough on its own, because
// ReportFailure calls a copy it took earlier; hence the wait on the serial mutex. Must not be
// called from inside the handler, whose thread already holds that mutex.
void RemoveFailureHooks() {
    auto& hook = Hook();
    Core::UnobservedTaskExceptions::SetHandler(std::move(hook.previousUnobserved));
    std::set_terminate(hook.previousTerminate);
    {
        std::lock_guard lock(hook.state);
        hook.handler = nullptr;
    }
    // A handler running on another thread finishes before its owner goes away.
    std::lock_guard wait(hook.serial);
}
}  // namespace

PlatformOptions PlatformOptions::FromArguments(int argc, char** argv) {
    PlatformOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--fullscreen") options.Fullscreen = true;
        if (arg.rfind("--size=", 0) == 0) {
            int w = 0, h = 0;
            // The 7 skips "--size=". "--size=1280x720" gives 1280 and 720; "--size=1280" matches
            // one number only and leaves the size as it was. A later valid size replaces an
            // earlier one.
            if (std::sscanf(arg.c_str() + 7, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
                options.Width = w;
                options.Height = h;
            }
        }
    }
    return options;
}

Platform::Platform(PlatformOptions options) : m_options(options) {
    // Both checks come before any global state changes, so a refused second platform leaves the
    // running one untouched.
    if (!QApplication::instance()) throw Core::InvalidOperationException("A Qt application must exist before the platform");
    if (g_current) throw Core::InvalidOperationException("Only one platform can run at a time");
    g_current = this;
    InstallFailureHooks();
    BitmapFactory::OpenCodecs();

    if (m_options.Fullscreen) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // 16:9 inside the screen.
            const QSize size = screen->size();
            // Replaces the requested size. A 1920x1200 screen gives min(1200, 1080) = 1080 and a
            // width of 1920. Integer division rounds down: 1366x768 gives a height of 768 and a
            // width of 1365.
            m_options.Height = std::min(size.height(), size.width() * 9 / 16);
            m_options.Width = m_options.Height * 16 / 9;
        }
    }
    // Uses the final size, so it has to follow the fullscreen adjustment.
    DisplayMetrics::SetCurrent(DisplayMetrics::ForWindow(m_options.Width, m_options.Height));

    m_looper = std::make_shared<Looper>();
    Looper::SetMain(m_looper);
    m_looper->SetUncaughtExceptionHandler([this](std::exception_ptr error) { ReportException(error); });
    Core::SynchronizationContext::SetCurrent(m_looper->SynchronizationContext());

    // One of the two hosts has to exist before the toasts are created, as they take HostWidget().
    if (m_options.CreateWindow) {
        m_window = std::make_unique<Window>(*this, m_options.Width, m_options.Height, m_options.Fullscreen);
    } else {
        m_headlessHost = std::make_unique<QWidget>();
        m_headlessHost->resize(m_options.Width, m_options.Height);
    }
    m_activities = std::make_unique<ActivityManager>(*this);
    m_toasts = std::make_unique<ToastManager>(HostWidget());
    m_broadcasts = std::make_unique<BroadcastManager>(*this);
    m_display = std::make_shared<Display>();
    m_audio = std::make_shared<AudioManager>();
    m_screenSaver = ScreenSaverInhibitor::CreateDesktop("Tavro");
    m_activities->SetOnStackEmpty([this] {
        if (m_options.QuitWhenStackEmpty) Quit();
    });
}

Platform::~Platform() {
    // FinishAll below empties the stack, which must not quit the application from inside the
    // destructor.
    m_activities->SetOnStackEmpty(nullptr);
    // Iterates over a copy, because OnDialogDismissed erases from m_showingDialogs and would
    // invalidate the iterators.
    auto dialogs = m_showingDialogs;
    for (auto& dialog : dialogs) dialog->Dismiss();
    m_dreams.reset();
    m_activities->FinishAll();
    // Work still queued runs while the toasts, broadcasts and activities exist.
    m_looper->RunPending();
    ServiceHost::Instance().StopAll();
    m_showingDialogs.clear();
    m_dialogLog.clear();
    m_toasts.reset();
    m_broadcasts.reset();
    m_activities.reset();
    if (m_application) m_application->OnTerminate();
    m_application.reset();
    m_window.reset();
    m_headlessHost.reset();
    m_screenSaver.reset();
    m_mediaSessions.reset();
    m_looper->Clear();
    Core::SynchronizationContext::SetCurrent(nullptr);
    Looper::SetMain(nullptr);
    // Comes this late so that failures during the teardown above still reach the handler.
    RemoveFailureHooks();
    // Image work the pool still has under way ends now; later work gets no images.
    BitmapFactory::CloseCodecs();
    g_current = nullptr;
}

Platform& Platform::Current() {
    if (!g_current) throw Core::InvalidOperationException("No platform is running");
    return *g_current;
}

// For callers that may run outside a platform's lifetime: null where Current() throws.
Platform* Platform::TryCurrent() { return g_current; }

ActivityRegistry& Platform::Registry() { return ActivityRegistry::Instance(); }

QWidget* Platform::HostWidget() const { return m_window ? m_window->Widget() : m_headlessHost.get(); }

void Platform::SetApplication(std::shared_ptr<Application> application) {
    if (!application) throw Core::ArgumentNullException("application");
    if (m_application) throw Core::InvalidOperationException("The application was already created");
    // Stored before OnCreate runs, so code called from there already finds the application. If
    // OnCreate throws, it stays set and a second call is refused.
    m_application = std::move(application);
    m_application->OnCreate();
}

bool Platform::DispatchKeyEvent(const KeyEvent& event) {
    // A key that closes the screensaver goes no further.
    if (auto dreams = m_dreams; dreams && dreams->OnKeyEvent(event)) return true;
    auto top = m_activities->Top();
    // The newest dialog of the top activity (or of no activity) takes the key.
    for (auto it = m_showingDialogs.rbegin(); it != m_showingDialogs.rend(); ++it) {
        // A shared copy, since the key may dismiss the dialog and erase its entry. The loop
        // returns straight after, so the iterator is not used again.
        auto dialog = *it;
        Context* owner = dialog->GetContext();
        // Dialogs of activities further down are skipped. The chosen dialog's answer is final:
        // when it returns false, the activity beneath does not get the key.
        if (!owner || !owner->AsActivity() || (top && owner == top.get())) return dialog->DispatchKeyEvent(event);
    }
    if (!top || top->IsFinishing()) return false;
    if (top->DispatchKeyEvent(event)) return true;
    return top->DefaultKeyHandling(event);
}

// Chooses between dialogs and activity as DispatchKeyEvent does. If the chosen dialog has no view
// root the result is false, and the activity is not tried.
bool Platform::CommitText(const std::string& text) {
    auto top = m_activities->Top();
    for (auto it = m_showingDialogs.rbegin(); it != m_showingDialogs.rend(); ++it) {
        Context* owner = (*it)->GetContext();
        if (!owner || !owner->AsActivity() || (top && owner == top.get())) {
            return (*it)->GetViewRoot() && (*it)->GetViewRoot()->CommitText(text);
        }
    }
    return top && top->GetViewRoot() && top->GetViewRoot()->CommitText(text);
}

// Follows the same choice as CommitText, so the view reported belongs to the dialog or activity
// that would receive text. The pointer is not owning, and null means no focus or no view root.
View* Platform::FocusedView() const {
    auto top = m_activities->Top();
    for (auto it = m_showingDialogs.rbegin(); it != m_showingDialogs.rend(); ++it) {
        Context* owner = (*it)->GetContext();
        if (!owner || !owner->AsActivity() || (top && owner == top.get())) {
            return (*it)->GetViewRoot() ? (*it)->GetViewRoot()->FocusedView() : nullptr;
        }
    }
    return top && top->GetViewRoot() ? top->GetViewRoot()->FocusedView() : nullptr;
}

void Platform::OnDialogShown(const std::shared_ptr<AlertDialog>& dialog) {
    // Appending keeps the list from oldest to newest. The key search walks it backwards and the
    // stacking walks it forwards.
    m_showingDialogs.push_back(dialog);
    // OnDialogDismissed leaves this entry alone, so a dismissed dialog stays alive through the
    // log.
    m_dialogLog.push_back(dialog);
    UpdateWindowStacking();
}

void Platform::OnDialogDismissed(const AlertDialog* dialog) {
    std::erase_if(m_showingDialogs, [dialog](const auto& d) { return d.get() == dialog; });
    UpdateWindowStacking();
}

std::vector<std::shared_ptr<AlertDialog>> Platform::ShowingDialogs() const { return m_showingDialogs; }

void Platform::UpdateWindowStacking() {
    // The managers are checked for null because dialogs can report in while they do not exist.
    auto top = m_activities ? m_activities->Top() : nullptr;
    if (top && top->GetDecorView() && top->GetDecorView()->Widget()) {
        top->GetDecorView()->Widget()->raise();
        // The screen's own layers over a native video window, then the dialogs and toasts above them.
        top->GetDecorView()->RaiseNativeLayers();
    }
    // Each raise puts a widget above its siblings, so going from oldest to newest leaves the
    // newest dialog on top. The toasts are raised last and end up above them all.
    for (auto& dialog : m_showingDialogs) {
        auto* root = dialog->GetViewRoot();
        if (!root || !root->GetView()) continue;
        Context* owner = dialog->GetContext();
        // With no top activity, a dialog owned by an activity compares unequal to null and is
        // hidden.
        const bool visible = !owner || !owner->AsActivity() || owner == top.get();
        root->SetShown(visible);
        if (visible && root->GetView()->Widget()) {
            root->GetView()->Widget()->raise();
            root->GetView()->RaiseNativeLayers();
        }
    }
    if (m_toasts) m_toasts->Raise();
}

void Platform::SetUncaughtExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    // An empty handler has to be passed on as empty. Wrapped in the lambda below it would look
    // set, and calling it would throw std::bad_function_call instead of logging.
    if (!handler) {
        SetUncaughtExceptionHandler(std::function<void(std::exception_ptr, FailureSource)>());
        return;
    }
    SetUncaughtExceptionHandler(
        [handler = std::move(handler)](std::exception_ptr error, FailureSource) { handler(error); });
}

void Platform::SetUncaughtExceptionHandler(std::function<void(std::exception_ptr, FailureSource)> handler) {
    auto& hook = Hook();
    std::lock_guard lock(hook.state);
    hook.handler = std::move(handler);
}

void Platform::ReportFailure(std::exception_ptr error, FailureSource source) noexcept {
    if (!error) return;
    if (t_inFailureHandler) {
        // The handler itself failed (or reported): logged, never handed back to it.
        LogFailure(error, source);
        return;
    }
    auto& hook = Hook();
    // Taken before the state mutex and held to the end, so that RemoveFailureHooks can wait for a
    // running handler.
    std::lock_guard serial(hook.serial);
    std::function<void(std::exception_ptr, FailureSource)> handler;
    {
        std::lock_guard lock(hook.state);
        // Recorded even when no handler is set. Failures raised inside the handler return earlier
        // and are not recorded.
        if (!hook.first) hook.first = error;
        // Copied so the call happens without the state mutex. The handler may therefore call
        // FirstFailure or SetUncaughtExceptionHandler without blocking itself; a new handler
        // applies from the next failure.
        handler = hook.handler;
    }
    t_inFailureHandler = true;
    try {
        if (handler) handler(error, source);
        else LogFailure(error, source);
    } catch (...) {
        // Catching everything also ensures the flag is reset below; left set, it would send this
        // thread's later failures to the log only.
        LogFailure(std::current_exception(), source);
    }
    t_inFailureHandler = false;
}

std::exception_ptr Platform::FirstFailure() {
    auto& hook = Hook();
    std::lock_guard lock(hook.state);
    return hook.first;
}

int Platform::Exec() {
    if (m_window) m_window->Show();
    // Blocks until the event loop ends and returns its exit code, which is 0 after Quit().
    return QApplication::exec();
}

void Platform::Quit() { QApplication::quit(); }

}  // namespace Tavro::Platform

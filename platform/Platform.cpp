#include "platform/Platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstring>

#include "core/Errors.h"
#include "core/async/SynchronizationContext.h"
#include "core/logging/Logger.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Application.h"
#include "platform/app/Window.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/os/Looper.h"
#include "platform/view/View.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/Toast.h"

namespace Tavro::Platform {

namespace {
Platform* g_current = nullptr;
}

PlatformOptions PlatformOptions::FromArguments(int argc, char** argv) {
    PlatformOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--fullscreen") options.Fullscreen = true;
        if (arg.rfind("--size=", 0) == 0) {
            int w = 0, h = 0;
            if (std::sscanf(arg.c_str() + 7, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
                options.Width = w;
                options.Height = h;
            }
        }
    }
    return options;
}

Platform::Platform(PlatformOptions options) : m_options(options) {
    if (!QApplication::instance()) throw Core::InvalidOperationException("A Qt application must exist before the platform");
    if (g_current) throw Core::InvalidOperationException("Only one platform can run at a time");
    g_current = this;

    if (m_options.Fullscreen) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // 16:9 inside the screen.
            const QSize size = screen->size();
            m_options.Height = std::min(size.height(), size.width() * 9 / 16);
            m_options.Width = m_options.Height * 16 / 9;
        }
    }
    DisplayMetrics::SetCurrent(DisplayMetrics::ForWindow(m_options.Width, m_options.Height));

    m_looper = std::make_shared<Looper>();
    Looper::SetMain(m_looper);
    m_looper->SetUncaughtExceptionHandler([this](std::exception_ptr error) { ReportException(error); });
    Core::SynchronizationContext::SetCurrent(m_looper->SynchronizationContext());

    if (m_options.CreateWindow) {
        m_window = std::make_unique<Window>(*this, m_options.Width, m_options.Height, m_options.Fullscreen);
    } else {
        m_headlessHost = std::make_unique<QWidget>();
        m_headlessHost->resize(m_options.Width, m_options.Height);
    }
    m_activities = std::make_unique<ActivityManager>(*this);
    m_toasts = std::make_unique<ToastManager>(HostWidget());
    m_activities->SetOnStackEmpty([this] {
        if (m_options.QuitWhenStackEmpty) Quit();
    });
}

Platform::~Platform() {
    m_activities->SetOnStackEmpty(nullptr);
    auto dialogs = m_showingDialogs;
    for (auto& dialog : dialogs) dialog->Dismiss();
    m_activities->FinishAll();
    m_looper->RunPending();
    m_showingDialogs.clear();
    m_dialogLog.clear();
    m_toasts.reset();
    m_activities.reset();
    if (m_application) m_application->OnTerminate();
    m_application.reset();
    m_window.reset();
    m_headlessHost.reset();
    m_looper->Clear();
    Core::SynchronizationContext::SetCurrent(nullptr);
    Looper::SetMain(nullptr);
    g_current = nullptr;
}

Platform& Platform::Current() {
    if (!g_current) throw Core::InvalidOperationException("No platform is running");
    return *g_current;
}

Platform* Platform::TryCurrent() { return g_current; }

ActivityRegistry& Platform::Registry() { return ActivityRegistry::Instance(); }

QWidget* Platform::HostWidget() const { return m_window ? m_window->Widget() : m_headlessHost.get(); }

void Platform::SetApplication(std::shared_ptr<Application> application) {
    if (!application) throw Core::ArgumentNullException("application");
    if (m_application) throw Core::InvalidOperationException("The application was already created");
    m_application = std::move(application);
    m_application->OnCreate();
}

bool Platform::DispatchKeyEvent(const KeyEvent& event) {
    auto top = m_activities->Top();
    // The newest dialog of the top activity (or of no activity) takes the key.
    for (auto it = m_showingDialogs.rbegin(); it != m_showingDialogs.rend(); ++it) {
        auto dialog = *it;
        Context* owner = dialog->GetContext();
        if (!owner || !owner->AsActivity() || (top && owner == top.get())) return dialog->DispatchKeyEvent(event);
    }
    if (!top || top->IsFinishing()) return false;
    if (top->DispatchKeyEvent(event)) return true;
    return top->DefaultKeyHandling(event);
}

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
    m_showingDialogs.push_back(dialog);
    m_dialogLog.push_back(dialog);
    UpdateWindowStacking();
}

void Platform::OnDialogDismissed(const AlertDialog* dialog) {
    std::erase_if(m_showingDialogs, [dialog](const auto& d) { return d.get() == dialog; });
    UpdateWindowStacking();
}

std::vector<std::shared_ptr<AlertDialog>> Platform::ShowingDialogs() const { return m_showingDialogs; }

void Platform::UpdateWindowStacking() {
    auto top = m_activities ? m_activities->Top() : nullptr;
    if (top && top->GetDecorView() && top->GetDecorView()->Widget()) top->GetDecorView()->Widget()->raise();
    for (auto& dialog : m_showingDialogs) {
        auto* root = dialog->GetViewRoot();
        if (!root || !root->GetView()) continue;
        Context* owner = dialog->GetContext();
        const bool visible = !owner || !owner->AsActivity() || owner == top.get();
        root->SetShown(visible);
        if (visible && root->GetView()->Widget()) root->GetView()->Widget()->raise();
    }
    if (m_toasts) m_toasts->Raise();
}

void Platform::SetUncaughtExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    m_onUncaught = std::move(handler);
}

void Platform::ReportException(std::exception_ptr error) {
    if (m_onUncaught) {
        m_onUncaught(error);
        return;
    }
    auto log = Core::LoggerFactory::Default()->CreateLogger("Platform");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log.Error(e, "A callback failed");
    } catch (...) {
        log.Error("A callback failed");
    }
}

int Platform::Exec() {
    if (m_window) m_window->Show();
    return QApplication::exec();
}

void Platform::Quit() { QApplication::quit(); }

}  // namespace Tavro::Platform

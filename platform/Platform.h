#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/view/KeyEvent.h"

class QWidget;

namespace Tavro::Platform {

class ActivityManager;
class ActivityRegistry;
class AlertDialog;
class Application;
class Looper;
class ToastManager;
class View;
class Window;

struct PlatformOptions {
    int Width = 1280;
    int Height = 720;
    bool Fullscreen = false;
    // Without a window, screens still run (their views are laid out at Width×Height).
    bool CreateWindow = true;
    // The program ends when the last activity finishes.
    bool QuitWhenStackEmpty = true;

    // Reads --fullscreen (and --size=WxH) from the command line.
    static PlatformOptions FromArguments(int argc, char** argv);
};

// The root of the platform in this process (one at a time): the main looper, the task stack,
// the window, dialogs and toasts, and the application object. A Qt application must exist first.
class Platform {
public:
    explicit Platform(PlatformOptions options = {});
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    static Platform& Current();
    static Platform* TryCurrent();

    const PlatformOptions& Options() const { return m_options; }
    const std::shared_ptr<Looper>& MainLooper() const { return m_looper; }
    ActivityRegistry& Registry();
    ActivityManager& Activities() { return *m_activities; }
    ToastManager& Toasts() { return *m_toasts; }
    // None when running without a window.
    Window* GetWindow() const { return m_window.get(); }
    // The widget the activities' views live in (the window's, or a hidden one without a window).
    QWidget* HostWidget() const;

    // Installs the application object and runs its OnCreate (before any screen).
    void SetApplication(std::shared_ptr<Application> application);
    Application* GetApplication() const { return m_application.get(); }
    std::shared_ptr<Application> ApplicationPtr() const { return m_application; }

    // A key from the remote: the top activity's shown dialog first, else the activity.
    bool DispatchKeyEvent(const KeyEvent& event);
    // Typed text for the focused text field.
    bool CommitText(const std::string& text);
    // The view that has the focus now (in the top dialog, else in the top activity).
    View* FocusedView() const;

    // Dialogs over activities, newest last.
    void OnDialogShown(const std::shared_ptr<AlertDialog>& dialog);
    void OnDialogDismissed(const AlertDialog* dialog);
    std::vector<std::shared_ptr<AlertDialog>> ShowingDialogs() const;
    // Every dialog shown since start, in order.
    const std::vector<std::shared_ptr<AlertDialog>>& DialogLog() const { return m_dialogLog; }
    // Puts the top activity, its dialogs and the toasts in stacking order.
    void UpdateWindowStacking();

    // Failures escaping callbacks of the loop and the life cycle (the default logs them).
    void SetUncaughtExceptionHandler(std::function<void(std::exception_ptr)> handler);
    void ReportException(std::exception_ptr error);

    // Runs Qt's event loop until Quit.
    int Exec();
    void Quit();

private:
    PlatformOptions m_options;
    std::shared_ptr<Looper> m_looper;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<ActivityManager> m_activities;
    std::unique_ptr<ToastManager> m_toasts;
    std::shared_ptr<Application> m_application;
    std::vector<std::shared_ptr<AlertDialog>> m_showingDialogs;
    std::vector<std::shared_ptr<AlertDialog>> m_dialogLog;
    std::function<void(std::exception_ptr)> m_onUncaught;
    std::unique_ptr<QWidget> m_headlessHost;
    friend class Activity;
};

}  // namespace Tavro::Platform

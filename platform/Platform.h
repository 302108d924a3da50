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
class AudioManager;
class BroadcastManager;
class Display;
class Looper;
class MediaSessionService;
class NotificationManager;
class DreamController;
class ScreenSaverInhibitor;
class ToastManager;
class View;
class Window;

// Where an unhandled failure came from.
enum class FailureSource {
    // A posted callback, a life-cycle step or a broadcast receiver.
    Callback,
    // An exception escaping a Qt event handler (caught by PlatformApplication::notify).
    EventHandler,
    // A faulted task nobody observed, or an exception escaping pool work.
    UnobservedTask,
    // std::terminate: the process ends after the handler returns.
    Terminate,
};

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
    BroadcastManager& Broadcasts() { return *m_broadcasts; }
    // None when running without a window.
    Window* GetWindow() const { return m_window.get(); }
    // The widget the activities' views live in (the window's, or a hidden one without a window).
    QWidget* HostWidget() const;

    // System services a device may lack: none when absent. Tests put fakes in (none removes them).
    std::shared_ptr<Display> GetDefaultDisplay() const { return m_display; }
    void SetDefaultDisplay(std::shared_ptr<Display> display) { m_display = std::move(display); }
    std::shared_ptr<AudioManager> GetAudioManager() const { return m_audio; }
    void SetAudioManager(std::shared_ptr<AudioManager> audio) { m_audio = std::move(audio); }
    // What keeps the screen on for the window flag (the desktop's screen saver service by default).
    std::shared_ptr<ScreenSaverInhibitor> GetScreenSaverInhibitor() const { return m_screenSaver; }
    void SetScreenSaverInhibitor(std::shared_ptr<ScreenSaverInhibitor> inhibitor) { m_screenSaver = std::move(inhibitor); }
    // Where media sessions are shown to the system (none: the sessions only keep their state).
    std::shared_ptr<MediaSessionService> GetMediaSessionService() const { return m_mediaSessions; }
    void SetMediaSessionService(std::shared_ptr<MediaSessionService> service) { m_mediaSessions = std::move(service); }
    // The program's notifications (none: the device shows none).
    std::shared_ptr<NotificationManager> GetNotificationManager() const { return m_notifications; }
    void SetNotificationManager(std::shared_ptr<NotificationManager> manager) { m_notifications = std::move(manager); }
    // The screensaver's idle watch: it sees every key first (none: no screensaver).
    std::shared_ptr<DreamController> GetDreamController() const { return m_dreams; }
    void SetDreamController(std::shared_ptr<DreamController> controller) { m_dreams = std::move(controller); }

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

    // Every failure nobody handled reaches one handler (the default logs it): callbacks of the
    // loop and the life cycle, Qt event handlers, unobserved task failures and std::terminate, from
    // whatever thread they happen on. Calls are serialised and never nested: a failure raised while
    // the handler runs on the same thread is only logged. The first failure is kept
    // (FirstFailure), and when several threads terminate at once, only the first is reported.
    void SetUncaughtExceptionHandler(std::function<void(std::exception_ptr)> handler);
    void SetUncaughtExceptionHandler(std::function<void(std::exception_ptr, FailureSource)> handler);
    void ReportException(std::exception_ptr error) { ReportFailure(error, FailureSource::Callback); }
    // Usable without a running platform (the default handler then logs).
    static void ReportFailure(std::exception_ptr error, FailureSource source) noexcept;
    // The first failure reported since this platform started (none yet: null).
    static std::exception_ptr FirstFailure();

    // Runs Qt's event loop until Quit.
    int Exec();
    void Quit();

private:
    PlatformOptions m_options;
    std::shared_ptr<Looper> m_looper;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<ActivityManager> m_activities;
    std::unique_ptr<ToastManager> m_toasts;
    std::unique_ptr<BroadcastManager> m_broadcasts;
    std::shared_ptr<Display> m_display;
    std::shared_ptr<AudioManager> m_audio;
    std::shared_ptr<ScreenSaverInhibitor> m_screenSaver;
    std::shared_ptr<MediaSessionService> m_mediaSessions;
    std::shared_ptr<NotificationManager> m_notifications;
    std::shared_ptr<DreamController> m_dreams;
    std::shared_ptr<Application> m_application;
    std::vector<std::shared_ptr<AlertDialog>> m_showingDialogs;
    std::vector<std::shared_ptr<AlertDialog>> m_dialogLog;
    std::unique_ptr<QWidget> m_headlessHost;
    friend class Activity;
};

}  // namespace Tavro::Platform

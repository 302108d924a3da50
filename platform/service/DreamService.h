#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/app/Context.h"

class QWidget;

namespace Tavro::Platform {

class Handler;
class KeyEvent;
class View;
class ViewRoot;

// A screensaver: while attached it shows its content view in a frameless full-screen window over
// the program. The platform attaches it (DreamController) and detaches it on the first key or
// click, which the program's screens never see. Main thread.
class DreamService : public Context {
public:
    DreamService();
    ~DreamService() override;

    virtual void OnAttachedToWindow() {}
    virtual void OnDetachedFromWindow() {}

    void SetInteractive(bool interactive) { m_interactive = interactive; }
    bool IsInteractive() const { return m_interactive; }
    void SetFullscreen(bool fullscreen) { m_fullscreen = fullscreen; }
    bool IsFullscreen() const { return m_fullscreen; }
    void SetContentView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& GetContentView() const { return m_content; }
    bool IsAttached() const { return m_attached; }

    // ---- the platform's side ----
    // Opens the window and calls OnAttachedToWindow; `onInput` runs on a key or click in it.
    void Attach(std::function<void()> onInput);
    // Calls OnDetachedFromWindow and closes the window.
    void Detach();

private:
    bool m_interactive = true;
    bool m_fullscreen = false;
    bool m_attached = false;
    std::shared_ptr<View> m_content;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ViewRoot> m_root;
};

// Opens the screensaver after a time without a key, never while the window has FlagKeepScreenOn;
// a key or click while it shows closes it and is consumed. Timed with Handler::PostDelayed.
class DreamController : public std::enable_shared_from_this<DreamController> {
public:
    using Factory = std::function<std::shared_ptr<DreamService>()>;

    // A delay of zero or less never opens the screensaver.
    DreamController(Factory factory, std::chrono::milliseconds delay);
    ~DreamController();

    // Starts the idle time (call once the controller is held by a shared pointer).
    void Start();
    // Every key the program gets comes here first: true when it is consumed (it closed the
    // screensaver, or it is the release of that key).
    bool OnKeyEvent(const KeyEvent& event);
    // A key or click: closes the screensaver (true) or restarts the idle time (false).
    bool OnUserInput();
    bool IsDreaming() const { return m_dream != nullptr; }
    const std::shared_ptr<DreamService>& Dream() const { return m_dream; }
    // The delay from the system property tavro.screensaver.delay (seconds; 600 unless set).
    static std::chrono::milliseconds ConfiguredDelay();

private:
    void Restart();
    void OnIdle();
    void Close();

    Factory m_factory;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<Handler> m_handler;
    std::shared_ptr<DreamService> m_dream;
    bool m_swallowRelease = false;
};

}  // namespace Tavro::Platform

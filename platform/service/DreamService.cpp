/*
 * Shows a screensaver after a stretch without input and takes it down on the first key or click.
 * The controller keeps one idle timer; when it fires, the factory makes a dream, which is attached
 * with a callback leading back to the controller. Input arrives through that callback or through
 * OnKeyEvent and ends in OnUserInput, which closes the dream if there is one and starts the timer
 * again. The controller must be held by a shared pointer before it is started, since its callbacks
 * hold it weakly.
 */
#include "platform/service/DreamService.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QMouseEvent>
#include <QWidget>

#include <exception>

#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/app/Window.h"
#include "platform/os/Handler.h"
#include "platform/os/SystemProperties.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/View.h"
#include "platform/view/ViewRoot.h"

namespace Tavro::Platform {

namespace {

// The screensaver's window: every key and click goes to the callback and no further.
class DreamWindow final : public QWidget {
public:
    explicit DreamWindow(std::function<void()> onInput) : m_onInput(std::move(onInput)) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setFocusPolicy(Qt::StrongFocus);
        setStyleSheet(QStringLiteral("background: black;"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        Input();
    }
    // A release alone is no input: letting go of a key held since before the window opened leaves
    // the screensaver up.
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        Input();
    }

private:
    void Input() {
        if (m_onInput) m_onInput();
    }
    std::function<void()> m_onInput;
};

}  // namespace

DreamService::DreamService() = default;

DreamService::~DreamService() {
    // The root was built on the window's widget, so it goes first.
    m_root.reset();
    m_window.reset();
}

void DreamService::SetContentView(std::shared_ptr<View> view) {
    m_content = std::move(view);
    if (m_root) m_root->SetView(m_content);
}

void DreamService::Attach(std::function<void()> onInput) {
    if (m_attached) return;
    m_window = std::make_unique<DreamWindow>(std::move(onInput));
    m_root = std::make_unique<ViewRoot>(m_window.get());
    m_root->SetAutoFocus(false);
    m_attached = true;
    // Runs before m_fullscreen is read and the window is shown, so a subclass can still choose its
    // content and full-screen mode here.
    OnAttachedToWindow();
    if (m_content) m_root->SetView(m_content);
    if (m_fullscreen) {
        // The whole screen, also without a window manager to carry out the full-screen request.
        if (auto* screen = QGuiApplication::primaryScreen()) m_window->setGeometry(screen->geometry());
        m_window->showFullScreen();
    } else {
        m_window->show();
    }
    m_window->raise();
    m_window->activateWindow();
    m_window->setFocus();
    m_root->SetShown(true);
}

void DreamService::Detach() {
    if (!m_attached) return;
    // Cleared first, so a Detach made from within OnDetachedFromWindow returns at once.
    m_attached = false;
    OnDetachedFromWindow();
    if (m_root) m_root->SetShown(false);
    m_root.reset();
    if (m_window) {
        m_window->hide();
        m_window.release()->deleteLater();  // it may be inside its own key event right now
    }
}

DreamController::DreamController(Factory factory, std::chrono::milliseconds delay)
    : m_factory(std::move(factory)), m_delay(delay), m_handler(std::make_unique<Handler>()) {}

DreamController::~DreamController() {
    m_handler->Release();
    if (m_dream) m_dream->Detach();
}

std::chrono::milliseconds DreamController::ConfiguredDelay() {
    const auto text = SystemProperties::Get("tavro.screensaver.delay", "600");
    // A value of 90 gives 90000 ms and 0 keeps the screensaver from opening; text without a
    // leading number, or a number too large for stoll, falls back to 600 s.
    try {
        return std::chrono::seconds(std::stoll(text));
    } catch (const std::exception&) {
        return std::chrono::seconds(600);
    }
}

void DreamController::Start() { Restart(); }

void DreamController::Restart() {
    // Drops the waiting timer, so at most one is pending and each restart counts the full delay
    // again.
    m_handler->RemoveCallbacksAndMessages();
    if (m_delay.count() <= 0) return;
    std::weak_ptr<DreamController> weak = weak_from_this();
    m_handler->PostDelayed([weak] {
        if (auto self = weak.lock()) self->OnIdle();
    }, m_delay);
}

void DreamController::OnIdle() {
    auto* platform = Platform::TryCurrent();
    // While something keeps the screen on (playback), the screensaver waits for another idle time.
    if (platform && platform->GetWindow() && (platform->GetWindow()->GetFlags() & Window::FlagKeepScreenOn)) {
        Restart();
        return;
    }
    try {
        m_dream = m_factory ? m_factory() : nullptr;
        if (!m_dream) return;
        std::weak_ptr<DreamController> weak = weak_from_this();
        m_dream->Attach([weak] {
            if (auto self = weak.lock()) self->OnUserInput();
        });
    } catch (...) {
        m_dream.reset();
        Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
        Restart();
    }
}

// A press that closes the screensaver sets m_swallowRelease, so the press and the next release
// both return true. Other releases return false and leave the idle time alone.
bool DreamController::OnKeyEvent(const KeyEvent& event) {
    if (event.GetAction() == KeyEvent::ActionUp) {
        if (!m_swallowRelease) return false;
        m_swallowRelease = false;
        return true;
    }
    const bool closed = OnUserInput();
    if (closed) m_swallowRelease = true;
    return closed;
}

bool DreamController::OnUserInput() {
    if (m_dream) {
        Close();
        Restart();
        return true;
    }
    Restart();
    return false;
}

void DreamController::Close() {
    // The dream leaves m_dream before Detach runs, so IsDreaming is already false in its callbacks
    // and input arriving meanwhile cannot close it twice.
    auto dream = std::move(m_dream);
    m_dream.reset();
    try {
        if (dream) dream->Detach();
    } catch (...) {
        Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
    }
}

}  // namespace Tavro::Platform

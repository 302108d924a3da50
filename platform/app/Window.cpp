/*
 * Hosts the Qt widget the platform draws in and connects its events to the platform. Key presses
 * pass through KeyMapping; a key with a mapping goes on as a KeyEvent, while other keys become
 * typed text when the focused view edits text, or else go to Qt. Window owns the widget and keeps
 * a set of flags, and a change in the keep-screen-on bit reaches the screen-saver inhibitor. The
 * widget appears only once Show is called.
 */
#include "platform/app/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include "platform/Platform.h"
#include "platform/app/ActivityManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/os/SystemClock.h"
#include "platform/view/ScreenSaverInhibitor.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

// The top-level widget: keeps 16:9 and turns keyboard keys into remote keys.
class Window::WindowWidget final : public QWidget {
public:
    explicit WindowWidget(Platform& platform) : m_platform(platform) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled, false);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
        setAutoFillBackground(true);
    }

protected:
    // The mapping is tried first, with inText passed in, so the text branch below sees only keys
    // that FromKeyboard leaves unmapped. The focused view is the platform's own, not a Qt child
    // widget.
    void keyPressEvent(QKeyEvent* event) override {
        View* focused = m_platform.FocusedView();
        const bool inText = focused && focused->IsTextEditor();
        const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
        if (auto code = KeyMapping::FromKeyboard(event->key(), keypad, inText)) {
            const std::int64_t now = SystemClock::UptimeMillis();
            // A held key keeps its first down time and counts up: the press gives repeat 0, the
            // following auto-repeats 1, 2 and so on. An auto-repeat whose code differs from the
            // stored one starts a new press at 0, which can happen when a focus change alters the
            // mapping.
            if (!event->isAutoRepeat() || m_downCode != *code) {
                m_downCode = *code;
                m_repeat = 0;
                m_downTime = now;
            } else {
                ++m_repeat;
            }
            m_platform.DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, *code, m_repeat, m_downTime, now));
            event->accept();
            return;
        }
        if (inText) {
            if (event->key() == Qt::Key_Backspace) {
                // The down and up are sent together, so a held Backspace yields one full pair for
                // each auto-repeat.
                m_platform.DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeDel, 0));
                m_platform.DispatchKeyEvent(KeyEvent(KeyEvent::ActionUp, KeyEvent::KeycodeDel, 0));
            } else if (!event->text().isEmpty()) {
                m_platform.CommitText(event->text().toStdString());
            }
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        // Qt sends a release before each auto-repeated press; passing these on would break one
        // long press into many short ones.
        if (event->isAutoRepeat()) {
            event->accept();
            return;
        }
        View* focused = m_platform.FocusedView();
        const bool inText = focused && focused->IsTextEditor();
        const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
        if (auto code = KeyMapping::FromKeyboard(event->key(), keypad, inText)) {
            const std::int64_t now = SystemClock::UptimeMillis();
            // Carries the down time stored at the press, so the receiver can work out how long the
            // key was held.
            m_platform.DispatchKeyEvent(KeyEvent(KeyEvent::ActionUp, *code, 0, m_downTime, now));
            m_downCode = 0;
            event->accept();
            return;
        }
        QWidget::keyReleaseEvent(event);
    }

    // Returning false stops Qt from using Tab to move its own focus, so Tab reaches keyPressEvent
    // like other keys.
    bool focusNextPrevChild(bool) override { return false; }

    // Minimising the window sends the application to the background (the top screen stops);
    // restoring it brings the application back (the top screen restarts).
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            const bool minimized = (windowState() & Qt::WindowMinimized) != 0;
            // State changes also arrive for maximising and full screen; comparing with m_minimized
            // reports each minimise and each restore once.
            if (minimized && !m_minimized) {
                m_minimized = true;
                m_platform.Activities().SendUserLeaveHint();
            } else if (!minimized && m_minimized) {
                m_minimized = false;
                m_platform.Activities().ReturnFromBackground();
            }
        }
        QWidget::changeEvent(event);
    }

private:
    Platform& m_platform;
    int m_downCode = 0;
    int m_repeat = 0;
    std::int64_t m_downTime = 0;
    bool m_minimized = false;
};

// The widget gets no parent, so this object must delete it. Full screen is only remembered here
// and takes effect in Show.
Window::Window(Platform& platform, int width, int height, bool fullscreen)
    : m_platform(platform), m_widget(new WindowWidget(platform)), m_fullscreen(fullscreen) {
    m_widget->setWindowTitle(QStringLiteral("Tavro"));
    m_widget->resize(width, height);
}

Window::~Window() {
    // Releases the inhibitor if the flag is still set, so the platform must outlive the window.
    ClearFlags(FlagKeepScreenOn);
    delete m_widget;
}

void Window::AddFlags(int flags) {
    const int before = m_flags;
    m_flags |= flags;
    OnFlagsChanged(before);
}

void Window::ClearFlags(int flags) {
    const int before = m_flags;
    m_flags &= ~flags;
    OnFlagsChanged(before);
}

// Runs after m_flags has changed and acts only when the bit flips. Adding 0x80 twice calls Inhibit
// once, and clearing it when it is not set calls nothing.
void Window::OnFlagsChanged(int before) {
    const bool was = (before & FlagKeepScreenOn) != 0;
    const bool now = (m_flags & FlagKeepScreenOn) != 0;
    if (was == now) return;
    auto inhibitor = m_platform.GetScreenSaverInhibitor();
    if (!inhibitor) return;
    if (now) {
        inhibitor->Inhibit("Playing video");
    } else {
        inhibitor->Release();
    }
}

int Window::Width() const { return m_widget->width(); }
int Window::Height() const { return m_widget->height(); }

void Window::Show() {
    if (m_fullscreen) m_widget->showFullScreen();
    else m_widget->show();
    // Keyboard events go to the active window's focused widget, so both calls are needed for keys
    // to arrive without a click.
    m_widget->activateWindow();
    m_widget->setFocus();
}

void Window::Hide() { m_widget->hide(); }
bool Window::IsVisible() const { return m_widget->isVisible(); }
void Window::SetTitle(const std::string& title) { m_widget->setWindowTitle(QString::fromStdString(title)); }

std::shared_ptr<Bitmap> Window::Grab() const { return Bitmap::FromImage(m_widget->grab().toImage()); }

QWidget* Window::Widget() const { return m_widget; }

}  // namespace Tavro::Platform

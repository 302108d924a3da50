/*
 * Queues short text messages and shows them one at a time on an overlay laid over the host widget.
 * Toast::Show passes the toast to the current platform's ToastManager, whose ShowNext moves the
 * front of the queue into m_current, logs it and posts a delayed callback that hides it and moves
 * on. Enqueue starts this chain when nothing is showing, and Cancel restarts it early. The views
 * are built for the first toast and then shown and hidden again.
 */
#include "platform/widget/Toast.h"

#include <QWidget>

#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/app/Context.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/os/Handler.h"
#include "platform/view/Gravity.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

std::shared_ptr<Toast> Toast::MakeText(Context* context, std::string text, int duration) {
    return std::make_shared<Toast>(context, std::move(text), duration);
}

// Any value other than LengthLong, even an unknown one, gives the short 2000 ms.
std::chrono::milliseconds Toast::DurationOf(int duration) {
    return std::chrono::milliseconds(duration == LengthLong ? 3500 : 2000);
}

// m_hadContext tells a toast made without a context from one whose context has since died. By the
// time of Show both have an empty weak pointer, but only the second must be dropped.
Toast::Toast(Context* context, std::string text, int duration)
    : m_context(context ? context->weak_from_this() : std::weak_ptr<Context>()),
      m_hadContext(context && !m_context.expired()),
      m_text(std::move(text)),
      m_duration(duration) {}

void Toast::Show() {
    auto context = m_context.lock();
    if ((m_hadContext && !context) || (context && !context->CanShowUi())) {
        Core::LoggerFactory::Default()->CreateLogger("Toast").Warning("A toast was shown for a screen that is gone; it is not shown");
        return;
    }
    if (auto* platform = Platform::TryCurrent()) platform->Toasts().Enqueue(shared_from_this());
}

void Toast::Cancel() {
    if (auto* platform = Platform::TryCurrent()) platform->Toasts().Cancel(this);
}

ToastManager::ToastManager(QWidget* hostWidget) : m_host(hostWidget), m_handler(std::make_unique<Handler>()) {}

ToastManager::~ToastManager() {
    // The delayed callback captures this and uses m_root, so the handler is released before the
    // view root goes.
    m_handler->Release();
    m_root.reset();
}

void ToastManager::Enqueue(std::shared_ptr<Toast> toast) {
    if (!toast) return;
    // Showing a toast that is already on screen or queued does nothing: it is neither repeated nor
    // extended.
    if (toast == m_current) return;
    for (const auto& queued : m_queue) {
        if (queued == toast) return;
    }
    m_queue.push_back(std::move(toast));
    if (!m_current) ShowNext();
}

void ToastManager::Cancel(const Toast* toast) {
    if (m_current.get() == toast) {
        Hide();
        ShowNext();
        return;
    }
    std::erase_if(m_queue, [toast](const std::shared_ptr<Toast>& t) { return t.get() == toast; });
}

void ToastManager::ShowNext() {
    // Clears the previous timer, so at most one hide callback is pending.
    m_handler->RemoveCallbacksAndMessages();
    if (m_queue.empty()) return;
    m_current = m_queue.front();
    m_queue.erase(m_queue.begin());
    // The text is recorded as it is now; a later SetText does not change the log. Sequence numbers
    // start at 1 and run on after ClearLog.
    m_log.push_back({m_current->GetText(), m_current->GetDuration(), ++m_sequence});

    // Without a host nothing is drawn, but the log and the timing below still run.
    if (!m_root && m_host) {
        auto overlay = std::make_shared<FrameLayout>();
        m_textView = std::make_shared<TextView>();
        m_textView->SetTextSize(16);
        m_textView->SetGravity(Gravity::Center);
        m_textView->SetPadding(DpToPx(20), DpToPx(10), DpToPx(20), DpToPx(10));
        m_textView->SetMaxLines(3);
        m_textView->SetEllipsize(TruncateAt::End);
        auto plate = std::make_shared<GradientDrawable>();
        plate->SetColor(0xE6323232);
        plate->SetCornerRadius(static_cast<float>(DpToPx(18)));
        m_textView->SetBackground(plate);
        auto params = std::make_shared<FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent,
                                                          Gravity::Bottom | Gravity::CenterHorizontal);
        params->BottomMargin = DpToPx(48);
        m_textView->SetMaxWidth(DpToPx(600));
        // Over a native video window only a native layer shows; the plate is one (not the whole
        // overlay, which would hide the video).
        m_textView->SetNativeLayer(true);
        overlay->AddView(m_textView, params);
        m_overlay = overlay;
        m_root = std::make_unique<ViewRoot>(m_host);
        m_root->SetAutoFocus(false);
        m_root->SetView(m_overlay);
        // Clicks pass through the overlay to the views below it.
        if (QWidget* w = m_overlay->Widget()) w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    if (m_textView) m_textView->SetText(m_current->GetText());
    if (m_root) {
        m_root->SetShown(true);
        Raise();
    }
    m_handler->PostDelayed(
        [this] {
            Hide();
            ShowNext();
        },
        Toast::DurationOf(m_current->GetDuration()));
}

// Clears m_current but keeps the views for the next toast. Callers follow it with ShowNext to keep
// the queue moving.
void ToastManager::Hide() {
    m_handler->RemoveCallbacksAndMessages();
    m_current.reset();
    if (m_root) m_root->SetShown(false);
}

void ToastManager::Raise() {
    if (m_overlay && m_overlay->Widget()) m_overlay->Widget()->raise();
    if (m_overlay) m_overlay->RaiseNativeLayers();
}

}  // namespace Tavro::Platform

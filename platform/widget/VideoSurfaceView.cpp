/*
 * Shows video either through a native child window that a decoder draws into, or by painting
 * pictures posted from other threads. PostFrame copies a picture into the shared Frames under its
 * mutex and posts one repaint to the main looper; OnDraw then takes the latest picture and scales
 * it into the view. Attach and Detach keep track of whoever is drawing, so that it is told to stop
 * once, at the latest when the view is destroyed.
 */
#include "platform/widget/VideoSurfaceView.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/graphics/Canvas.h"
#include "platform/os/Looper.h"

namespace Tavro::Platform {

// The latest picture, shared with the threads that post; a repaint is posted once per batch.
struct VideoSurfaceView::Frames {
    std::mutex mutex;
    QImage latest;
    std::int64_t count = 0;
    bool repaintPosted = false;
    // Weak, because a posted repaint keeps Frames alive and may run after the view is gone.
    std::weak_ptr<View> view;
};

namespace {

// The window a decoder draws into: Qt never paints it.
class NativeVideoWindow final : public QWidget {
public:
    explicit NativeVideoWindow(QWidget* parent) : QWidget(parent) {
        // Only this widget gets a native window; its Qt ancestors stay as they are.
        setAttribute(Qt::WA_DontCreateNativeAncestors, true);
        setAttribute(Qt::WA_NativeWindow, true);
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setFocusPolicy(Qt::NoFocus);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Until the decoder draws, the area is black.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
};

}  // namespace

VideoSurfaceView::VideoSurfaceView(Context* context) : View(context), m_frames(std::make_shared<Frames>()) {
    SetFocusable(true);
    SetBackgroundColor(0xFF000000);
    // The focus frame would be drawn under the video; the player shows its focus on the controls.
    SetDefaultFocusHighlightEnabled(false);
}

VideoSurfaceView::~VideoSurfaceView() { Detach(); }

// Gives 0 while the view has no widget, so a caller may have to ask again later. The window is
// created once and then reused.
std::uint32_t VideoSurfaceView::NativeWindowId() {
    if (!NativeWindowsAvailable() || !Widget()) return 0;
    if (!m_native) {
        m_native = new NativeVideoWindow(Widget());
        m_native->setGeometry(0, 0, GetWidth(), GetHeight());
        m_native->show();
    }
    return static_cast<std::uint32_t>(m_native->winId());
}

void VideoSurfaceView::OnLayout(bool changed, int left, int top, int right, int bottom) {
    View::OnLayout(changed, left, top, right, bottom);
    if (m_native) m_native->setGeometry(0, 0, GetWidth(), GetHeight());
}

void VideoSurfaceView::PostFrame(int width, int height, int bytesPerLine, const std::uint8_t* pixels) {
    // A row may be padded but not short: a picture 1920 wide needs at least 7680 bytes per line.
    // The 16384 limit keeps width * 4 well inside an int.
    if (!pixels || width <= 0 || height <= 0 || width > 16384 || height > 16384 || bytesPerLine < width * 4) return;
    // Bytes B G R X in memory are Qt's RGB32 on a little-endian machine.
    QImage copy(pixels, width, height, bytesPerLine, QImage::Format_RGB32);
    // The first QImage merely wraps the caller's memory; copy() makes one that owns its pixels. It
    // runs before the lock, so the mutex is held just for a move.
    QImage owned = copy.copy();
    bool post = false;
    {
        std::lock_guard lock(m_frames->mutex);
        m_frames->latest = std::move(owned);
        ++m_frames->count;
        // Three pictures posted before the main thread gets round to it raise count by 3 but cause
        // one repaint, which draws the third.
        if (!m_frames->repaintPosted) {
            m_frames->repaintPosted = true;
            m_frames->view = weak_from_this();
            post = true;
        }
    }
    if (!post) return;
    auto looper = Looper::Main();
    if (!looper) return;
    looper->Post([frames = m_frames] {
        std::shared_ptr<View> view;
        {
            std::lock_guard lock(frames->mutex);
            // Cleared before the repaint, so a picture arriving from here on posts a new one.
            frames->repaintPosted = false;
            view = frames->view.lock();
        }
        if (view) view->Invalidate();
    });
}

void VideoSurfaceView::ClearFrame() {
    {
        std::lock_guard lock(m_frames->mutex);
        m_frames->latest = QImage();
    }
    Invalidate();
}

std::int64_t VideoSurfaceView::FrameCount() const {
    std::lock_guard lock(m_frames->mutex);
    return m_frames->count;
}

bool VideoSurfaceView::HasFrame() const {
    std::lock_guard lock(m_frames->mutex);
    return !m_frames->latest.isNull();
}

void VideoSurfaceView::Attach(std::function<void()> detach) {
    // Whoever drew here before is stopped before the new one is recorded.
    Detach();
    m_detach = std::move(detach);
    m_attached = true;
}

void VideoSurfaceView::Detach() {
    if (!m_attached) return;
    // The state is cleared before the callback runs, so a nested Detach returns at once and the
    // callback may attach again.
    m_attached = false;
    auto detach = std::move(m_detach);
    m_detach = nullptr;
    if (detach) detach();
}

void VideoSurfaceView::OnDraw(Canvas& canvas) {
    QImage frame;
    {
        std::lock_guard lock(m_frames->mutex);
        frame = m_frames->latest;  // shared, not copied
    }
    QPainter* painter = canvas.Painter();
    const int w = GetWidth(), h = GetHeight();
    if (!painter || w <= 0 || h <= 0) return;
    painter->fillRect(0, 0, w, h, Qt::black);
    if (frame.isNull()) return;
    // Fitted into the view, keeping the picture's shape.
    const double scale = std::min(static_cast<double>(w) / frame.width(), static_cast<double>(h) / frame.height());
    const int dw = std::max(1, static_cast<int>(frame.width() * scale));
    const int dh = std::max(1, static_cast<int>(frame.height() * scale));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(QRect((w - dw) / 2, (h - dh) / 2, dw, dh), frame);
}

}  // namespace Tavro::Platform

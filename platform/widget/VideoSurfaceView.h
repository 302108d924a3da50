#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/view/Surface.h"
#include "platform/view/View.h"

class QImage;
class QWidget;

namespace Tavro::Platform {

// The view a video decoder shows its picture in. Focusable (the player's key handling starts there).
//
// Under X11 it holds a native child window (NativeWindowId) that the decoder draws into itself; the
// views that must show over the video are native layers (View::SetNativeLayer). Elsewhere (the
// offscreen platform) decoded pictures are posted to it (PostFrame, from any thread) and it paints
// the latest one fitted into its area, with black bars.
//
// Its surface records the frame rate the content asks for (nothing changes on this platform).
// Attach records whoever draws into the view together with how to make them stop; Detach does that
// once and forgets them (also on destruction).
class VideoSurfaceView : public View {
public:
    explicit VideoSurfaceView(Context* context = nullptr);
    ~VideoSurfaceView() override;

    // The X11 id of the native window (made on the first call); 0 where native windows are not
    // available. Main thread.
    std::uint32_t NativeWindowId();
    bool HasNativeWindow() const { return m_native != nullptr; }

    // One picture: width × height pixels of four bytes each (blue, green, red, unused), bytesPerLine
    // bytes per row. Copied; any thread. The view repaints on the main thread. Pictures of an
    // impossible size are ignored.
    void PostFrame(int width, int height, int bytesPerLine, const std::uint8_t* pixels);
    // Drops the picture shown (the view paints black).
    void ClearFrame();
    // Pictures posted since the view was made.
    std::int64_t FrameCount() const;
    bool HasFrame() const;

    Surface& GetSurface() { return m_surface; }

    void Attach(std::function<void()> detach);
    void Detach();
    bool IsAttached() const { return m_attached; }

protected:
    void OnDraw(Canvas& canvas) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;

private:
    struct Frames;
    std::shared_ptr<Frames> m_frames;
    Surface m_surface;
    QWidget* m_native = nullptr;  // owned by the view's widget
    std::function<void()> m_detach;
    bool m_attached = false;
};

}  // namespace Tavro::Platform

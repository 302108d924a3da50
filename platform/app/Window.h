#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace Tavro::Platform {

class Bitmap;
class Platform;

struct WindowAttributes {
    int PreferredDisplayModeId = 0;
    bool operator==(const WindowAttributes&) const = default;
};

// The one top-level window: 16:9, 1280×720 unless full screen. The top activity fills it; dialogs
// and toasts are drawn over it. Keyboard keys arrive here and go on as remote keys. While the flag
// FlagKeepScreenOn is set, the platform's screen-saver inhibitor keeps the screen on.
class Window {
public:
    static constexpr int FlagKeepScreenOn = 0x80;

    Window(Platform& platform, int width, int height, bool fullscreen);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    ~Window();
    void AddFlags(int flags);
    void ClearFlags(int flags);
    int GetFlags() const { return m_flags; }
    WindowAttributes GetAttributes() const { return m_attributes; }
    void SetAttributes(const WindowAttributes& attributes) { m_attributes = attributes; }

    int Width() const;
    int Height() const;
    void Show();
    void Hide();
    bool IsVisible() const;
    void SetTitle(const std::string& title);
    // A picture of everything the window shows now.
    std::shared_ptr<Bitmap> Grab() const;
    QWidget* Widget() const;

private:
    void OnFlagsChanged(int before);

    class WindowWidget;
    Platform& m_platform;
    WindowWidget* m_widget;
    int m_flags = 0;
    WindowAttributes m_attributes;
    bool m_fullscreen;
};

}  // namespace Tavro::Platform

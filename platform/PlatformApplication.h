#pragma once

#include <QApplication>

namespace Tavro::Platform {

// The Qt application the program (and the test harness) makes before the platform: an exception
// escaping any Qt event handler is caught here and goes to the platform's failure hook
// (FailureSource::EventHandler) instead of ending the process; the event counts as not handled.
class PlatformApplication : public QApplication {
public:
    PlatformApplication(int& argc, char** argv);
    // Before the application is made: with an X display (DISPLAY set, also XWayland under Wayland)
    // and no window system chosen (QT_QPA_PLATFORM), the program uses X11, where video views get
    // native windows.
    static void PreferX11WhenAvailable();
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace Tavro::Platform

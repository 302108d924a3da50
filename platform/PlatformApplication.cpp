#include "platform/PlatformApplication.h"

#include <cstdlib>

#include "platform/Platform.h"

namespace Tavro::Platform {

PlatformApplication::PlatformApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // A view made native (a video window, a layer over it) keeps its siblings drawn into the window
    // they share: native siblings would stack above the video window and cover it.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
}

void PlatformApplication::PreferX11WhenAvailable() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if ((chosen && *chosen) || !display || !*display) return;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

bool PlatformApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Platform::ReportFailure(std::current_exception(), FailureSource::EventHandler);
        return false;
    }
}

}  // namespace Tavro::Platform

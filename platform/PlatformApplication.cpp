#include "platform/PlatformApplication.h"

#include "platform/Platform.h"

namespace Tavro::Platform {

PlatformApplication::PlatformApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PlatformApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Platform::ReportFailure(std::current_exception(), FailureSource::EventHandler);
        return false;
    }
}

}  // namespace Tavro::Platform

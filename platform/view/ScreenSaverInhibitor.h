#pragma once

#include <memory>
#include <string>

namespace Tavro::Platform {

// Keeps the desktop's screen saver and display blanking off while the window asks for it (the
// window flag Window::FlagKeepScreenOn). Main thread.
class ScreenSaverInhibitor {
public:
    virtual ~ScreenSaverInhibitor() = default;
    // Starts keeping the screen on; a second call while on changes nothing.
    virtual void Inhibit(const std::string& reason) = 0;
    // Lets the screen saver run again; without an inhibition it changes nothing.
    virtual void Release() = 0;

    // The desktop's org.freedesktop.ScreenSaver service on the session bus. It connects on first use
    // and only to a bus named by DBUS_SESSION_BUS_ADDRESS (never starting one); without a bus or the
    // service it does nothing. Calls never wait for the service.
    static std::shared_ptr<ScreenSaverInhibitor> CreateDesktop(std::string applicationName);
};

}  // namespace Tavro::Platform

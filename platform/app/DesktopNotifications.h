#pragma once

#include <memory>
#include <string>

#include "platform/app/NotificationManager.h"

namespace Tavro::Platform {

// Notifications on the desktop: org.freedesktop.Notifications on the session bus (our ids mapped to
// the server's through replaces_id, never expiring, a progress value hint), called without waiting.
// Without a bus or server, or after an error reply, they show as a notice in the program's window
// (title, text and a progress bar).
class DesktopNotifications {
public:
    static constexpr const char* Service = "org.freedesktop.Notifications";
    static constexpr const char* Path = "/org/freedesktop/Notifications";

    // The bus is the one named by DBUS_SESSION_BUS_ADDRESS when made.
    static std::shared_ptr<NotificationPresenter> Create(std::string applicationName);
    // The in-window notice alone.
    static std::shared_ptr<NotificationPresenter> CreateInWindow();
};

// What the in-window notice shows now (for checks); none when hidden.
struct InWindowNoticeState {
    bool Shown = false;
    std::string Title;
    std::string Text;
    int Progress = 0;
    bool Indeterminate = false;
};
InWindowNoticeState CurrentInWindowNotice();

}  // namespace Tavro::Platform

#pragma once

#include <memory>
#include <string>

#include "platform/media/MediaSessionCompat.h"

namespace Tavro::Platform {

// Media sessions shown to the desktop as MPRIS2 players on the session bus: while a session is
// active it owns org.mpris.MediaPlayer2.<name> (or <name>.instance<pid> when that name is taken) at
// /org/mpris/MediaPlayer2, reports its state, position and metadata, and passes the desktop's
// transport requests (media keys, applets) to the session's callback on the main thread.
// Without a session bus the sessions only keep their state; that is logged once.
class MprisMediaSessions {
public:
    static constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* RootInterface = "org.mpris.MediaPlayer2";
    static constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";

    // The bus is the one named by DBUS_SESSION_BUS_ADDRESS when the service is made. `name` is the
    // last part of the bus name, `identity` the player's name shown to the viewer, `desktopEntry`
    // the program's desktop file (without .desktop).
    static std::shared_ptr<MediaSessionService> Create(std::string name, std::string identity,
                                                       std::string desktopEntry);
};

}  // namespace Tavro::Platform

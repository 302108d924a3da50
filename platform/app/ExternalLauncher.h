#pragma once

#include <functional>

#include "platform/app/Uri.h"

namespace Tavro::Platform {

// Hands web addresses to the desktop's browser. An implicit VIEW start of an http or https address
// comes here; the default opens it with `xdg-open <address>`, started directly with an argument
// vector (never through a shell) and not waited for. Other schemes are never handed over. Tests
// replace the opener (the harness records instead).
class ExternalLauncher {
public:
    // True when the address was handed over; false when nothing could take it.
    using Opener = std::function<bool(const Uri& address)>;

    // Whether the address may leave the program: http or https with a host.
    static bool CanOpen(const Uri& address);
    // Throws ArgumentException for other addresses; false when the opener could not start.
    static bool Open(const Uri& address);
    // Installs an opener (none restores the default) and returns the previous one.
    static Opener SetOpener(Opener opener);
    // The default: xdg-open by argv.
    static bool OpenWithDesktop(const Uri& address);
};

}  // namespace Tavro::Platform

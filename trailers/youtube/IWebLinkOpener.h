#pragma once

#include <string>

namespace Tavro::Trailers::YouTube {

// Opens a web address in the system's browser; the host wires it to the platform (on Linux
// xdg-open, started with the address as its one argument, never through a shell).
class IWebLinkOpener {
public:
    virtual ~IWebLinkOpener() = default;

    // Hands the https address to the browser; false when nothing could take it.
    virtual bool OpenWebLink(const std::string& address) = 0;
};

}  // namespace Tavro::Trailers::YouTube

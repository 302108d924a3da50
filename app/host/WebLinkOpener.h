#pragma once

#include "trailers/youtube/IWebLinkOpener.h"

namespace Tavro::App {

// Opens web links with the desktop's browser (through the platform's external launcher).
class WebLinkOpener final : public Trailers::YouTube::IWebLinkOpener {
public:
    bool OpenWebLink(const std::string& address) override;
};

}  // namespace Tavro::App

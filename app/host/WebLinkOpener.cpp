/*
 * Turns the address text into a Uri and hands back the external launcher's own result.
 */
#include "app/host/WebLinkOpener.h"

#include "platform/app/ExternalLauncher.h"
#include "platform/app/Uri.h"

namespace Tavro::App {

bool WebLinkOpener::OpenWebLink(const std::string& address) {
    return Platform::ExternalLauncher::Open(Platform::Uri::Parse(address));
}

}  // namespace Tavro::App

#pragma once

#include <string>

#include "core/catalogue/StreamSourceLogin.h"

namespace Tavro::Sources::Webshare {

// The Webshare log-in request handed to IStreamSource::SignInAsync: the account name (or e-mail)
// and its plain password, which the source turns into the service's log-in form.
struct WebshareLoginHelper : Core::StreamSourceLogin {
    WebshareLoginHelper(std::string userName, std::string password)
        : Core::StreamSourceLogin{std::move(userName), std::move(password)} {}
};

}  // namespace Tavro::Sources::Webshare

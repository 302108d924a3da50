#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/catalogue/IStreamSourceSession.h"

namespace Tavro::Core {

// Outcome of IStreamSource::SignInAsync. No session means the sign-in failed. When a token is
// present the caller stores it (encrypted) and later hands it to IStreamSource::OpenSessionAsync;
// the token is a secret: never log it.
struct StreamSourceLoginResult {
    std::shared_ptr<IStreamSourceSession> Session{};
    std::optional<std::string> SessionToken{};

    bool operator==(const StreamSourceLoginResult&) const = default;
};

}  // namespace Tavro::Core

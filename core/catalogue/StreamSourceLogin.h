#pragma once

#include <string>

namespace Tavro::Core {

// What a stream source signs in with. The password is a secret: never log or show it.
struct StreamSourceLogin {
    std::string UserName{};
    std::string Password{};

    bool operator==(const StreamSourceLogin&) const = default;
};

}  // namespace Tavro::Core

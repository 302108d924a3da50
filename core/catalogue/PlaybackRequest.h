#pragma once

#include <string>

namespace Tavro::Core {

// What the player's start and resolve steps hand on: the address to resolve.
struct PlaybackRequest {
    std::string Address{};

    bool operator==(const PlaybackRequest&) const = default;
};

}  // namespace Tavro::Core

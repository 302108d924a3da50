#pragma once

#include <string>

namespace Tavro::Core {

// A playable link: the absolute address the player opens.
struct ResolvedLink {
    std::string Address{};

    bool operator==(const ResolvedLink&) const = default;
};

}  // namespace Tavro::Core

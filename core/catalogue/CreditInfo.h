#pragma once

#include <string>

namespace Tavro::Core {

// What the title grid shows about a credited person.
struct CreditInfo {
    std::string Description{};

    bool operator==(const CreditInfo&) const = default;
};

}  // namespace Tavro::Core

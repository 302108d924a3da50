#pragma once

#include <string>

namespace Tavro::Core {

// One person credited on a title.
struct TitleCredit {
    std::string Id{};
    std::string Name{};

    bool operator==(const TitleCredit&) const = default;
};

}  // namespace Tavro::Core

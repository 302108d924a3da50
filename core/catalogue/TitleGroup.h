#pragma once

#include <string>

namespace Tavro::Core {

// The group (collection) a title belongs to.
struct TitleGroup {
    std::string Id{};
    std::string Name{};

    bool operator==(const TitleGroup&) const = default;
};

}  // namespace Tavro::Core

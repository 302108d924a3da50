#pragma once

#include <cstdint>
#include <string>

namespace Tavro::Core {

// One catalogue category (section) of a kind, as the category screens list it.
struct CatalogSection {
    std::string Name{};
    std::int32_t Id = 0;

    bool operator==(const CatalogSection&) const = default;
};

}  // namespace Tavro::Core

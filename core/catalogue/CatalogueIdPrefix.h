#pragma once

#include <string_view>

namespace Tavro::Core {

// Ids of series and of titles that have a details page start with this fixed three-character
// prefix; tested with an ordinal prefix comparison.
inline constexpr std::string_view CatalogueIdPrefix = "ct:";

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/catalogue/IStreamItem.h"

namespace Tavro::Core {

// One page of a stream source search: the items in result order and the source's total count of
// matching files (over all pages).
struct StreamSourceSearchResult {
    std::vector<std::shared_ptr<const IStreamItem>> Items{};
    std::int32_t TotalCount = 0;

    bool operator==(const StreamSourceSearchResult&) const = default;
};

}  // namespace Tavro::Core

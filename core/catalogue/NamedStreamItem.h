#pragma once

#include <memory>
#include <string>

#include "core/catalogue/IStreamItem.h"

namespace Tavro::Core {

// A stream item with the name the stream search screen shows for it.
struct NamedStreamItem {
    std::string Name{};
    std::shared_ptr<const IStreamItem> Item{};

    bool operator==(const NamedStreamItem&) const = default;
};

}  // namespace Tavro::Core

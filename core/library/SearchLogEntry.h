#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Tavro::Core {

// One logged search: its key (a title key or a typed query), when it was last searched and how
// many results it gave.
struct SearchLogEntry {
    std::string Key;
    std::chrono::system_clock::time_point SearchedAt{};
    std::int32_t Count = 0;

    bool operator==(const SearchLogEntry&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::BackendServices::Contracts {

// One notice the backend publishes for every installation; the main browse screen shows each
// revision once. JSON: {"id": 7, "revision": "2", "title": "…", "message": "…"}.
struct BackendNotice {
    std::int32_t Id = 0;
    std::string Revision;
    std::string Title;
    std::string Message;

    // The notice list body: a JSON array of notices. JSON null is the empty list; absent or null
    // members read as 0 and "". Anything else (not JSON, not an array, a member of another type,
    // an id outside 32 bits) is JsonFormatException.
    static std::vector<BackendNotice> ParseList(std::string_view json);

    bool operator==(const BackendNotice&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/Task.h"

namespace Tavro::Core {

// The normalised search texts of the files played recently, per source and per device. The
// implementations apply the QueryNormalizer they are created with. An empty source id is an
// argument error.
class IRecentQueryStore {
public:
    virtual ~IRecentQueryStore() = default;

    // Records the normalised form of the text as the source's newest; a text that normalises to
    // nothing records nothing. Adding a text again only makes it the newest.
    virtual Task<> AddQueryAsync(std::string sourceId, std::string text, CancellationToken cancellationToken = {}) = 0;
    // At most maxCount texts, newest first.
    virtual Task<std::vector<std::string>> GetRecentQueriesAsync(std::string sourceId, std::int32_t maxCount,
                                                                 CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

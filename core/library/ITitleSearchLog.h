#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/library/SearchLogEntry.h"

namespace Tavro::Core {

// The log of stream searches made for catalogue titles, per title key and per device. With a
// retention period, entries searched longer ago than the period read as absent and are pruned.
// An empty title key is an argument error.
class ITitleSearchLog {
public:
    virtual ~ITitleSearchLog() = default;

    // Stores or replaces the title's entry.
    virtual Task<> RecordAsync(std::string titleKey, std::chrono::system_clock::time_point searchedAt,
                               std::int32_t count, CancellationToken cancellationToken = {}) = 0;
    // A map holding exactly those of the keys that have an entry.
    virtual Task<std::map<std::string, SearchLogEntry>> GetEntriesAsync(std::vector<std::string> titleKeys,
                                                                        CancellationToken cancellationToken = {}) = 0;
    // Removes the title's entry; an absent one is no error.
    virtual Task<> RemoveEntryAsync(std::string titleKey, CancellationToken cancellationToken = {}) = 0;
    // Removes every entry; yields how many were removed.
    virtual Task<std::int32_t> CleanUpAsync(CancellationToken cancellationToken = {}) = 0;
    virtual Task<std::int32_t> CountAsync(CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

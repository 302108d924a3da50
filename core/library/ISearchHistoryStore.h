#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/library/SearchLogEntry.h"

namespace Tavro::Core {

// The typed search queries of the current profile: one entry per query text (compared
// ordinally), newest first. An empty query is an argument error; failures raise StorageError.
class ISearchHistoryStore {
public:
    virtual ~ISearchHistoryStore() = default;

    // Records the query now; a stored query is refreshed (its count kept).
    virtual Task<> AddQueryAsync(std::string query, CancellationToken cancellationToken = {}) = 0;
    // Removes the current profile's queries.
    virtual Task<> ClearAsync(CancellationToken cancellationToken = {}) = 0;
    // Removes one query; an absent one is no error.
    virtual Task<> RemoveQueryAsync(std::string query, CancellationToken cancellationToken = {}) = 0;
    // Sets the result count of a stored query; nothing happens for a query that is not stored.
    virtual Task<> SetResultCountAsync(std::string query, std::int32_t count, CancellationToken cancellationToken = {}) = 0;
    // At most maxCount queries, newest first.
    virtual Task<std::vector<SearchLogEntry>> GetQueriesAsync(std::int32_t maxCount,
                                                              CancellationToken cancellationToken = {}) = 0;
    // Removes that profile's queries, whichever profile is current.
    virtual Task<> RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

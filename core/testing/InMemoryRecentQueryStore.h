/*
 * Declares a store of recent queries, kept apart by source and cleaned by a normalizer that the
 * caller supplies.
 */
#pragma once

#include <map>
#include <mutex>

#include "core/library/IRecentQueryStore.h"
#include "core/library/QueryNormalizer.h"

namespace Tavro::Core {

// IRecentQueryStore in memory; thread-safe.
class InMemoryRecentQueryStore : public IRecentQueryStore {
public:
    explicit InMemoryRecentQueryStore(QueryNormalizer normalize);

    Task<> AddQueryAsync(std::string sourceId, std::string text, CancellationToken cancellationToken = {}) override;
    Task<std::vector<std::string>> GetRecentQueriesAsync(std::string sourceId, std::int32_t maxCount,
                                                         CancellationToken cancellationToken = {}) override;

private:
    QueryNormalizer m_normalize;
    std::mutex m_mutex;
    std::map<std::string, std::map<std::string, std::int64_t>> m_queries;  // source → text → sequence
    // One counter for the sources together. It is raised before use, so the first query gets 1,
    // and m_mutex guards it along with the map.
    std::int64_t m_sequence = 0;
};

}  // namespace Tavro::Core

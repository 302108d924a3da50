/*
 * Declares a per-profile search log that takes the current profile and the time from two injected
 * services.
 */
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "core/async/Clock.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/settings/IProfileContext.h"

namespace Tavro::Core {

// ISearchHistoryStore in memory, per profile; thread-safe. Query times come from the clock (the
// process clock when none is given).
class InMemorySearchHistoryStore : public ISearchHistoryStore {
public:
    explicit InMemorySearchHistoryStore(std::shared_ptr<IProfileContext> profileContext,
                                        std::shared_ptr<IClock> clock = nullptr);

    Task<> AddQueryAsync(std::string query, CancellationToken cancellationToken = {}) override;
    Task<> ClearAsync(CancellationToken cancellationToken = {}) override;
    Task<> RemoveQueryAsync(std::string query, CancellationToken cancellationToken = {}) override;
    Task<> SetResultCountAsync(std::string query, std::int32_t count, CancellationToken cancellationToken = {}) override;
    Task<std::vector<SearchLogEntry>> GetQueriesAsync(std::int32_t maxCount,
                                                      CancellationToken cancellationToken = {}) override;
    Task<> RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken = {}) override;

private:
    // Has to be awaited before m_mutex is locked, since a coroutine may go on in another thread
    // after the await.
    Task<std::string> ProfileAsync(CancellationToken cancellationToken);

    std::shared_ptr<IProfileContext> m_profileContext;
    std::shared_ptr<IClock> m_clock;
    std::mutex m_mutex;
    // The text appears both as the inner key and in the entry's Key, so GetQueriesAsync can return
    // plain entries. The inner map sorts by text; the order by time is made on reading.
    std::map<std::string, std::map<std::string, SearchLogEntry>> m_queries;  // profile → query → entry
};

}  // namespace Tavro::Core

/*
 * Logs search queries for each profile with the time of the last search and a result count. The
 * methods that work on the current profile first await its id through ProfileAsync and then lock
 * the maps, so the lock is not held across an await. RemoveProfileDataAsync is given the id
 * instead. A count can be set only after AddQueryAsync has created the entry.
 */
#include "core/testing/InMemorySearchHistoryStore.h"

#include <algorithm>

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

InMemorySearchHistoryStore::InMemorySearchHistoryStore(std::shared_ptr<IProfileContext> profileContext,
                                                       std::shared_ptr<IClock> clock)
    : m_profileContext(std::move(profileContext)), m_clock(clock ? std::move(clock) : Clock::Current()) {
    // Tests the member because the argument has been moved from and is empty by now.
    if (!m_profileContext) throw ArgumentNullException("profileContext");
}

Task<std::string> InMemorySearchHistoryStore::ProfileAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::string profileId = co_await m_profileContext->GetCurrentProfileIdAsync(cancellationToken);
    // Catches a cancellation that came during the lookup, before the caller changes anything.
    cancellationToken.ThrowIfCancellationRequested();
    co_return profileId;
}

Task<> InMemorySearchHistoryStore::AddQueryAsync(std::string query, CancellationToken cancellationToken) {
    StoreArguments::RequireText(query, "query");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    // The query is the key as typed, so "Abc" and "abc" are two entries. Searching again renews
    // the time but leaves an earlier Count in place.
    auto& entry = m_queries[profileId][query];
    entry.Key = query;
    entry.SearchedAt = m_clock->WallNow();
}

Task<> InMemorySearchHistoryStore::ClearAsync(CancellationToken cancellationToken) {
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    m_queries.erase(profileId);
}

Task<> InMemorySearchHistoryStore::RemoveQueryAsync(std::string query, CancellationToken cancellationToken) {
    StoreArguments::RequireText(query, "query");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    m_queries[profileId].erase(query);
}

Task<> InMemorySearchHistoryStore::SetResultCountAsync(std::string query, std::int32_t count,
                                                       CancellationToken cancellationToken) {
    StoreArguments::RequireText(query, "query");
    StoreArguments::RequireCount(count, "count");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    auto& queries = m_queries[profileId];
    const auto found = queries.find(query);
    // A count for a query that is not in the log, for example one removed meanwhile, is dropped
    // without an error.
    if (found != queries.end()) found->second.Count = count;
}

Task<std::vector<SearchLogEntry>> InMemorySearchHistoryStore::GetQueriesAsync(std::int32_t maxCount,
                                                                              CancellationToken cancellationToken) {
    StoreArguments::RequireCount(maxCount, "maxCount");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    std::vector<SearchLogEntry> entries;
    for (const auto& [query, entry] : m_queries[profileId]) entries.push_back(entry);
    // Newest first; ties by query text.
    std::sort(entries.begin(), entries.end(), [](const SearchLogEntry& a, const SearchLogEntry& b) {
        return a.SearchedAt != b.SearchedAt ? a.SearchedAt > b.SearchedAt : a.Key < b.Key;
    });
    // Cut after sorting, so the oldest entries are the ones left out.
    if (entries.size() > static_cast<std::size_t>(maxCount)) entries.resize(static_cast<std::size_t>(maxCount));
    co_return entries;
}

Task<> InMemorySearchHistoryStore::RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    // Same effect as ClearAsync, but for a given profile, which need not be the current one.
    m_queries.erase(profileId);
    co_return;
}

}  // namespace Tavro::Core

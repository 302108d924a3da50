/*
 * Keeps the latest search per title key in a map and judges age against the clock. Reads leave
 * expired entries in place and merely skip them, while recording and clean-up drop them, so the
 * map can hold more than a count reports. IsLive is the single test of age for both paths. The
 * methods take m_mutex themselves; the two private helpers do not, and rely on the caller holding
 * it.
 */
#include "core/testing/InMemoryTitleSearchLog.h"

#include <algorithm>

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

// A null clock falls back to the process clock, so m_clock can be used without a check. A
// retention of zero is accepted; a negative one is refused.
InMemoryTitleSearchLog::InMemoryTitleSearchLog(std::optional<std::chrono::milliseconds> retention,
                                               std::shared_ptr<IClock> clock)
    : m_retention(retention), m_clock(clock ? std::move(clock) : Clock::Current()) {
    if (m_retention && m_retention->count() < 0) throw ArgumentOutOfRangeException("retention");
}

// The limit is inclusive: with a period of 1000 ms, an entry aged exactly 1000 ms is live and one
// aged 1001 ms is not. A search time ahead of the clock gives a negative age and so counts as
// live.
bool InMemoryTitleSearchLog::IsLive(const SearchLogEntry& entry) const {
    if (!m_retention) return true;
    // Compared as an age, and the period capped at what the clock can count, so that a very long
    // period keeps everything instead of overflowing.
    using Ticks = std::chrono::system_clock::duration;
    // Rounds down to whole milliseconds, so converting this value back to ticks cannot overflow.
    const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(Ticks::max());
    const auto period = std::chrono::duration_cast<Ticks>(std::min(*m_retention, longest));
    return m_clock->WallNow() - entry.SearchedAt <= period;
}

void InMemoryTitleSearchLog::PruneExpired() {
    std::erase_if(m_entries, [this](const auto& item) { return !IsLive(item.second); });
}

Task<> InMemoryTitleSearchLog::RecordAsync(std::string titleKey, std::chrono::system_clock::time_point searchedAt,
                                           std::int32_t count, CancellationToken cancellationToken) {
    StoreArguments::RequireText(titleKey, "titleKey");
    StoreArguments::RequireCount(count, "count");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    // Pruning comes before the insert, so an entry recorded with an already expired time stays
    // stored, though unread, until the next prune.
    PruneExpired();
    m_entries[titleKey] = SearchLogEntry{titleKey, searchedAt, count};
    co_return;
}

Task<std::map<std::string, SearchLogEntry>> InMemoryTitleSearchLog::GetEntriesAsync(std::vector<std::string> titleKeys,
                                                                                   CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    std::map<std::string, SearchLogEntry> result;
    for (const auto& key : titleKeys) {
        const auto found = m_entries.find(key);
        // Absent and expired keys are left out of the result, and a key asked for twice yields one
        // entry because emplace ignores the second.
        if (found != m_entries.end() && IsLive(found->second)) result.emplace(key, found->second);
    }
    co_return result;
}

Task<> InMemoryTitleSearchLog::RemoveEntryAsync(std::string titleKey, CancellationToken cancellationToken) {
    StoreArguments::RequireText(titleKey, "titleKey");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    m_entries.erase(titleKey);
    co_return;
}

Task<std::int32_t> InMemoryTitleSearchLog::CleanUpAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    // Expired entries go first so that the returned number covers just those that were still live.
    PruneExpired();
    const auto removed = static_cast<std::int32_t>(m_entries.size());
    m_entries.clear();
    co_return removed;
}

Task<std::int32_t> InMemoryTitleSearchLog::CountAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    std::int32_t count = 0;
    for (const auto& [key, entry] : m_entries) {
        if (IsLive(entry)) ++count;
    }
    co_return count;
}

}  // namespace Tavro::Core

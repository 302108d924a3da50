/*
 * Remembers normalized queries for each source with a running number, and lists them with the
 * latest first. Adding a query gives it the next number and reading sorts by that number, so no
 * clock is needed.
 */
#include "core/testing/InMemoryRecentQueryStore.h"

#include <algorithm>

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

InMemoryRecentQueryStore::InMemoryRecentQueryStore(QueryNormalizer normalize) : m_normalize(std::move(normalize)) {
    if (!m_normalize) throw ArgumentNullException("normalize");
}

Task<> InMemoryRecentQueryStore::AddQueryAsync(std::string sourceId, std::string text,
                                               CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    cancellationToken.ThrowIfCancellationRequested();
    std::string key = m_normalize(text);
    // A text that normalizes to nothing is dropped without an error and uses up no number.
    if (key.empty()) co_return;
    std::lock_guard lock(m_mutex);
    // A repeated query keeps one record and moves to the front: adding a, b, a to a new store
    // leaves b = 2 and a = 3, so a is listed first.
    m_queries[sourceId][key] = ++m_sequence;
}

Task<std::vector<std::string>> InMemoryRecentQueryStore::GetRecentQueriesAsync(std::string sourceId,
                                                                               std::int32_t maxCount,
                                                                               CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    StoreArguments::RequireCount(maxCount, "maxCount");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::int64_t, std::string>> ordered;
    for (const auto& [text, sequence] : m_queries[sourceId]) ordered.emplace_back(sequence, text);
    // The map is ordered by text, so the order of use has to be restored here; the numbers are
    // unique, so there are no ties.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> texts;
    for (const auto& item : ordered) {
        if (texts.size() >= static_cast<std::size_t>(maxCount)) break;
        texts.push_back(item.second);
    }
    co_return texts;
}

}  // namespace Tavro::Core

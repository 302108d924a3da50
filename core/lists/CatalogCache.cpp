/*
 * Lists are looked up by key and loaded on a miss. GetOrLoadAsync checks its loader and hands over
 * to the static coroutine LoadAsync, which works on the shared State under its mutex, as Clear
 * does.
 */
#include "core/lists/CatalogCache.h"

#include "core/Errors.h"

namespace Tavro::Core {

CatalogCache::CatalogCache(std::shared_ptr<IMetadataProvider> provider,
                           std::optional<std::chrono::milliseconds> timeToLive, std::shared_ptr<IClock> clock)
    : m_provider(std::move(provider)),
      m_timeToLive(timeToLive),
      m_clock(std::move(clock)),
      m_state(std::make_shared<State>()) {
    if (!m_provider) throw ArgumentNullException("provider");
    if (m_timeToLive && *m_timeToLive < std::chrono::milliseconds::zero()) {
        throw ArgumentOutOfRangeException("timeToLive", "The time-to-live must not be negative.");
    }
}

Task<CatalogCache::TitleList> CatalogCache::GetOrLoadAsync(std::string key, Loader loader,
                                                           CancellationToken cancellationToken) {
    if (!loader) throw ArgumentNullException("loader");
    // The coroutine gets copies and a shared State instead of this, so a pending load can outlive
    // the cache object.
    return LoadAsync(m_state, m_clock ? m_clock : Clock::Current(), m_timeToLive, std::move(key), std::move(loader),
                     cancellationToken);
}

Task<CatalogCache::TitleList> CatalogCache::LoadAsync(std::shared_ptr<State> state, std::shared_ptr<IClock> clock,
                                                      std::optional<std::chrono::milliseconds> timeToLive,
                                                      std::string key, Loader loader,
                                                      CancellationToken cancellationToken) {
    {
        std::lock_guard lock(state->Mutex);
        const auto found = state->Entries.find(key);
        if (found != state->Entries.end()) {
            // With a time-to-live of 1000 ms, an age of 1000 ms is fresh and 1001 ms is not.
            const bool fresh =
                timeToLive ? IsFresh(found->second.Titles, found->second.FetchedAt, clock->WallNow(), *timeToLive)
                           : !found->second.Titles.empty();
            if (fresh) {
                co_return found->second.Titles;
            }
        }
    }
    // The lock is released before the await, so a slow load blocks no other key; simultaneous
    // misses on one key each run the loader, and the last to finish sets the entry.
    auto load = loader(cancellationToken);
    TitleList titles = co_await load;
    if (!titles.empty()) {
        std::lock_guard lock(state->Mutex);
        // The age counts from the end of the load, not its start. A load still running during
        // Clear stores its list afterwards.
        state->Entries[key] = Entry{titles, clock->WallNow()};
    }
    co_return titles;
}

void CatalogCache::Clear() {
    std::lock_guard lock(m_state->Mutex);
    m_state->Entries.clear();
}

}  // namespace Tavro::Core

/*
 * Answers catalogue searches from a shared in-memory store and asks the provider only on a miss. A
 * call builds a key from all its search arguments, looks it up under the lock, releases the lock
 * while the provider works, then locks again to store the result and drop the least recently used
 * entries. Entries and Uses describe the same set of keys, and each entry points at its own list
 * node, so both must change together under the mutex. Titles by id go straight to the provider and
 * are not stored.
 */
#include "core/search/TitleSearchService.h"

#include "core/Errors.h"
#include "core/catalogue/IMetadataLookup.h"

namespace Tavro::Core {

SearchCache::SearchCache(std::shared_ptr<IMetadataProvider> provider,
                         std::optional<std::chrono::milliseconds> timeLimit, std::shared_ptr<IClock> clock)
    : m_provider(std::move(provider)),
      m_timeLimit(timeLimit),
      m_clock(std::move(clock)),
      m_state(std::make_shared<State>()) {
    if (!m_provider) throw ArgumentNullException("provider");
}

Task<SearchCache::TitleList> SearchCache::SearchFilmsAsync(std::string text, std::optional<std::int32_t> year,
                                                           std::int32_t page, std::optional<std::string> language,
                                                           CancellationToken cancellationToken) {
    // The clock is chosen on each call, so without an injected one a change of the current process
    // clock takes effect at the next search.
    return SearchAsync(m_provider, m_state, m_clock ? m_clock : Clock::Current(), m_timeLimit, false, std::move(text),
                       year, page, std::move(language), cancellationToken);
}

Task<SearchCache::TitleList> SearchCache::SearchSeriesAsync(std::string text, std::optional<std::int32_t> year,
                                                            std::int32_t page, std::optional<std::string> language,
                                                            CancellationToken cancellationToken) {
    return SearchAsync(m_provider, m_state, m_clock ? m_clock : Clock::Current(), m_timeLimit, true, std::move(text),
                       year, page, std::move(language), cancellationToken);
}

// A search that is still waiting for the provider stores its result after this, so the cache may
// not stay empty.
void SearchCache::Clear() {
    std::lock_guard lock(m_state->Mutex);
    m_state->Entries.clear();
    m_state->Uses.clear();
}

// Static, with the provider, state and clock passed by value: the coroutine frame owns them, so a
// search that is still running survives the destruction of the cache object.
Task<SearchCache::TitleList> SearchCache::SearchAsync(std::shared_ptr<IMetadataProvider> provider,
                                                      std::shared_ptr<State> state, std::shared_ptr<IClock> clock,
                                                      std::optional<std::chrono::milliseconds> limit, bool series,
                                                      std::string text, std::optional<std::int32_t> year,
                                                      std::int32_t page, std::optional<std::string> language,
                                                      CancellationToken cancellationToken) {
    // The raw pointer stays valid across the await because the provider parameter keeps the object
    // alive.
    auto* lookup = dynamic_cast<IMetadataLookup*>(provider.get());
    if (lookup == nullptr) co_return TitleList();

    // Text, year, page and language separated by characters that none of them holds.
    std::string key = std::string(series ? "s" : "f") + '\x1f' + text + '\x1f' +
                      (year ? std::to_string(*year) : std::string()) + '\x1f' + std::to_string(page) + '\x1f' +
                      language.value_or(std::string(1, '\x1e'));
    {
        // Scoped so that the mutex is released before the await; holding it there would block
        // other searches for the whole request and might unlock it on another thread.
        std::lock_guard lock(state->Mutex);
        const auto found = state->Entries.find(key);
        if (found != state->Entries.end()) {
            // Age counts from storing, and a hit does not renew it. With a limit of 1000 ms, an
            // entry aged 1000 ms is still used and one aged 1001 ms is fetched again.
            const bool expired = limit && clock->SteadyNow() - found->second.StoredAt > *limit;
            if (!expired) {
                // splice moves the node to the front without invalidating iterators, so the
                // entry's Use stays correct.
                state->Uses.splice(state->Uses.begin(), state->Uses, found->second.Use);
                co_return found->second.Titles;
            }
            // The list node goes first, since its iterator is read from the entry that the next
            // line destroys.
            state->Uses.erase(found->second.Use);
            state->Entries.erase(found);
        }
    }

    auto search = series ? lookup->SearchSeriesAsync(text, year, page, language, cancellationToken)
                         : lookup->SearchFilmsAsync(text, year, page, language, cancellationToken);
    // An exception or cancellation leaves here, before anything is stored, so the next call asks
    // the provider again.
    TitleList titles = co_await search;

    std::lock_guard lock(state->Mutex);
    // Looked up anew because another caller may have stored the same key during the await. Its
    // entry is replaced; otherwise emplace would keep the old entry and the new list node would
    // have no owner.
    const auto found = state->Entries.find(key);
    if (found != state->Entries.end()) {
        state->Uses.erase(found->second.Use);
        state->Entries.erase(found);
    }
    state->Uses.push_front(key);
    state->Entries.emplace(key, Entry{titles, clock->SteadyNow(), state->Uses.begin()});
    while (state->Entries.size() > Capacity) {
        // The back of the list is the least recently used key. The map entry is erased first
        // because the key is read from the node that pop_back destroys.
        state->Entries.erase(state->Uses.back());
        state->Uses.pop_back();
    }
    co_return titles;
}

TitleSearchService::TitleSearchService(std::shared_ptr<SearchCache> cache, std::shared_ptr<IMetadataProvider> provider)
    : m_cache(std::move(cache)), m_provider(std::move(provider)) {
    if (!m_cache) throw ArgumentNullException("cache");
    if (!m_provider) throw ArgumentNullException("provider");
}

Task<TitleSearchService::TitleList> TitleSearchService::SearchFilmsAsync(std::string text,
                                                                         std::optional<std::int32_t> year,
                                                                         std::int32_t page,
                                                                         std::optional<std::string> language,
                                                                         CancellationToken cancellationToken) {
    return m_cache->SearchFilmsAsync(std::move(text), year, page, std::move(language), cancellationToken);
}

Task<TitleSearchService::TitleList> TitleSearchService::SearchSeriesAsync(std::string text,
                                                                          std::optional<std::int32_t> year,
                                                                          std::int32_t page,
                                                                          std::optional<std::string> language,
                                                                          CancellationToken cancellationToken) {
    return m_cache->SearchSeriesAsync(std::move(text), year, page, std::move(language), cancellationToken);
}

namespace {

// A free coroutine holding its own provider reference, so the fetch does not depend on the service
// object staying alive.
Task<std::optional<CatalogTitle>> GetTitleCoreAsync(std::shared_ptr<IMetadataProvider> provider, std::string titleId,
                                                    std::optional<std::string> language,
                                                    CancellationToken cancellationToken) {
    auto* lookup = dynamic_cast<IMetadataLookup*>(provider.get());
    if (lookup == nullptr) co_return std::nullopt;
    auto fetch = lookup->GetTitleMediaAsync(std::move(titleId), std::move(language), cancellationToken);
    co_return co_await fetch;
}

}  // namespace

Task<std::optional<CatalogTitle>> TitleSearchService::GetTitleAsync(std::string titleId,
                                                                    std::optional<std::string> language,
                                                                    CancellationToken cancellationToken) {
    return GetTitleCoreAsync(m_provider, std::move(titleId), std::move(language), cancellationToken);
}

}  // namespace Tavro::Core

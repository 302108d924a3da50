#pragma once

#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/async/Clock.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IMetadataProvider.h"

namespace Tavro::Core {

// Catalogue lists kept in memory by list key, each with the moment it was fetched; a list is
// served again while it is fresh. Without a time-to-live a fetched list stays fresh until Clear.
// Thread-safe.
class CatalogCache {
public:
    using TitleList = std::vector<CatalogTitle>;
    using Loader = std::function<Task<TitleList>(CancellationToken)>;

    // `timeToLive` none keeps lists until Clear; `clock` none uses the process clock.
    explicit CatalogCache(std::shared_ptr<IMetadataProvider> provider,
                          std::optional<std::chrono::milliseconds> timeToLive = std::nullopt,
                          std::shared_ptr<IClock> clock = nullptr);

    // Whether a cached list may still be shown, tested in this order: the list is present, it has
    // at least one element, the fetch time is present, and now minus the fetch time is at most the
    // time-to-live (so a fetch time in the future counts as fresh). `list` may be a collection, a
    // pointer, a std::shared_ptr or a std::optional of one (null or none: not fresh).
    template <class List>
    static bool IsFresh(const List& list, std::optional<std::chrono::system_clock::time_point> fetchedAt,
                        std::chrono::system_clock::time_point now, std::chrono::milliseconds timeToLive);

    const std::shared_ptr<IMetadataProvider>& Provider() const noexcept { return m_provider; }

    // The cached list under the key while it is fresh; otherwise the loader's list, which is kept
    // (an empty list is returned but never kept). A failed load keeps nothing and propagates.
    Task<TitleList> GetOrLoadAsync(std::string key, Loader loader, CancellationToken cancellationToken = {});
    // Forgets every list.
    void Clear();

private:
    struct Entry {
        TitleList Titles;
        std::chrono::system_clock::time_point FetchedAt;
    };
    struct State {
        std::mutex Mutex;
        std::map<std::string, Entry> Entries;
    };

    static Task<TitleList> LoadAsync(std::shared_ptr<State> state, std::shared_ptr<IClock> clock,
                                     std::optional<std::chrono::milliseconds> timeToLive, std::string key,
                                     Loader loader, CancellationToken cancellationToken);

    std::shared_ptr<IMetadataProvider> m_provider;
    std::optional<std::chrono::milliseconds> m_timeToLive;
    std::shared_ptr<IClock> m_clock;
    std::shared_ptr<State> m_state;
};

template <class List>
bool CatalogCache::IsFresh(const List& list, std::optional<std::chrono::system_clock::time_point> fetchedAt,
                           std::chrono::system_clock::time_point now, std::chrono::milliseconds timeToLive) {
    using L = std::remove_cvref_t<List>;
    if constexpr (std::is_pointer_v<L> || std::is_null_pointer_v<L>) {
        if (list == nullptr) return false;
        return IsFresh(*list, fetchedAt, now, timeToLive);
    } else if constexpr (requires {
                             list.get();
                             list == nullptr;
                         }) {
        if (list == nullptr) return false;
        return IsFresh(*list, fetchedAt, now, timeToLive);
    } else if constexpr (requires {
                             list.has_value();
                             *list;
                         }) {
        if (!list.has_value()) return false;
        return IsFresh(*list, fetchedAt, now, timeToLive);
    } else {
        if (std::empty(list)) return false;
        if (!fetchedAt) return false;
        // Rounded up to whole milliseconds, so the comparison is exact and cannot overflow.
        return std::chrono::ceil<std::chrono::milliseconds>(now - *fetchedAt) <= timeToLive;
    }
}

}  // namespace Tavro::Core

#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Clock.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IMetadataProvider.h"

namespace Tavro::Core {

// The catalogue searches by text, kept in memory (the most recent 256 searches) so that the
// files of one result page that parse to the same title cost one request. Searches go to the
// provider's lookups (IMetadataLookup); a provider without lookups finds nothing. Failures are
// not kept. Thread-safe.
class SearchCache {
public:
    using TitleList = std::vector<CatalogTitle>;
    static constexpr std::size_t Capacity = 256;

    // `timeLimit` none keeps results until they are crowded out; `clock` none uses the process clock.
    explicit SearchCache(std::shared_ptr<IMetadataProvider> provider,
                         std::optional<std::chrono::milliseconds> timeLimit = std::nullopt,
                         std::shared_ptr<IClock> clock = nullptr);

    Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                     std::optional<std::string> language, CancellationToken cancellationToken = {});
    Task<TitleList> SearchSeriesAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                      std::optional<std::string> language, CancellationToken cancellationToken = {});
    void Clear();

private:
    struct Entry {
        TitleList Titles;
        std::chrono::steady_clock::time_point StoredAt;
        std::list<std::string>::iterator Use;
    };
    struct State {
        std::mutex Mutex;
        std::map<std::string, Entry> Entries;
        std::list<std::string> Uses;  // most recent first
    };

    static Task<TitleList> SearchAsync(std::shared_ptr<IMetadataProvider> provider, std::shared_ptr<State> state,
                                       std::shared_ptr<IClock> clock, std::optional<std::chrono::milliseconds> limit,
                                       bool series, std::string text, std::optional<std::int32_t> year,
                                       std::int32_t page, std::optional<std::string> language,
                                       CancellationToken cancellationToken);

    std::shared_ptr<IMetadataProvider> m_provider;
    std::optional<std::chrono::milliseconds> m_timeLimit;
    std::shared_ptr<IClock> m_clock;
    std::shared_ptr<State> m_state;
};

// The catalogue title search used to match files to titles: cached text searches and titles by id.
class TitleSearchService {
public:
    using TitleList = std::vector<CatalogTitle>;

    TitleSearchService(std::shared_ptr<SearchCache> cache, std::shared_ptr<IMetadataProvider> provider);

    Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                     std::optional<std::string> language, CancellationToken cancellationToken = {});
    Task<TitleList> SearchSeriesAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                      std::optional<std::string> language, CancellationToken cancellationToken = {});
    // The title with that id, or none (also when the provider has no lookups).
    Task<std::optional<CatalogTitle>> GetTitleAsync(std::string titleId, std::optional<std::string> language,
                                                    CancellationToken cancellationToken = {});

private:
    std::shared_ptr<SearchCache> m_cache;
    std::shared_ptr<IMetadataProvider> m_provider;
};

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/CreditInfo.h"
#include "core/catalogue/TitleIdentifiers.h"
#include "core/trailers/TrailerVideo.h"

namespace Tavro::Core {

// Title lookups of the catalogue: search by text, a title by id, its identifiers, its trailer
// links, one episode of a series, and a credited person. Optional: the metadata provider object
// implements it when it offers lookups (callers find it with a dynamic_cast on the provider);
// without it there is no catalogue metadata. Concurrency and failures as IMetadataProvider.
class IMetadataLookup {
public:
    using TitleList = std::vector<CatalogTitle>;
    using Language = std::optional<std::string>;

    virtual ~IMetadataLookup() = default;

    // Films matching a search text, optionally of one year; page from 1. An empty text finds nothing.
    virtual Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                             Language language, CancellationToken cancellationToken = {}) = 0;
    // A title by id, or none when unknown.
    virtual Task<std::optional<CatalogTitle>> GetTitleMediaAsync(std::string titleId, Language language,
                                                                 CancellationToken cancellationToken = {}) = 0;
    // The outside identifiers of a title, or none when unknown.
    virtual Task<std::optional<TitleIdentifiers>> LookUpTitleAsync(std::string titleId,
                                                                   CancellationToken cancellationToken = {}) = 0;
    // The trailer videos of a title (empty when it has none).
    virtual Task<std::vector<TrailerVideo>> GetTitleLinksAsync(std::string titleId,
                                                               CancellationToken cancellationToken = {}) = 0;
    // Series matching a search text; arguments as SearchFilmsAsync.
    virtual Task<TitleList> SearchSeriesAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                              Language language, CancellationToken cancellationToken = {}) = 0;
    // One episode of a series as a title with its Episode record, or none when unknown.
    virtual Task<std::optional<CatalogTitle>> GetTitleByKeyAsync(std::string seriesKey, std::int32_t season,
                                                                 std::int32_t episode, Language language,
                                                                 CancellationToken cancellationToken = {}) = 0;
    // What the title grid shows about a credited person, or none when unknown.
    virtual Task<std::optional<CreditInfo>> GetGridExtraTitlesAsync(std::string creditId, Language language,
                                                                    CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

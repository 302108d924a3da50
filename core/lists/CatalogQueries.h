#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/lists/CatalogCache.h"

namespace Tavro::Core {

// The two catalogue lists that both the main browse screen and the preview channel show, served
// through the catalogue cache so that one fetch serves both.
class CatalogQueries {
public:
    using TitleList = std::vector<CatalogTitle>;

    CatalogQueries(std::shared_ptr<CatalogCache> cache, std::shared_ptr<IMetadataProvider> provider);

    Task<TitleList> GetFeaturedListAsync(std::int32_t kind, std::optional<std::string> language,
                                         CancellationToken cancellationToken = {});
    Task<TitleList> GetSecondFeaturedListAsync(std::optional<std::string> language, std::int32_t kind,
                                               std::optional<std::string> contentCode,
                                               CancellationToken cancellationToken = {});
    // Forgets the cached lists (after the provider's own cache was cleared).
    void ClearCache();

private:
    std::shared_ptr<CatalogCache> m_cache;
    std::shared_ptr<IMetadataProvider> m_provider;
};

}  // namespace Tavro::Core

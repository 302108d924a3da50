#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/library/IStreamResolverStore.h"
#include "core/logging/Logger.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"

namespace Tavro::Core {

// The title filter of catalogue-only (age-limited) profiles. Every title gets a minimum age
// from its genres (MinimumAgeOf); a title whose list entry carries no genres is looked up once
// through the provider's lookups. What is learnt is kept per title id in the resolver store, so
// later lists (which often lack genres) are judged the same way. A catalogue-only profile sees
// the titles whose minimum age is within its age limit; titles of unknown age are hidden unless
// an age for them is configured. Other profiles see every title.
class StreamResolver {
public:
    // `loggerFactory` none uses the default factory; `maxConcurrentLookups` none allows 4 title
    // lookups at once; `unknownTitleAge` none hides titles of unknown age from catalogue-only
    // profiles, a value treats them as of that age.
    StreamResolver(std::shared_ptr<IStreamResolverStore> store, std::shared_ptr<IMetadataProvider> provider,
                   std::shared_ptr<IUserPreferences> preferences, std::shared_ptr<IProfileContext> profileContext,
                   std::shared_ptr<IAppSettings> settings, std::shared_ptr<LoggerFactory> loggerFactory = nullptr,
                   std::optional<std::int32_t> maxConcurrentLookups = std::nullopt,
                   std::optional<std::int32_t> unknownTitleAge = std::nullopt);

    // The titles the current profile may be shown, in the given order. Cancellation and
    // storage failures propagate; a failed lookup leaves the title's age unknown.
    Task<std::vector<CatalogTitle>> FilterTitlesAsync(std::vector<CatalogTitle> titles,
                                                      CancellationToken cancellationToken = {}) const;

    // The minimum viewer age of genres (English and Czech names): 0 for family, animation and
    // music; 6 for comedy, adventure, fantasy and documentaries; 15 for horror, thrillers, crime
    // and war; 12 for everything else. The highest genre counts; none without genres.
    static std::optional<std::int32_t> MinimumAgeOf(const std::vector<std::string>& genres);

private:
    struct Services;
    static Task<std::vector<CatalogTitle>> FilterCoreAsync(std::shared_ptr<Services> services,
                                                           std::vector<CatalogTitle> titles,
                                                           CancellationToken cancellationToken);
    static Task<std::optional<std::int32_t>> LookUpAgeAsync(std::shared_ptr<Services> services, std::string titleId,
                                                            std::optional<std::string> language,
                                                            CancellationToken cancellationToken);

    std::shared_ptr<Services> m_services;
};

}  // namespace Tavro::Core

/*
 * Turns each list request into a cache key and a loader, and lets the shared cache decide whether
 * the loader runs. Only the loaders reach the metadata provider. Both getters build the key with
 * KeyOf from the same arguments their loader passes on, so a new argument has to go into both.
 */
#include "core/lists/CatalogQueries.h"

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

// List keys: the list, then its arguments, separated by a character none of them holds.
std::string KeyOf(const char* list, std::int32_t kind, const std::optional<std::string>& language,
                  const std::optional<std::string>& code) {
    std::string key(list);
    key += '\x1f';
    key += std::to_string(kind);
    key += '\x1f';
    // A missing value is written as 0x1E, which keeps it apart from an empty text: kind 2,
    // language "en" and no code end the key with 2, 0x1F, en, 0x1F, 0x1E.
    key += language.value_or(std::string(1, '\x1e'));
    key += '\x1f';
    key += code.value_or(std::string(1, '\x1e'));
    return key;
}

}  // namespace

CatalogQueries::CatalogQueries(std::shared_ptr<CatalogCache> cache, std::shared_ptr<IMetadataProvider> provider)
    : m_cache(std::move(cache)), m_provider(std::move(provider)) {
    // The members are tested because the parameters have already been moved from.
    if (!m_cache) throw ArgumentNullException("cache");
    if (!m_provider) throw ArgumentNullException("provider");
}

Task<CatalogQueries::TitleList> CatalogQueries::GetFeaturedListAsync(std::int32_t kind,
                                                                     std::optional<std::string> language,
                                                                     CancellationToken cancellationToken) {
    // The loader captures its own reference to the provider instead of this object, so it can
    // still run after this object is gone.
    auto provider = m_provider;
    return m_cache->GetOrLoadAsync(
        KeyOf("featured", kind, language, std::nullopt),
        [provider, kind, language](CancellationToken token) {
            return provider->GetFeaturedListAsync(kind, language, token);
        },
        cancellationToken);
}

Task<CatalogQueries::TitleList> CatalogQueries::GetSecondFeaturedListAsync(std::optional<std::string> language,
                                                                           std::int32_t kind,
                                                                           std::optional<std::string> contentCode,
                                                                           CancellationToken cancellationToken) {
    // The provider reads "" as no code.
    if (contentCode && contentCode->empty()) contentCode.reset();
    auto provider = m_provider;
    // Built after the reset above, so that "" and no code share one entry.
    return m_cache->GetOrLoadAsync(
        KeyOf("second", kind, language, contentCode),
        [provider, kind, language, contentCode](CancellationToken token) {
            return provider->GetSecondFeaturedListAsync(language, kind, contentCode, token);
        },
        cancellationToken);
}

void CatalogQueries::ClearCache() { m_cache->Clear(); }

}  // namespace Tavro::Core

#pragma once

// The catalogue from TMDb (api.themoviedb.org, v3), with the viewer's own access key.
//
// - The key is read from the credential store (TmdbApiKeySetting) on every request; when none is
//   stored, the configuration value given at creation serves as the key. A key that contains a
//   '.' is an API Read Access Token and goes in the Authorization header; any other is a v3 API
//   key and goes in the api_key parameter. The key never appears in logs or error messages.
// - Language: the culture name of the catalogue options ("cs", "cs-CZ"; none = the API's
//   default); its country part is the region of film lists, searches and discovery.
// - Answers are cached in memory (lists one hour, details six, image configuration and genres a
//   day; CatalogCache.IsFresh decides), identical requests in flight are shared, and
//   ClearCacheAsync empties the cache. Remembered title matches are kept in a settings store.
// - Failures: a missing or refused key raises TmdbAccessKeyException (an HTTP request error,
//   status 401 when refused); 404 yields none or an empty list; 429 waits as its Retry-After says
//   (within the caller's cancellation, at most MaxRetryWait) and retries once; any other failed
//   status, a transport failure and an answer that is not the expected JSON raise
//   HttpRequestException. Remembered-title operations raise the store's StorageError.
// - Thread-safe; tasks complete on the HTTP client's threads.
//
// Title ids: see TmdbTitleId. List selectors: see TmdbListSelector. The lists:
//   GetFeaturedListAsync        0: trending films of the week; 1: trending series of the week
//   GetSecondFeaturedListAsync  0: films in cinemas; 1: series on the air; with a content code
//                               (a two-letter region): the region's most popular films / series
//   GetRowList1Async            popular series (with a code: the region's popular series)
//   GetRowList2Async            popular films
//   GetRowList3Async            top-rated films (with a code: the region's top-rated films)
//   GetRowList4Async            top-rated series
//   GetRowList5Async            upcoming films
//   GetRowList6Async            series airing today
//   categories                  genres; list mode 0 most popular, 1 top rated, 2 newest
//   grids                       recommendations for a title, a collection's films, a person's titles

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/http/IHttpClient.h"
#include "core/settings/ISettingsStore.h"
#include "metadata/tmdb/TmdbAccessKeyException.h"
#include "metadata/tmdb/TmdbApiKeySetting.h"
#include "metadata/tmdb/TmdbListSelector.h"
#include "metadata/tmdb/TmdbMetadataProviderOptions.h"
#include "metadata/tmdb/TmdbTitleId.h"

namespace Tavro::Metadata::Tmdb {

namespace detail {
struct ProviderState;
}

class TmdbMetadataProvider final : public Core::IMetadataProvider, public Core::IMetadataLookup {
public:
    using TitleList = Core::IMetadataProvider::TitleList;
    using Language = Core::IMetadataProvider::Language;
    using CancellationToken = Core::CancellationToken;
    template <class T = void>
    using Task = Core::Task<T>;

    // Outcomes of TestKeyAsync.
    static constexpr std::int32_t KeyAccepted = 0;    // the service accepted the key
    static constexpr std::int32_t KeyRefused = 1;     // the key is malformed or the service refused it
    static constexpr std::int32_t KeyNotChecked = 2;  // the service could not be asked (network, its failure)

    // `settingsStore` holds the viewer's key (TmdbApiKeySetting); `configurationValue` is the
    // configured key used when the viewer stored none (none or blank: no such key); `httpClient`
    // is the application's shared client. Registers the client (weakly: while it lives) and the
    // base address for TestKeyAsync.
    TmdbMetadataProvider(std::shared_ptr<Core::ISettingsStore> settingsStore,
                         std::optional<std::string> configurationValue, std::shared_ptr<Core::IHttpClient> httpClient,
                         TmdbMetadataProviderOptions options = {});
    ~TmdbMetadataProvider() override;
    TmdbMetadataProvider(const TmdbMetadataProvider&) = delete;
    TmdbMetadataProvider& operator=(const TmdbMetadataProvider&) = delete;

    // ---- the key step's checks ----

    // Whether the text (surrounding white space ignored) has the form of a TMDb key: 32 hex digits
    // (v3 API key) or a read access token (three dot-separated base64url parts, starting "eyJ").
    // No network.
    static bool IsWellFormedKey(std::string key);
    // Tries the key against the service (GET /authentication) through the client registered last
    // (by a provider or UseKeyTestClient): KeyAccepted, KeyRefused or KeyNotChecked. Stores
    // nothing. Without a registered client: InvalidOperationException.
    static Task<std::int32_t> TestKeyAsync(std::string key, CancellationToken cancellationToken = {});
    // The same through the given client and base address.
    static Task<std::int32_t> TestKeyAsync(std::string key, std::shared_ptr<Core::IHttpClient> httpClient,
                                           std::string baseAddress, CancellationToken cancellationToken = {});
    // Registers the client (kept alive) and base address that TestKeyAsync(key) uses.
    static void UseKeyTestClient(std::shared_ptr<Core::IHttpClient> httpClient,
                                 std::string baseAddress = std::string(TmdbDefaultBaseAddress));

    // ---- IMetadataProvider ----
    Task<TitleList> GetCategoryTitlesAsync(std::int32_t categoryId, Language language, std::int32_t listMode,
                                           CancellationToken cancellationToken = {}) override;
    Task<std::vector<Core::CatalogSection>> GetCategoriesAsync(Language language,
                                                               CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetOtherCategoryTitlesAsync(std::int32_t categoryId, Language language, std::int32_t listMode,
                                                CancellationToken cancellationToken = {}) override;
    Task<std::vector<Core::CatalogSection>> GetOtherCategoriesAsync(Language language,
                                                                    CancellationToken cancellationToken = {}) override;
    // Page 1 of the selector's list.
    Task<TitleList> GetListScreenTitlesAsync(std::string listSelector, Language language,
                                             CancellationToken cancellationToken = {}) override;
    // A page (from 1) of the selector's list, in the language of the latest call; past the last
    // page (or past 500) an empty list.
    Task<TitleList> GetMoreTitlesAsync(std::string listSelector, std::int32_t page,
                                       CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetFeaturedListAsync(std::int32_t kind, Language language,
                                         CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetSecondFeaturedListAsync(Language language, std::int32_t kind,
                                               std::optional<std::string> contentCode,
                                               CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList1Async(Language language, std::optional<std::string> contentCode,
                                     CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList2Async(Language language, CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList3Async(Language language, std::optional<std::string> contentCode,
                                     CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList4Async(Language language, CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList5Async(Language language, CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList6Async(Language language, CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetGridTitlesAsync(std::string titleId, Language language,
                                       CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetGridTitles2Async(std::string groupId, Language language,
                                        CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetGridTitles3Async(std::string creditId, Language language,
                                        CancellationToken cancellationToken = {}) override;
    Task<std::optional<Core::CatalogTitle>> GetRememberedTitleAsync(std::string sourceId, std::string fileKey,
                                                                    CancellationToken cancellationToken = {}) override;
    Task<> RememberTitleAsync(std::string sourceId, std::string fileKey, std::optional<Core::CatalogTitle> title,
                              CancellationToken cancellationToken = {}) override;
    // True when a key is stored or configured and the service accepts it.
    Task<bool> CheckAccessAsync(CancellationToken cancellationToken = {}) override;
    Task<> ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey, std::string kind,
                                      CancellationToken cancellationToken = {}) override;
    Task<std::optional<Core::CatalogTitle>> GetSeriesAsync(std::string titleId, Language language,
                                                           CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetSeasonEpisodesAsync(std::string titleId, std::int32_t season, Language language,
                                           CancellationToken cancellationToken = {}) override;
    Task<> ClearCacheAsync(CancellationToken cancellationToken = {}) override;

    // ---- IMetadataLookup ----
    // The text may also be an IMDb id ("tt0133093", also inside a link), a TMDb page address
    // (".../movie/603", ".../tv/1399") or a title id of this provider: then the title it names.
    Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                     Language language, CancellationToken cancellationToken = {}) override;
    Task<std::optional<Core::CatalogTitle>> GetTitleMediaAsync(std::string titleId, Language language,
                                                               CancellationToken cancellationToken = {}) override;
    // PrimaryId: the IMDb id ("" when unknown); SecondaryId: the TMDb id. An episode yields its
    // series' identifiers. In the language of the latest call (the answer is shared with the
    // title's details).
    Task<std::optional<Core::TitleIdentifiers>> LookUpTitleAsync(std::string titleId,
                                                                 CancellationToken cancellationToken = {}) override;
    // The title's trailers and teasers, best first: YouTube, trailers before teasers, official
    // first, the catalogue language, then English, then the newest.
    Task<std::vector<Core::TrailerVideo>> GetTitleLinksAsync(std::string titleId,
                                                             CancellationToken cancellationToken = {}) override;
    Task<TitleList> SearchSeriesAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                      Language language, CancellationToken cancellationToken = {}) override;
    Task<std::optional<Core::CatalogTitle>> GetTitleByKeyAsync(std::string seriesKey, std::int32_t season,
                                                               std::int32_t episode, Language language,
                                                               CancellationToken cancellationToken = {}) override;
    // The person's biography (English when the catalogue language has none).
    Task<std::optional<Core::CreditInfo>> GetGridExtraTitlesAsync(std::string creditId, Language language,
                                                                  CancellationToken cancellationToken = {}) override;

private:
    std::shared_ptr<detail::ProviderState> m_state;
};

}  // namespace Tavro::Metadata::Tmdb

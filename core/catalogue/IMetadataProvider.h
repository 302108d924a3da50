#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/CatalogSection.h"
#include "core/catalogue/CatalogTitle.h"

namespace Tavro::Core {

// Supplies the catalogue: lists of titles for the rows and grids, categories, series with their
// seasons, and the titles remembered for stream files. Every list is in provider order and never
// absent (an empty list when there is nothing). `language` is the text MetadataLanguage::GetAsync
// yields (none = the provider's default). A `contentCode` of "" counts as none. Calls arrive
// concurrently from any thread (ten at once from the main browse screen). Failures are exceptions
// (HTTP errors, OperationCanceledException; the remembered-title operations raise the storage
// error when their store fails); argument errors name the parameter.
class IMetadataProvider {
public:
    using TitleList = std::vector<CatalogTitle>;
    using Language = std::optional<std::string>;

    virtual ~IMetadataProvider() = default;

    // Titles of one category of the first kind (films); listMode 0, 1 or 2 chooses the ordering.
    virtual Task<TitleList> GetCategoryTitlesAsync(std::int32_t categoryId, Language language, std::int32_t listMode,
                                                   CancellationToken cancellationToken = {}) = 0;
    virtual Task<std::vector<CatalogSection>> GetCategoriesAsync(Language language,
                                                                 CancellationToken cancellationToken = {}) = 0;
    // The same for the second kind (series).
    virtual Task<TitleList> GetOtherCategoryTitlesAsync(std::int32_t categoryId, Language language,
                                                        std::int32_t listMode,
                                                        CancellationToken cancellationToken = {}) = 0;
    virtual Task<std::vector<CatalogSection>> GetOtherCategoriesAsync(Language language,
                                                                      CancellationToken cancellationToken = {}) = 0;

    // The catalogue list screen's titles, and further pages (page from 1) of a row or grid list.
    virtual Task<TitleList> GetListScreenTitlesAsync(std::string listSelector, Language language,
                                                     CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetMoreTitlesAsync(std::string listSelector, std::int32_t page,
                                               CancellationToken cancellationToken = {}) = 0;

    // The two shared lists of the main browse screen and the home-screen preview channel.
    // kind 0 or 1 chooses the featured list; the second list takes kind 0 and an optional content code.
    virtual Task<TitleList> GetFeaturedListAsync(std::int32_t kind, Language language,
                                                 CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetSecondFeaturedListAsync(Language language, std::int32_t kind,
                                                       std::optional<std::string> contentCode,
                                                       CancellationToken cancellationToken = {}) = 0;

    // One list per catalogue row of the main browse screen, in row order.
    virtual Task<TitleList> GetRowList1Async(Language language, std::optional<std::string> contentCode,
                                             CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetRowList2Async(Language language, CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetRowList3Async(Language language, std::optional<std::string> contentCode,
                                             CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetRowList4Async(Language language, CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetRowList5Async(Language language, CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetRowList6Async(Language language, CancellationToken cancellationToken = {}) = 0;

    // The title grid's lists: titles related to a title id, titles of a group id, titles of a credit id.
    virtual Task<TitleList> GetGridTitlesAsync(std::string titleId, Language language,
                                               CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetGridTitles2Async(std::string groupId, Language language,
                                                CancellationToken cancellationToken = {}) = 0;
    virtual Task<TitleList> GetGridTitles3Async(std::string creditId, Language language,
                                                CancellationToken cancellationToken = {}) = 0;

    // The title remembered for a stream file, or none (never matched, or a none match remembered).
    virtual Task<std::optional<CatalogTitle>> GetRememberedTitleAsync(std::string sourceId, std::string fileKey,
                                                                      CancellationToken cancellationToken = {}) = 0;
    // Remembers the title matched to a stream file; a none match is remembered as well.
    virtual Task<> RememberTitleAsync(std::string sourceId, std::string fileKey, std::optional<CatalogTitle> title,
                                      CancellationToken cancellationToken = {}) = 0;
    // Whether the provider can be used with the stored access key.
    virtual Task<bool> CheckAccessAsync(CancellationToken cancellationToken = {}) = 0;
    // Forgets the remembered match of a stream file; `kind` is MetadataMatchKey.
    virtual Task<> ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey, std::string kind,
                                              CancellationToken cancellationToken = {}) = 0;

    // A series with its SeasonCount, or none when unknown.
    virtual Task<std::optional<CatalogTitle>> GetSeriesAsync(std::string titleId, Language language,
                                                             CancellationToken cancellationToken = {}) = 0;
    // The episodes of one season, in episode order, each with its Episode record.
    virtual Task<TitleList> GetSeasonEpisodesAsync(std::string titleId, std::int32_t season, Language language,
                                                   CancellationToken cancellationToken = {}) = 0;
    // Empties the provider's caches (not the remembered titles).
    virtual Task<> ClearCacheAsync(CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

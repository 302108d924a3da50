/*
 * Serves canned catalogue data from in-memory tables behind one mutex. A test fills the tables
 * through the setters, hands the object to the code under test as its provider, and afterwards
 * reads back the recorded calls and the remembered titles. Related operations share a table and
 * are told apart by an enum in its key, so equal ids in different lists or grids do not collide.
 * No setter takes a Language and no table is keyed by one, so a test cannot script different
 * titles per language. The second class wraps a shared pointer to the first, so both draw on one
 * script and one call record.
 */
#pragma once

// A scripted metadata provider (with lookups) for tests of the folders that use one. The test sets
// the lists, categories, grids, series seasons and the titles that lookups find; the provider
// answers from them (unscripted lists are empty, unknown ids give none) and keeps remembered
// titles in memory. Argument checks are those of the real providers. Failures can be scripted per
// operation (by member name, e.g. "GetFeaturedListAsync") and every call is recorded by name.
// Thread-safe; tasks complete inline. FakeMetadataProviderWithoutLookup serves the same data
// without IMetadataLookup, for callers that must cope with a provider that has no lookups.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"

namespace Tavro::Core::Testing {

// Both interfaces are public bases, so a dynamic_cast from IMetadataProvider to IMetadataLookup
// succeeds on this class and gives null on the wrapper below. The aliases take TitleList and
// Language from IMetadataProvider explicitly, which keeps the names unambiguous here even if both
// bases declare them.
class FakeMetadataProvider : public IMetadataProvider, public IMetadataLookup {
public:
    using TitleList = IMetadataProvider::TitleList;
    using Language = IMetadataProvider::Language;

    // The lists of the main browse screen and the preview channel.
    enum class List { Featured0, Featured1, SecondFeatured, RowList1, RowList2, RowList3, RowList4, RowList5, RowList6 };
    // The title grid's lists: related to a title, of a group, of a credit.
    enum class Grid { Related, Group, Credit };
    // Films (first category kind, film search) and series (second kind, series search).
    enum class Kind { Film, Series };

    // ---- IMetadataProvider ----
    Task<TitleList> GetCategoryTitlesAsync(std::int32_t categoryId, Language language, std::int32_t listMode,
                                           CancellationToken cancellationToken = {}) override;
    Task<std::vector<CatalogSection>> GetCategoriesAsync(Language language,
                                                         CancellationToken cancellationToken = {}) override;
    // The two "Other" calls are the second category kind: their data comes from AddCategory with
    // Kind::Series, while the two calls above use Kind::Film.
    Task<TitleList> GetOtherCategoryTitlesAsync(std::int32_t categoryId, Language language, std::int32_t listMode,
                                                CancellationToken cancellationToken = {}) override;
    Task<std::vector<CatalogSection>> GetOtherCategoriesAsync(Language language,
                                                              CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetListScreenTitlesAsync(std::string listSelector, Language language,
                                             CancellationToken cancellationToken = {}) override;
    // Each page is scripted on its own, because the key is the selector together with the page.
    // SetMoreTitles("a", 2, titles) answers page 2 of "a" and leaves page 3 empty.
    Task<TitleList> GetMoreTitlesAsync(std::string listSelector, std::int32_t page,
                                       CancellationToken cancellationToken = {}) override;
    // Two scripted lists stand behind this one call, Featured0 and Featured1. A failure is
    // scripted by member name, so it hits both of them.
    Task<TitleList> GetFeaturedListAsync(std::int32_t kind, Language language,
                                         CancellationToken cancellationToken = {}) override;
    // List has a single SecondFeatured value, so a test can vary this answer by content code but
    // not by kind.
    Task<TitleList> GetSecondFeaturedListAsync(Language language, std::int32_t kind,
                                               std::optional<std::string> contentCode,
                                               CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList1Async(Language language, std::optional<std::string> contentCode,
                                     CancellationToken cancellationToken = {}) override;
    // There is no content code to ask with here, so script this list without one; an entry set for
    // a code is out of this call's reach.
    Task<TitleList> GetRowList2Async(Language language, CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList3Async(Language language, std::optional<std::string> contentCode,
                                     CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList4Async(Language language, CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList5Async(Language language, CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetRowList6Async(Language language, CancellationToken cancellationToken = {}) override;
    // The three grid calls differ in what their id means: a title for Grid::Related, a group for
    // Grid::Group and a credit for Grid::Credit. SetGridTitles needs the matching enum value for
    // its key to be found.
    Task<TitleList> GetGridTitlesAsync(std::string titleId, Language language,
                                       CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetGridTitles2Async(std::string groupId, Language language,
                                        CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetGridTitles3Async(std::string creditId, Language language,
                                        CancellationToken cancellationToken = {}) override;
    // The result is a single optional, so a match remembered as "none" and a file never remembered
    // look the same to the caller. RememberedTitles() does tell them apart, since only the first
    // has an entry.
    Task<std::optional<CatalogTitle>> GetRememberedTitleAsync(std::string sourceId, std::string fileKey,
                                                              CancellationToken cancellationToken = {}) override;
    Task<> RememberTitleAsync(std::string sourceId, std::string fileKey, std::optional<CatalogTitle> title,
                              CancellationToken cancellationToken = {}) override;
    Task<bool> CheckAccessAsync(CancellationToken cancellationToken = {}) override;
    // The kind is not part of the key of m_remembered: one source id and file key have one entry,
    // whichever kind of title was stored there.
    Task<> ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey, std::string kind,
                                      CancellationToken cancellationToken = {}) override;
    // Finds titles added as Kind::Series. AddTitle defaults to Kind::Film, so a series added
    // without its kind is filed as a film and is not served here.
    Task<std::optional<CatalogTitle>> GetSeriesAsync(std::string titleId, Language language,
                                                     CancellationToken cancellationToken = {}) override;
    // Episodes come from SetSeason, one call per season; adding the series with AddTitle does not
    // create them.
    Task<TitleList> GetSeasonEpisodesAsync(std::string titleId, std::int32_t season, Language language,
                                           CancellationToken cancellationToken = {}) override;
    Task<> ClearCacheAsync(CancellationToken cancellationToken = {}) override;

    // ---- IMetadataLookup ----
    Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                     Language language, CancellationToken cancellationToken = {}) override;
    Task<std::optional<CatalogTitle>> GetTitleMediaAsync(std::string titleId, Language language,
                                                         CancellationToken cancellationToken = {}) override;
    Task<std::optional<TitleIdentifiers>> LookUpTitleAsync(std::string titleId,
                                                           CancellationToken cancellationToken = {}) override;
    Task<std::vector<TrailerVideo>> GetTitleLinksAsync(std::string titleId,
                                                       CancellationToken cancellationToken = {}) override;
    // Has a failure script and a call count separate from SearchFilmsAsync, because both go by
    // member name. HoldSearches, in contrast, stops the two searches together.
    Task<TitleList> SearchSeriesAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                      Language language, CancellationToken cancellationToken = {}) override;
    Task<std::optional<CatalogTitle>> GetTitleByKeyAsync(std::string seriesKey, std::int32_t season,
                                                         std::int32_t episode, Language language,
                                                         CancellationToken cancellationToken = {}) override;
    // Gives the record about the credit itself, scripted with SetCreditInfo. The titles of the
    // same credit come from GetGridTitles3Async and need their own SetGridTitles call.
    Task<std::optional<CreditInfo>> GetGridExtraTitlesAsync(std::string creditId, Language language,
                                                            CancellationToken cancellationToken = {}) override;

    // ---- script ----
    // A list; with a content code, the list served for that code (other codes fall back to the list
    // without code; "" counts as none).
    void SetList(List list, TitleList titles, std::optional<std::string> contentCode = std::nullopt);
    // A title that lookups find (by id and by search text) and, for a series, GetSeriesAsync.
    void AddTitle(CatalogTitle title, Kind kind = Kind::Film);
    void AddCategory(Kind kind, CatalogSection section, TitleList titles);
    void SetGridTitles(Grid grid, std::string key, TitleList titles);
    void SetListScreenTitles(std::string listSelector, TitleList titles);
    void SetMoreTitles(std::string listSelector, std::int32_t page, TitleList titles);
    // The episodes of one season of a series, in episode order, each with its Episode record.
    void SetSeason(std::string seriesId, std::int32_t season, TitleList episodes);
    // Identifiers, trailers and credit records sit in tables of their own, apart from the titles
    // of AddTitle, so each has to be scripted for the id that the test will ask for.
    void SetIdentifiers(std::string titleId, TitleIdentifiers identifiers);
    void SetTrailers(std::string titleId, std::vector<TrailerVideo> videos);
    void SetCreditInfo(std::string creditId, CreditInfo info);
    void SetAccess(bool hasAccess);
    // Calls of the operation (member name) fail with this error until cleared with null.
    void SetFailure(std::string operation, std::exception_ptr error);
    // Title searches (films and series) wait from HoldSearches until ReleaseSearches; the counts
    // say how many searches are inside the provider now and at most so far.
    void HoldSearches();
    // Every HoldSearches needs this call later in the test, or the searches that are waiting never
    // complete.
    void ReleaseSearches();
    std::int32_t SearchesInFlight() const;
    // A high-water mark that does not fall when searches finish. If three searches wait together
    // and are then released, SearchesInFlight goes back to 0 while this still says 3.
    std::int32_t MaxSearchesInFlight() const;

    // ---- observations ----
    // Member names of the calls, in call order.
    std::vector<std::string> Calls() const;
    std::int32_t CallCount(const std::string& operation) const;
    // The remembered matches: (source id, file key) -> title or none.
    std::map<std::pair<std::string, std::string>, std::optional<CatalogTitle>> RememberedTitles() const;

    // Titles per search page of SearchFilmsAsync / SearchSeriesAsync.
    static constexpr std::int32_t SearchPageSize = 20;

private:
    // Films and series share one vector, so each title carries its kind; without it a film search
    // could not leave out the series.
    struct TitleEntry {
        CatalogTitle Title;
        Kind TitleKind;
    };

    // Common entry step of the operations, given the name to record and to look up in m_failures.
    // It returns nothing, so a scripted failure or a cancellation can leave it only as an
    // exception.
    void Begin(const char* operation, const CancellationToken& cancellationToken);
    // With list A set for no code and list B for code "x", asking for "x" gives B, while "y", ""
    // or no code gives A. The result is a copy, as in the readers below, because a reference into
    // the map could be changed by a setter on another thread once the lock is released.
    TitleList ListOf(List list, const std::optional<std::string>& contentCode) const;
    TitleList CategoryTitles(Kind kind, std::int32_t categoryId) const;
    std::vector<CatalogSection> Categories(Kind kind) const;
    TitleList GridOf(Grid grid, const std::string& key) const;
    // Cuts the matches into pages of SearchPageSize: 45 matches make two pages of 20 and a last
    // one of 5.
    TitleList Search(Kind kind, const std::string& text, std::optional<std::int32_t> year, std::int32_t page) const;
    // Returns a task, unlike the other helpers, because it may have to wait for ReleaseSearches.
    // It must not be waited on with m_mutex held, since releasing has to reach m_searchHold under
    // that same mutex.
    Task<> PassSearchHold();

    // Guards the fields below. It is mutable so that const observers such as Calls() can lock it,
    // and it is not recursive, so a member holding it must not call another one that locks.
    mutable std::mutex m_mutex;
    std::map<std::pair<List, std::string>, TitleList> m_lists;  // "" = without content code
    std::vector<TitleEntry> m_titles;
    // Each section is stored with its titles, so the category list and the titles of a category
    // cannot drift apart. The vector keeps the sections in an order of their own, which a map
    // keyed by id would lose.
    std::map<Kind, std::vector<std::pair<CatalogSection, TitleList>>> m_categories;
    std::map<std::pair<Grid, std::string>, TitleList> m_grids;
    std::map<std::string, TitleList> m_listScreens;
    std::map<std::pair<std::string, std::int32_t>, TitleList> m_morePages;
    std::map<std::pair<std::string, std::int32_t>, TitleList> m_seasons;
    std::map<std::string, TitleIdentifiers> m_identifiers;
    std::map<std::string, std::vector<TrailerVideo>> m_trailers;
    std::map<std::string, CreditInfo> m_creditInfos;
    // Holds three cases: no entry (nothing remembered), an entry without a title (remembered as no
    // match) and an entry with a title.
    std::map<std::pair<std::string, std::string>, std::optional<CatalogTitle>> m_remembered;
    bool m_hasAccess = true;
    // Keyed by plain strings that the compiler does not tie to the members, so renaming an
    // operation means changing the names used in tests too.
    std::map<std::string, std::exception_ptr> m_failures;
    std::vector<std::string> m_calls;
    // Engaged while searches are held; an empty optional means that they pass straight through.
    std::optional<TaskCompletionSource<>> m_searchHold;
    // Has to go down again on every way out of a search, failures included, or later readings stay
    // too high.
    std::int32_t m_searchesInFlight = 0;
    std::int32_t m_maxSearchesInFlight = 0;
};

// The fake's catalogue without lookups: forwards IMetadataProvider to a FakeMetadataProvider.
class FakeMetadataProviderWithoutLookup : public IMetadataProvider {
public:
    // Shares ownership, so the test can keep its own pointer and go on scripting after the wrapper
    // has been handed over. The pointer must not be null, since the calls are forwarded to it.
    explicit FakeMetadataProviderWithoutLookup(std::shared_ptr<FakeMetadataProvider> inner);
    // The reference is to the member and is valid only as long as the wrapper lives; copy the
    // pointer to keep the fake longer.
    const std::shared_ptr<FakeMetadataProvider>& Inner() const { return m_inner; }

    // Default arguments follow the static type and are not inherited by overrides, so they are
    // repeated here for calls made directly on this class. When forwarding, pass the token on
    // explicitly: leaving it out would compile and quietly use an empty one.
    Task<TitleList> GetCategoryTitlesAsync(std::int32_t categoryId, Language language, std::int32_t listMode,
                                           CancellationToken cancellationToken = {}) override;
    Task<std::vector<CatalogSection>> GetCategoriesAsync(Language language,
                                                         CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetOtherCategoryTitlesAsync(std::int32_t categoryId, Language language, std::int32_t listMode,
                                                CancellationToken cancellationToken = {}) override;
    Task<std::vector<CatalogSection>> GetOtherCategoriesAsync(Language language,
                                                              CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetListScreenTitlesAsync(std::string listSelector, Language language,
                                             CancellationToken cancellationToken = {}) override;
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
    // Remembered titles live in the inner fake, so a match stored through the wrapper also shows
    // up in Inner()->RememberedTitles().
    Task<std::optional<CatalogTitle>> GetRememberedTitleAsync(std::string sourceId, std::string fileKey,
                                                              CancellationToken cancellationToken = {}) override;
    Task<> RememberTitleAsync(std::string sourceId, std::string fileKey, std::optional<CatalogTitle> title,
                              CancellationToken cancellationToken = {}) override;
    Task<bool> CheckAccessAsync(CancellationToken cancellationToken = {}) override;
    Task<> ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey, std::string kind,
                                      CancellationToken cancellationToken = {}) override;
    // Series and their episodes belong to IMetadataProvider, so they still work without lookups;
    // what a caller loses is searching and finding titles by key or id through IMetadataLookup.
    Task<std::optional<CatalogTitle>> GetSeriesAsync(std::string titleId, Language language,
                                                     CancellationToken cancellationToken = {}) override;
    Task<TitleList> GetSeasonEpisodesAsync(std::string titleId, std::int32_t season, Language language,
                                           CancellationToken cancellationToken = {}) override;
    Task<> ClearCacheAsync(CancellationToken cancellationToken = {}) override;

private:
    // The only field: with no script or record of its own, the wrapper needs no lock.
    std::shared_ptr<FakeMetadataProvider> m_inner;
};

}  // namespace Tavro::Core::Testing

/*
 * Serves as an in-memory metadata source whose answers are scripted by the caller instead of
 * fetched from a service. The Set and Add methods fill maps and vectors; an async call checks its
 * arguments, passes through Begin, which records it and may raise a cancellation or a scripted
 * failure, and then reads the scripted data. Searches also pass a hold that can be closed and
 * opened to observe how many run at once. All of this state is shared under m_mutex, so scripting,
 * calling and observing may happen on different threads. FakeMetadataProviderWithoutLookup wraps
 * such a provider and forwards the catalogue calls but not the searches and lookups.
 */
#include "core/testing/FakeMetadataProvider.h"

#include <algorithm>
#include <cctype>

#include "core/Errors.h"

namespace Tavro::Core::Testing {

namespace {

// The names SetFailure accepts. They must stay identical to the strings the async methods pass to
// Begin: a method missing here would still be recorded by Begin, but no failure could be scripted
// for it. The set is built once, on first use, and initialising a function-local static is
// thread-safe.
const std::set<std::string>& OperationNames() {
    static const std::set<std::string> names = {
        "GetCategoryTitlesAsync", "GetCategoriesAsync", "GetOtherCategoryTitlesAsync", "GetOtherCategoriesAsync",
        "GetListScreenTitlesAsync", "GetMoreTitlesAsync", "GetFeaturedListAsync", "GetSecondFeaturedListAsync",
        "GetRowList1Async", "GetRowList2Async", "GetRowList3Async", "GetRowList4Async", "GetRowList5Async",
        "GetRowList6Async", "GetGridTitlesAsync", "GetGridTitles2Async", "GetGridTitles3Async",
        "GetRememberedTitleAsync", "RememberTitleAsync", "CheckAccessAsync", "ForgetRememberedTitleAsync",
        "GetSeriesAsync", "GetSeasonEpisodesAsync", "ClearCacheAsync", "SearchFilmsAsync", "GetTitleMediaAsync",
        "LookUpTitleAsync", "GetTitleLinksAsync", "SearchSeriesAsync", "GetTitleByKeyAsync",
        "GetGridExtraTitlesAsync"};
    return names;
}

// Rejects only the empty string; text made of spaces passes. The async methods call it before
// Begin, so a call refused here is not recorded.
void RequireText(const std::string& value, const char* paramName) {
    if (value.empty()) throw ArgumentException("The value must not be empty.", paramName);
}

// Both bounds are allowed values: with 0 and 2, the values 0, 1 and 2 pass while -1 and 3 throw.
void RequireRange(std::int32_t value, std::int32_t min, std::int32_t max, const char* paramName) {
    if (value < min || value > max) throw ArgumentOutOfRangeException(paramName);
}

// Folds case byte by byte, so a multi-byte character is not folded as a unit. The cast to unsigned
// char is needed because std::tolower has undefined behaviour for negative values other than EOF,
// which a plain char above 127 can be.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Turns an optional code into a map key. A missing code and an empty one give the same key, which
// is also the entry ListOf falls back to.
std::string CodeKey(const std::optional<std::string>& contentCode) { return contentCode.value_or(std::string()); }

}  // namespace

// Makes searches that arrive from now on wait until ReleaseSearches.
void FakeMetadataProvider::HoldSearches() {
    std::lock_guard lock(m_mutex);
    // A second call while a hold is active changes nothing. Replacing the source would leave the
    // searches already waiting on the old one without anyone to complete it.
    if (!m_searchHold) m_searchHold.emplace();
}

// Lets the waiting searches go on and ends the hold, so later searches pass straight through. Does
// nothing when no hold is active.
void FakeMetadataProvider::ReleaseSearches() {
    std::optional<TaskCompletionSource<>> hold;
    {
        std::lock_guard lock(m_mutex);
        // Takes the source out of the member, leaving it empty, so that it can be completed after
        // the lock is gone.
        hold.swap(m_searchHold);
    }
    // Completed outside the lock because a search resumed on this thread goes on to lock m_mutex
    // in PassSearchHold, which would then already be held here.
    if (hold) hold->TrySetResult();
}

// Number of searches now inside PassSearchHold. While a hold is active this is how many are
// waiting, so a caller can check that the expected searches have arrived before releasing them.
std::int32_t FakeMetadataProvider::SearchesInFlight() const {
    std::lock_guard lock(m_mutex);
    return m_searchesInFlight;
}

// The highest number of searches that were inside PassSearchHold together. It does not fall when
// searches finish: two held at once give 2, and it still reads 2 after both are released and
// SearchesInFlight is back to 0.
std::int32_t FakeMetadataProvider::MaxSearchesInFlight() const {
    std::lock_guard lock(m_mutex);
    return m_maxSearchesInFlight;
}

// Counts a search in, waits if a hold is active, and counts it out again. The wait happens between
// two separate locked blocks, because a lock kept over co_await would shut out ReleaseSearches and
// might be released on another thread than the one that took it.
Task<> FakeMetadataProvider::PassSearchHold() {
    std::optional<Task<>> wait;
    {
        std::lock_guard lock(m_mutex);
        ++m_searchesInFlight;
        // Updated in the same locked block as the increment, so a peak reached by overlapping
        // searches cannot be missed.
        m_maxSearchesInFlight = std::max(m_maxSearchesInFlight, m_searchesInFlight);
        // Fetches the task under the same lock that guards the hold. A search that sees a hold
        // here waits for that one even if it is released, and a new one started, before the
        // co_await below.
        if (m_searchHold) wait = m_searchHold->GetTask();
    }
    if (wait) co_await *wait;
    {
        std::lock_guard lock(m_mutex);
        --m_searchesInFlight;
    }
    co_return;
}

// Common entry step of the async methods: records the call, then throws if it was cancelled or has
// a scripted failure. Methods call it after their argument checks and before they lock m_mutex,
// since it takes that lock itself.
void FakeMetadataProvider::Begin(const char* operation, const CancellationToken& cancellationToken) {
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before anything can throw, so cancelled and failing calls also appear in Calls
        // and CallCount.
        m_calls.emplace_back(operation);
        auto found = m_failures.find(operation);
        // Only copied out here and thrown once the lock is released. The entry stays in the map,
        // so the operation keeps failing until SetFailure clears it.
        if (found != m_failures.end()) failure = found->second;
    }
    // Cancellation comes first: a cancelled call with a scripted failure reports the cancellation.
    cancellationToken.ThrowIfCancellationRequested();
    if (failure) std::rethrow_exception(failure);
}

// Looks for the titles set for this list and code, then for those set for the list without a code,
// and gives an empty list if neither exists. With A set for RowList1 without a code and B set for
// it with code "x", asking for "x" gives B, while "y" or no code gives A.
FakeMetadataProvider::TitleList FakeMetadataProvider::ListOf(List list,
                                                             const std::optional<std::string>& contentCode) const {
    std::lock_guard lock(m_mutex);
    auto found = m_lists.find({list, CodeKey(contentCode)});
    // The fallback works one way only: titles set for a code are not returned to a caller who
    // gives no code.
    if (found == m_lists.end()) found = m_lists.find({list, std::string()});
    return found == m_lists.end() ? TitleList() : found->second;
}

// Finds a category by id within one kind, so a film category and a series category may share an
// id. An unknown kind or id gives an empty list.
FakeMetadataProvider::TitleList FakeMetadataProvider::CategoryTitles(Kind kind, std::int32_t categoryId) const {
    std::lock_guard lock(m_mutex);
    auto found = m_categories.find(kind);
    if (found == m_categories.end()) return {};
    for (const auto& [section, titles] : found->second) {
        // AddCategory does not refuse duplicates; if two sections of a kind have the same id, the
        // one added first answers.
        if (section.Id == categoryId) return titles;
    }
    return {};
}

// The sections of one kind in the order they were added, without their titles. Uses find rather
// than operator[], which would insert an empty entry and is not available in a const method.
std::vector<CatalogSection> FakeMetadataProvider::Categories(Kind kind) const {
    std::lock_guard lock(m_mutex);
    std::vector<CatalogSection> sections;
    auto found = m_categories.find(kind);
    if (found != m_categories.end()) {
        for (const auto& entry : found->second) sections.push_back(entry.first);
    }
    return sections;
}

// The grid is part of the key, so the same id can carry different titles in each grid. Keys are
// compared exactly, with no case folding and no fallback.
FakeMetadataProvider::TitleList FakeMetadataProvider::GridOf(Grid grid, const std::string& key) const {
    std::lock_guard lock(m_mutex);
    auto found = m_grids.find({grid, key});
    return found == m_grids.end() ? TitleList() : found->second;
}

// Scans the added titles in order, keeps those of the wanted kind and year whose name or
// alternative name contains the text regardless of case, and returns one page of them. Callers
// must have checked that page is at least 1.
FakeMetadataProvider::TitleList FakeMetadataProvider::Search(Kind kind, const std::string& text,
                                                             std::optional<std::int32_t> year,
                                                             std::int32_t page) const {
    TitleList matches;
    const std::string needle = Lower(text);
    // std::string::find reports an empty needle as found at position 0 in any text, so without
    // this line an empty search would match every title of the kind.
    if (needle.empty()) return matches;
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_titles) {
        if (entry.TitleKind != kind) continue;
        // The year filters only when one is given, and then it must be equal; neighbouring years
        // do not count.
        if (year && entry.Title.Year() != year) continue;
        const bool hit = Lower(entry.Title.Name()).find(needle) != std::string::npos ||
                         Lower(entry.Title.AlternativeName().value_or("")).find(needle) != std::string::npos;
        if (hit) matches.push_back(entry.Title);
    }
    // Pages start at 1. If SearchPageSize were 20 and 45 titles matched, page 3 would start at 40
    // and end at min(45, 60) = 45, giving five titles. A page of 0 would turn -1 into a huge
    // unsigned number, which is why the callers refuse it first.
    const std::size_t first = static_cast<std::size_t>(page - 1) * SearchPageSize;
    // Past the last page the answer is an empty list, not an error; in the same example page 4
    // starts at 60. The check also keeps the iterators below inside the vector.
    if (first >= matches.size()) return {};
    const std::size_t last = std::min(matches.size(), first + SearchPageSize);
    return TitleList(matches.begin() + static_cast<std::ptrdiff_t>(first),
                     matches.begin() + static_cast<std::ptrdiff_t>(last));
}

// ---- IMetadataProvider ----

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetCategoryTitlesAsync(std::int32_t categoryId, Language,
                                                                                 std::int32_t listMode,
                                                                                 CancellationToken cancellationToken) {
    // The mode is only checked; it has no influence on which titles come back.
    RequireRange(listMode, 0, 2, "listMode");
    Begin("GetCategoryTitlesAsync", cancellationToken);
    co_return CategoryTitles(Kind::Film, categoryId);
}

Task<std::vector<CatalogSection>> FakeMetadataProvider::GetCategoriesAsync(Language,
                                                                          CancellationToken cancellationToken) {
    Begin("GetCategoriesAsync", cancellationToken);
    co_return Categories(Kind::Film);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetOtherCategoryTitlesAsync(
    std::int32_t categoryId, Language, std::int32_t listMode, CancellationToken cancellationToken) {
    RequireRange(listMode, 0, 2, "listMode");
    Begin("GetOtherCategoryTitlesAsync", cancellationToken);
    // Same lookup as GetCategoryTitlesAsync, but among the categories added for Kind::Series.
    co_return CategoryTitles(Kind::Series, categoryId);
}

Task<std::vector<CatalogSection>> FakeMetadataProvider::GetOtherCategoriesAsync(Language,
                                                                               CancellationToken cancellationToken) {
    Begin("GetOtherCategoriesAsync", cancellationToken);
    co_return Categories(Kind::Series);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetListScreenTitlesAsync(
    std::string listSelector, Language, CancellationToken cancellationToken) {
    // Checks come before Begin throughout the async methods, so a call with bad arguments fails
    // with its argument error even if it is also cancelled or scripted to fail.
    RequireText(listSelector, "listSelector");
    Begin("GetListScreenTitlesAsync", cancellationToken);
    // Begin has already released m_mutex at this point. Nothing is awaited while the lock is held,
    // and co_return hands over the result before the lock goes out of scope.
    std::lock_guard lock(m_mutex);
    auto found = m_listScreens.find(listSelector);
    co_return found == m_listScreens.end() ? TitleList() : found->second;
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetMoreTitlesAsync(std::string listSelector,
                                                                             std::int32_t page,
                                                                             CancellationToken cancellationToken) {
    RequireText(listSelector, "listSelector");
    if (page < 1) throw ArgumentOutOfRangeException("page", "The page must be at least 1.");
    Begin("GetMoreTitlesAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    // Each page is scripted on its own through SetMoreTitles; the titles are not cut from one long
    // list as in Search. A page that was not set is empty.
    auto found = m_morePages.find({listSelector, page});
    co_return found == m_morePages.end() ? TitleList() : found->second;
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetFeaturedListAsync(std::int32_t kind, Language,
                                                                               CancellationToken cancellationToken) {
    RequireRange(kind, 0, 1, "kind");
    Begin("GetFeaturedListAsync", cancellationToken);
    // The kind picks one of two separately scripted lists. This call takes no content code, so it
    // reads the entry set without one.
    co_return ListOf(kind == 0 ? List::Featured0 : List::Featured1, std::nullopt);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetSecondFeaturedListAsync(
    Language, std::int32_t kind, std::optional<std::string> contentCode, CancellationToken cancellationToken) {
    // The kind is range-checked but does not select the list here; only the content code does,
    // through ListOf.
    RequireRange(kind, 0, 1, "kind");
    Begin("GetSecondFeaturedListAsync", cancellationToken);
    co_return ListOf(List::SecondFeatured, contentCode);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetRowList1Async(Language,
                                                                           std::optional<std::string> contentCode,
                                                                           CancellationToken cancellationToken) {
    Begin("GetRowList1Async", cancellationToken);
    // Unlike the row lists that pass std::nullopt, this one and RowList3 can answer differently
    // for each content code.
    co_return ListOf(List::RowList1, contentCode);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetRowList2Async(Language,
                                                                           CancellationToken cancellationToken) {
    Begin("GetRowList2Async", cancellationToken);
    co_return ListOf(List::RowList2, std::nullopt);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetRowList3Async(Language,
                                                                           std::optional<std::string> contentCode,
                                                                           CancellationToken cancellationToken) {
    Begin("GetRowList3Async", cancellationToken);
    co_return ListOf(List::RowList3, contentCode);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetRowList4Async(Language,
                                                                           CancellationToken cancellationToken) {
    Begin("GetRowList4Async", cancellationToken);
    co_return ListOf(List::RowList4, std::nullopt);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetRowList5Async(Language,
                                                                           CancellationToken cancellationToken) {
    Begin("GetRowList5Async", cancellationToken);
    co_return ListOf(List::RowList5, std::nullopt);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetRowList6Async(Language,
                                                                           CancellationToken cancellationToken) {
    Begin("GetRowList6Async", cancellationToken);
    co_return ListOf(List::RowList6, std::nullopt);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetGridTitlesAsync(std::string titleId, Language,
                                                                             CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    Begin("GetGridTitlesAsync", cancellationToken);
    // The three grid calls share GridOf and differ only in the Grid value, which must be the one
    // used in SetGridTitles for the titles to be found.
    co_return GridOf(Grid::Related, titleId);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetGridTitles2Async(std::string groupId, Language,
                                                                              CancellationToken cancellationToken) {
    RequireText(groupId, "groupId");
    Begin("GetGridTitles2Async", cancellationToken);
    co_return GridOf(Grid::Group, groupId);
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetGridTitles3Async(std::string creditId, Language,
                                                                              CancellationToken cancellationToken) {
    RequireText(creditId, "creditId");
    Begin("GetGridTitles3Async", cancellationToken);
    co_return GridOf(Grid::Credit, creditId);
}

Task<std::optional<CatalogTitle>> FakeMetadataProvider::GetRememberedTitleAsync(std::string sourceId,
                                                                               std::string fileKey,
                                                                               CancellationToken cancellationToken) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    Begin("GetRememberedTitleAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    auto found = m_remembered.find({sourceId, fileKey});
    // The stored value is itself optional, so std::nullopt comes back both when nothing was
    // remembered for the file and when it was remembered as having no title. RememberedTitles
    // shows the difference.
    co_return found == m_remembered.end() ? std::nullopt : found->second;
}

Task<> FakeMetadataProvider::RememberTitleAsync(std::string sourceId, std::string fileKey,
                                                std::optional<CatalogTitle> title,
                                                CancellationToken cancellationToken) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    Begin("RememberTitleAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    // Overwrites an earlier entry for the same source and file. A title of std::nullopt is stored
    // as an entry and does not remove the old one; ForgetRememberedTitleAsync does that.
    m_remembered[{sourceId, fileKey}] = std::move(title);
    co_return;
}

Task<bool> FakeMetadataProvider::CheckAccessAsync(CancellationToken cancellationToken) {
    Begin("CheckAccessAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    co_return m_hasAccess;
}

Task<> FakeMetadataProvider::ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey, std::string kind,
                                                        CancellationToken cancellationToken) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    // Only the length is checked, in bytes. The kind takes no part in the removal below.
    if (kind.empty() || kind.size() > 5) throw ArgumentException("The kind must be 1 to 5 characters.", "kind");
    Begin("ForgetRememberedTitleAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    // Erasing a pair that was not remembered does nothing, so forgetting twice is not an error.
    m_remembered.erase({sourceId, fileKey});
    co_return;
}

Task<std::optional<CatalogTitle>> FakeMetadataProvider::GetSeriesAsync(std::string titleId, Language,
                                                                      CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    Begin("GetSeriesAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_titles) {
        // The kind is compared as well, so a film with the same id is passed over. Among series
        // with equal ids the one added first is returned.
        if (entry.TitleKind == Kind::Series && entry.Title.Id() == titleId) co_return entry.Title;
    }
    co_return std::nullopt;
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::GetSeasonEpisodesAsync(std::string titleId,
                                                                                 std::int32_t season, Language,
                                                                                 CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    // Season 0 is allowed; only negative numbers are refused.
    if (season < 0) throw ArgumentOutOfRangeException("season", "The season must not be negative.");
    Begin("GetSeasonEpisodesAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    // Reads what SetSeason stored for exactly this series and season. It does not look in the
    // titles given to AddTitle, so a known series without a scripted season gives an empty list.
    auto found = m_seasons.find({titleId, season});
    co_return found == m_seasons.end() ? TitleList() : found->second;
}

Task<> FakeMetadataProvider::ClearCacheAsync(CancellationToken cancellationToken) {
    // Recording the call, or failing as scripted, is the whole effect: scripted data and
    // remembered titles are kept.
    Begin("ClearCacheAsync", cancellationToken);
    co_return;
}

// ---- IMetadataLookup ----

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::SearchFilmsAsync(std::string text,
                                                                           std::optional<std::int32_t> year,
                                                                           std::int32_t page, Language,
                                                                           CancellationToken cancellationToken) {
    // Protects the page arithmetic in Search, which relies on a page of at least 1.
    if (page < 1) throw ArgumentOutOfRangeException("page", "The page must be at least 1.");
    Begin("SearchFilmsAsync", cancellationToken);
    // Placed after Begin, so a search that is cancelled on entry or scripted to fail neither waits
    // nor counts as in flight.
    auto hold = PassSearchHold();
    co_await hold;
    // The titles are read after the hold is passed, so titles added while a search is waiting can
    // still appear in its result.
    co_return Search(Kind::Film, text, year, page);
}

Task<std::optional<CatalogTitle>> FakeMetadataProvider::GetTitleMediaAsync(std::string titleId, Language,
                                                                          CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    Begin("GetTitleMediaAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_titles) {
        // Matches by id alone, whatever the kind, unlike GetSeriesAsync. If a film and a series
        // share an id, the one added first is returned.
        if (entry.Title.Id() == titleId) co_return entry.Title;
    }
    co_return std::nullopt;
}

Task<std::optional<TitleIdentifiers>> FakeMetadataProvider::LookUpTitleAsync(std::string titleId,
                                                                             CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    Begin("LookUpTitleAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    auto found = m_identifiers.find(titleId);
    // An id without identifiers gives std::nullopt, even if a title with that id was added; the
    // two are scripted separately.
    co_return found == m_identifiers.end() ? std::nullopt : std::optional<TitleIdentifiers>(found->second);
}

Task<std::vector<TrailerVideo>> FakeMetadataProvider::GetTitleLinksAsync(std::string titleId,
                                                                        CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    Begin("GetTitleLinksAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    auto found = m_trailers.find(titleId);
    co_return found == m_trailers.end() ? std::vector<TrailerVideo>() : found->second;
}

Task<FakeMetadataProvider::TitleList> FakeMetadataProvider::SearchSeriesAsync(std::string text,
                                                                            std::optional<std::int32_t> year,
                                                                            std::int32_t page, Language,
                                                                            CancellationToken cancellationToken) {
    if (page < 1) throw ArgumentOutOfRangeException("page", "The page must be at least 1.");
    Begin("SearchSeriesAsync", cancellationToken);
    // Film and series searches share one hold and one pair of counters, so the in-flight figures
    // cover both together.
    auto hold = PassSearchHold();
    co_await hold;
    co_return Search(Kind::Series, text, year, page);
}

// Finds a single episode in the season lists that SetSeason stored, with seriesKey compared to the
// series id given there. After SetSeason("s1", 2, episodes), asking for "s1", 2, 3 returns the
// first title in that list whose episode record has number 3.
Task<std::optional<CatalogTitle>> FakeMetadataProvider::GetTitleByKeyAsync(std::string seriesKey,
                                                                          std::int32_t season,
                                                                          std::int32_t episode, Language,
                                                                          CancellationToken cancellationToken) {
    RequireText(seriesKey, "seriesKey");
    if (season < 0) throw ArgumentOutOfRangeException("season", "The season must not be negative.");
    if (episode < 0) throw ArgumentOutOfRangeException("episode", "The episode must not be negative.");
    Begin("GetTitleByKeyAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    auto found = m_seasons.find({seriesKey, season});
    if (found != m_seasons.end()) {
        for (const auto& title : found->second) {
            auto record = title.Episode();
            // Titles without an episode record are skipped. Only the episode number is compared,
            // as the season was already fixed by the map key.
            if (record && record->Episode == episode) co_return title;
        }
    }
    co_return std::nullopt;
}

Task<std::optional<CreditInfo>> FakeMetadataProvider::GetGridExtraTitlesAsync(std::string creditId, Language,
                                                                              CancellationToken cancellationToken) {
    RequireText(creditId, "creditId");
    Begin("GetGridExtraTitlesAsync", cancellationToken);
    std::lock_guard lock(m_mutex);
    auto found = m_creditInfos.find(creditId);
    // A missing entry gives std::nullopt, so a caller can tell unknown credits from ones that were
    // scripted.
    co_return found == m_creditInfos.end() ? std::nullopt : std::optional<CreditInfo>(found->second);
}

// ---- script and observations ----

void FakeMetadataProvider::SetList(List list, TitleList titles, std::optional<std::string> contentCode) {
    // Replaces the titles stored earlier for the same list and code. Titles set without a code
    // also serve as the answer for codes that have none of their own.
    std::lock_guard lock(m_mutex);
    m_lists[{list, CodeKey(contentCode)}] = std::move(titles);
}

void FakeMetadataProvider::AddTitle(CatalogTitle title, Kind kind) {
    // The id lookups refuse an empty id, so a title without one could not be reached through them.
    if (title.Id().empty()) throw ArgumentException("The title has no id.", "title");
    std::lock_guard lock(m_mutex);
    // Appended without looking for duplicates. The order of adding decides the order of search
    // results and which title wins when ids repeat.
    m_titles.push_back(TitleEntry{std::move(title), kind});
}

void FakeMetadataProvider::AddCategory(Kind kind, CatalogSection section, TitleList titles) {
    std::lock_guard lock(m_mutex);
    // Adds to the kind's categories, where SetList and the other Set methods replace. The order of
    // adding is the order Categories returns.
    m_categories[kind].emplace_back(std::move(section), std::move(titles));
}

void FakeMetadataProvider::SetGridTitles(Grid grid, std::string key, TitleList titles) {
    std::lock_guard lock(m_mutex);
    m_grids[{grid, std::move(key)}] = std::move(titles);
}

void FakeMetadataProvider::SetListScreenTitles(std::string listSelector, TitleList titles) {
    std::lock_guard lock(m_mutex);
    m_listScreens[std::move(listSelector)] = std::move(titles);
}

void FakeMetadataProvider::SetMoreTitles(std::string listSelector, std::int32_t page, TitleList titles) {
    std::lock_guard lock(m_mutex);
    m_morePages[{std::move(listSelector), page}] = std::move(titles);
}

void FakeMetadataProvider::SetSeason(std::string seriesId, std::int32_t season, TitleList episodes) {
    std::lock_guard lock(m_mutex);
    // Replaces the whole season. The same entry answers both GetSeasonEpisodesAsync and
    // GetTitleByKeyAsync.
    m_seasons[{std::move(seriesId), season}] = std::move(episodes);
}

void FakeMetadataProvider::SetIdentifiers(std::string titleId, TitleIdentifiers identifiers) {
    std::lock_guard lock(m_mutex);
    m_identifiers[std::move(titleId)] = std::move(identifiers);
}

void FakeMetadataProvider::SetTrailers(std::string titleId, std::vector<TrailerVideo> videos) {
    std::lock_guard lock(m_mutex);
    m_trailers[std::move(titleId)] = std::move(videos);
}

void FakeMetadataProvider::SetCreditInfo(std::string creditId, CreditInfo info) {
    std::lock_guard lock(m_mutex);
    m_creditInfos[std::move(creditId)] = std::move(info);
}

void FakeMetadataProvider::SetAccess(bool hasAccess) {
    std::lock_guard lock(m_mutex);
    m_hasAccess = hasAccess;
}

// Makes an operation throw the given error on each later call; a null error removes the failure
// again.
void FakeMetadataProvider::SetFailure(std::string operation, std::exception_ptr error) {
    // Refusing unknown names turns a misspelt operation into an immediate error instead of a
    // failure that is silently never raised.
    if (!OperationNames().contains(operation)) throw ArgumentException("Unknown operation.", "operation");
    std::lock_guard lock(m_mutex);
    if (error) {
        m_failures[std::move(operation)] = std::move(error);
    } else {
        m_failures.erase(operation);
    }
}

// A copy of the operation names in the order Begin recorded them, so it does not change as further
// calls come in. Arguments are not recorded.
std::vector<std::string> FakeMetadataProvider::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

// The name must match exactly and is not checked against OperationNames, so a misspelt one simply
// counts 0.
std::int32_t FakeMetadataProvider::CallCount(const std::string& operation) const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::int32_t>(std::count(m_calls.begin(), m_calls.end(), operation));
}

// A copy keyed by source id and file key. Entries remembered with no title are included, with
// std::nullopt as their value.
std::map<std::pair<std::string, std::string>, std::optional<CatalogTitle>> FakeMetadataProvider::RememberedTitles()
    const {
    std::lock_guard lock(m_mutex);
    return m_remembered;
}

// ---- FakeMetadataProviderWithoutLookup ----

FakeMetadataProviderWithoutLookup::FakeMetadataProviderWithoutLookup(std::shared_ptr<FakeMetadataProvider> inner)
    : m_inner(std::move(inner)) {
    // Tests the member, not the parameter, which has been moved from by now. The forwarding
    // methods rely on this check and use m_inner without testing it.
    if (!m_inner) throw ArgumentNullException("inner");
}

using Outer = FakeMetadataProviderWithoutLookup;

// Like the forwarders after it, a plain function and not a coroutine: it hands back the inner
// provider's task. Argument checks, recording, cancellation and scripted failures therefore all
// happen in the inner provider, and its Calls lists what came through this wrapper. The inner
// coroutine refers to its provider through a bare this pointer, so that provider must stay alive
// until the task has finished.
Task<Outer::TitleList> Outer::GetCategoryTitlesAsync(std::int32_t categoryId, Language language,
                                                     std::int32_t listMode, CancellationToken cancellationToken) {
    return m_inner->GetCategoryTitlesAsync(categoryId, std::move(language), listMode, cancellationToken);
}
Task<std::vector<CatalogSection>> Outer::GetCategoriesAsync(Language language, CancellationToken cancellationToken) {
    return m_inner->GetCategoriesAsync(std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetOtherCategoryTitlesAsync(std::int32_t categoryId, Language language,
                                                          std::int32_t listMode,
                                                          CancellationToken cancellationToken) {
    return m_inner->GetOtherCategoryTitlesAsync(categoryId, std::move(language), listMode, cancellationToken);
}
Task<std::vector<CatalogSection>> Outer::GetOtherCategoriesAsync(Language language,
                                                                CancellationToken cancellationToken) {
    return m_inner->GetOtherCategoriesAsync(std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetListScreenTitlesAsync(std::string listSelector, Language language,
                                                       CancellationToken cancellationToken) {
    return m_inner->GetListScreenTitlesAsync(std::move(listSelector), std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetMoreTitlesAsync(std::string listSelector, std::int32_t page,
                                                 CancellationToken cancellationToken) {
    return m_inner->GetMoreTitlesAsync(std::move(listSelector), page, cancellationToken);
}
Task<Outer::TitleList> Outer::GetFeaturedListAsync(std::int32_t kind, Language language,
                                                   CancellationToken cancellationToken) {
    return m_inner->GetFeaturedListAsync(kind, std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetSecondFeaturedListAsync(Language language, std::int32_t kind,
                                                         std::optional<std::string> contentCode,
                                                         CancellationToken cancellationToken) {
    // The kind comes after the language here but before it in GetFeaturedListAsync, so the
    // argument order must not be copied from one to the other.
    return m_inner->GetSecondFeaturedListAsync(std::move(language), kind, std::move(contentCode), cancellationToken);
}
Task<Outer::TitleList> Outer::GetRowList1Async(Language language, std::optional<std::string> contentCode,
                                               CancellationToken cancellationToken) {
    return m_inner->GetRowList1Async(std::move(language), std::move(contentCode), cancellationToken);
}
Task<Outer::TitleList> Outer::GetRowList2Async(Language language, CancellationToken cancellationToken) {
    return m_inner->GetRowList2Async(std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetRowList3Async(Language language, std::optional<std::string> contentCode,
                                               CancellationToken cancellationToken) {
    return m_inner->GetRowList3Async(std::move(language), std::move(contentCode), cancellationToken);
}
Task<Outer::TitleList> Outer::GetRowList4Async(Language language, CancellationToken cancellationToken) {
    return m_inner->GetRowList4Async(std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetRowList5Async(Language language, CancellationToken cancellationToken) {
    return m_inner->GetRowList5Async(std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetRowList6Async(Language language, CancellationToken cancellationToken) {
    return m_inner->GetRowList6Async(std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetGridTitlesAsync(std::string titleId, Language language,
                                                 CancellationToken cancellationToken) {
    return m_inner->GetGridTitlesAsync(std::move(titleId), std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetGridTitles2Async(std::string groupId, Language language,
                                                  CancellationToken cancellationToken) {
    return m_inner->GetGridTitles2Async(std::move(groupId), std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetGridTitles3Async(std::string creditId, Language language,
                                                  CancellationToken cancellationToken) {
    return m_inner->GetGridTitles3Async(std::move(creditId), std::move(language), cancellationToken);
}
Task<std::optional<CatalogTitle>> Outer::GetRememberedTitleAsync(std::string sourceId, std::string fileKey,
                                                                CancellationToken cancellationToken) {
    return m_inner->GetRememberedTitleAsync(std::move(sourceId), std::move(fileKey), cancellationToken);
}
Task<> Outer::RememberTitleAsync(std::string sourceId, std::string fileKey, std::optional<CatalogTitle> title,
                                 CancellationToken cancellationToken) {
    // Stored in the inner provider, so wrapper and inner provider see the same remembered titles.
    return m_inner->RememberTitleAsync(std::move(sourceId), std::move(fileKey), std::move(title), cancellationToken);
}
Task<bool> Outer::CheckAccessAsync(CancellationToken cancellationToken) {
    return m_inner->CheckAccessAsync(cancellationToken);
}
Task<> Outer::ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey, std::string kind,
                                         CancellationToken cancellationToken) {
    return m_inner->ForgetRememberedTitleAsync(std::move(sourceId), std::move(fileKey), std::move(kind),
                                               cancellationToken);
}
Task<std::optional<CatalogTitle>> Outer::GetSeriesAsync(std::string titleId, Language language,
                                                       CancellationToken cancellationToken) {
    return m_inner->GetSeriesAsync(std::move(titleId), std::move(language), cancellationToken);
}
Task<Outer::TitleList> Outer::GetSeasonEpisodesAsync(std::string titleId, std::int32_t season, Language language,
                                                     CancellationToken cancellationToken) {
    return m_inner->GetSeasonEpisodesAsync(std::move(titleId), season, std::move(language), cancellationToken);
}
Task<> Outer::ClearCacheAsync(CancellationToken cancellationToken) { return m_inner->ClearCacheAsync(cancellationToken); }

}  // namespace Tavro::Core::Testing

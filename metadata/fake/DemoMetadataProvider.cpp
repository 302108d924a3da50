/*
 * Answers the catalogue, list, grid, search and lookup calls from a demonstration catalogue held
 * in memory. The asynchronous methods check their arguments first, then the cancellation token,
 * and then work out the answer without waiting for anything. Most title lists follow one path:
 * pointers to matching catalogue entries are collected, stably sorted, copied out as titles and,
 * where the call is paged, cut to one page. The catalogue is only read here; the remembered titles
 * are the state that calls change, so they are touched only under the mutex.
 */
#include "metadata/fake/DemoMetadataProvider.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "core/Errors.h"
#include "metadata/fake/DemoMediaLocation.h"

namespace Tavro::Metadata::Fake {

namespace {

using Core::CatalogTitle;

// Only emptiness is tested, so a text of blanks passes. The checks run inside coroutine bodies, so
// the exception goes to the promise of the returned task.
void RequireText(const std::string& value, const char* paramName) {
    if (value.empty()) throw Core::ArgumentException("The value must not be empty.", paramName);
}

// Both bounds are inclusive: with 0 and 2, the values 0, 1 and 2 pass while -1 and 3 throw.
void RequireRange(std::int32_t value, std::int32_t min, std::int32_t max, const char* paramName) {
    if (value < min || value > max) throw Core::ArgumentOutOfRangeException(paramName);
}

// PageOf relies on this check: page 0 would give -1 there, which turns into a huge offset once it
// is cast to an unsigned type.
void RequirePage(std::int32_t page) {
    if (page < 1) throw Core::ArgumentOutOfRangeException("page", "The page must be at least 1.");
}

// Lower-case ASCII words of a text; the Czech and Slovak letters fold to their base letters.
std::vector<std::string> Words(const std::string& text) {
    // The keys are strings because each of these letters takes more than one byte in UTF-8. The
    // table is static, so it is built once, on the first call.
    static const std::vector<std::pair<std::string, char>> folds = {
        {"á", 'a'}, {"ä", 'a'}, {"č", 'c'}, {"ď", 'd'}, {"é", 'e'}, {"ě", 'e'}, {"í", 'i'}, {"ĺ", 'l'},
        {"ľ", 'l'}, {"ň", 'n'}, {"ó", 'o'}, {"ô", 'o'}, {"ř", 'r'}, {"ŕ", 'r'}, {"š", 's'}, {"ť", 't'},
        {"ú", 'u'}, {"ů", 'u'}, {"ý", 'y'}, {"ž", 'z'}, {"Á", 'a'}, {"Č", 'c'}, {"Ď", 'd'}, {"É", 'e'},
        {"Ě", 'e'}, {"Í", 'i'}, {"Ň", 'n'}, {"Ó", 'o'}, {"Ř", 'r'}, {"Š", 's'}, {"Ť", 't'}, {"Ú", 'u'},
        {"Ů", 'u'}, {"Ý", 'y'}, {"Ž", 'z'}};
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < text.size();) {
        // The unsigned cast keeps bytes of 0x80 and above out of the ASCII branch; a negative char
        // passed to isalnum would be undefined behaviour.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (std::isalnum(c)) {
                word.push_back(static_cast<char>(std::tolower(c)));
            } else if (!word.empty()) {
                // A moved-from string has an unspecified value, so it must be cleared before the
                // next word is collected. The emptiness test above keeps runs of blanks or
                // punctuation from adding empty words.
                words.push_back(std::move(word));
                word.clear();
            }
            ++i;
            continue;
        }
        // A folded letter joins the current word instead of ending it, so "Střechou" becomes the
        // single word "strechou" and is found with or without accents.
        bool folded = false;
        for (const auto& [from, to] : folds) {
            if (text.compare(i, from.size(), from) == 0) {
                word.push_back(to);
                // Steps over all bytes of the letter; a step of one would leave its trailing bytes
                // to be read as further letters.
                i += from.size();
                folded = true;
                break;
            }
        }
        // Moves on by one byte, so the remaining bytes of an unknown letter are dropped the same
        // way. The word is not split: "straße" becomes "strae", in the query and in the name
        // alike.
        if (!folded) ++i;  // other letters are left out of the match
    }
    // The last word has no separator after it that would have stored it.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Every query word starts a word of the name.
bool Matches(const std::vector<std::string>& query, const std::vector<std::string>& name) {
    // Searching backwards from position 0 can only hit at the start, which makes this a prefix
    // test. Word order does not matter: "str pod" matches "pod plechovou strechou". An empty query
    // would match every name, so callers must rule it out first.
    return std::all_of(query.begin(), query.end(), [&](const std::string& q) {
        return std::any_of(name.begin(), name.end(), [&](const std::string& n) { return n.rfind(q, 0) == 0; });
    });
}

double RatingOf(const CatalogTitle& title) {
    auto ratings = title.Ratings();
    if (!ratings) return 0.0;
    return ratings->First.value_or(ratings->Fallback.value_or(0.0));
}

// One shared genre is enough. The comparison is exact, so the case of the letters counts.
bool HasGenre(const CatalogTitle& title, std::initializer_list<const char*> genres) {
    auto own = title.Genres();
    return std::any_of(own.begin(), own.end(), [&](const std::string& genre) {
        return std::any_of(genres.begin(), genres.end(), [&](const char* wanted) { return genre == wanted; });
    });
}

using TitleList = std::vector<CatalogTitle>;

// Pages count from 1. With 45 titles and a page size of 20, page 2 covers indexes 20 to 39, page 3
// covers 40 to 44, and page 4 starts at 60 and is empty. Both factors are widened before
// multiplying, so a large page number does not overflow 32 bits.
TitleList PageOf(const TitleList& list, std::int32_t page, std::int32_t pageSize) {
    const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(pageSize);
    if (first >= list.size()) return {};
    const std::size_t last = std::min(list.size(), first + static_cast<std::size_t>(pageSize));
    return TitleList(list.begin() + static_cast<std::ptrdiff_t>(first),
                     list.begin() + static_cast<std::ptrdiff_t>(last));
}

// "" counts as none.
std::optional<std::string> CodeOf(const std::optional<std::string>& contentCode) {
    if (!contentCode || contentCode->empty()) return std::nullopt;
    std::string code = *contentCode;
    // Origins are compared by exact equality later, so lower-casing here makes "CZ" and "cz"
    // choose the same titles.
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

}  // namespace

// The folder is passed on whether or not it exists. To get titles without artwork, the other
// constructor has to be given no folder at all.
DemoMetadataProvider::DemoMetadataProvider()
    : DemoMetadataProvider(std::optional<std::string>((DemoMediaFolder() / "artwork").string())) {}

DemoMetadataProvider::DemoMetadataProvider(std::optional<std::string> artworkFolder)
    : m_catalogue(std::move(artworkFolder)) {}

// Each name here needs its own branch in NamedList, otherwise the list it names comes back empty.
// The vector is static, so the returned reference outlives any provider.
const std::vector<std::string>& DemoMetadataProvider::ListSelectors() {
    static const std::vector<std::string> selectors = {"trending", "popular",  "regional", "new",      "top-rated",
                                                       "series",   "family",   "thrillers", "comedies", "films"};
    return selectors;
}

// The named lists in full; browse rows show their first page.
DemoMetadataProvider::TitleList DemoMetadataProvider::NamedList(const std::string& selector,
                                                                const std::optional<std::string>& contentCode) const {
    const auto code = CodeOf(contentCode);
    // Pointers into the catalogue keep the sort from moving whole titles around. They stay valid
    // because nothing in this method changes the catalogue.
    std::vector<const DemoTitle*> chosen;
    // The defaults are: keep everything, most popular first, no limit, no preference for a region.
    // The branches below override only what differs, so "trending" mixes films and series and sets
    // just a limit.
    std::function<bool(const DemoTitle&)> keep = [](const DemoTitle&) { return true; };
    std::function<bool(const DemoTitle*, const DemoTitle*)> before = [](const DemoTitle* a, const DemoTitle* b) {
        return a->Popularity > b->Popularity;
    };
    std::size_t limit = SIZE_MAX;
    bool regionFirst = false;

    if (selector == "trending") {
        limit = 12;
    } else if (selector == "popular") {
        keep = [](const DemoTitle& t) { return !t.IsSeries; };
        limit = 15;
    } else if (selector == "regional") {
        // With a code the list holds all titles of that origin, without a limit; without one it
        // holds the 15 best rated of the whole catalogue. Films and series both count.
        if (code) {
            keep = [code](const DemoTitle& t) { return t.Origin == *code; };
        }
        before = [](const DemoTitle* a, const DemoTitle* b) { return RatingOf(a->Title) > RatingOf(b->Title); };
        if (!code) limit = 15;
    } else if (selector == "new") {
        keep = [](const DemoTitle& t) { return !t.IsSeries; };
        before = [](const DemoTitle* a, const DemoTitle* b) {
            // The newest year comes first, and popularity decides between titles of the same year.
            return a->Title.Year() != b->Title.Year() ? a->Title.Year() > b->Title.Year()
                                                      : a->Popularity > b->Popularity;
        };
        // This takes effect in the shared sort below, and only when a content code was given.
        regionFirst = true;
    } else if (selector == "top-rated") {
        keep = [](const DemoTitle& t) { return !t.IsSeries; };
        before = [](const DemoTitle* a, const DemoTitle* b) { return RatingOf(a->Title) > RatingOf(b->Title); };
    } else if (selector == "series") {
        keep = [](const DemoTitle& t) { return t.IsSeries; };
        regionFirst = true;
    } else if (selector == "family") {
        keep = [](const DemoTitle& t) { return !t.IsSeries && HasGenre(t.Title, {"Family", "Animation"}); };
    } else if (selector == "thrillers") {
        keep = [](const DemoTitle& t) {
            return !t.IsSeries && HasGenre(t.Title, {"Thriller", "Mystery", "Crime", "Horror"});
        };
    } else if (selector == "comedies") {
        keep = [](const DemoTitle& t) { return !t.IsSeries && HasGenre(t.Title, {"Comedy"}); };
    } else if (selector == "films") {
        keep = [](const DemoTitle& t) { return !t.IsSeries; };
        // Names compare byte by byte, not by the rules of a language, so a name starting with "Č"
        // comes after one starting with "Z".
        before = [](const DemoTitle* a, const DemoTitle* b) { return a->Title.Name() < b->Title.Name(); };
    } else {
        // An unknown selector is not an error; it gives an empty list, which the paged calls pass
        // on as an empty page.
        return {};
    }

    for (const auto& title : m_catalogue.Titles()) {
        if (keep(title)) chosen.push_back(&title);
    }
    // Stability matters for paging: the list is built anew for each page, and ties that keep their
    // catalogue order put every title at the same position each time. Otherwise a title could
    // repeat or go missing between two pages.
    std::stable_sort(chosen.begin(), chosen.end(), [&](const DemoTitle* a, const DemoTitle* b) {
        // If exactly one of the two titles is from the region, it goes first whatever the other
        // order says. For "new" with "sk", a Slovak film of 2001 precedes a Czech one of 2012. If
        // both or neither are from the region, the list's own order decides.
        if (regionFirst && code && (a->Origin == *code) != (b->Origin == *code)) return a->Origin == *code;
        return before(a, b);
    });
    TitleList titles;
    for (const DemoTitle* title : chosen) {
        // The limit is applied after sorting, so the best entries remain rather than the first
        // ones in the catalogue.
        if (titles.size() == limit) break;
        titles.push_back(title->Title);
    }
    // A code that no title has falls back to the general list. The inner call has no code, so this
    // condition fails there and the recursion ends after one step.
    if (selector == "regional" && code && titles.empty()) return NamedList("regional", std::nullopt);
    return titles;
}

DemoMetadataProvider::TitleList DemoMetadataProvider::CategoryTitles(bool series, std::int32_t categoryId,
                                                                     std::int32_t listMode) const {
    std::vector<const DemoTitle*> chosen;
    for (const auto& title : m_catalogue.Titles()) {
        // Film and series categories are told apart by this flag, so the category id only selects
        // within the requested kind.
        if (title.IsSeries != series) continue;
        if (std::find(title.CategoryIds.begin(), title.CategoryIds.end(), categoryId) == title.CategoryIds.end()) {
            continue;
        }
        chosen.push_back(&title);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [listMode](const DemoTitle* a, const DemoTitle* b) {
        // Mode 1 puts the best rated first and mode 2 the newest. The public callers let only 0 to
        // 2 through, so the default case stands for mode 0, most popular first.
        switch (listMode) {
            case 1: return RatingOf(a->Title) > RatingOf(b->Title);
            case 2: return a->Title.Year() > b->Title.Year();
            default: return a->Popularity > b->Popularity;
        }
    });
    TitleList titles;
    for (const DemoTitle* title : chosen) titles.push_back(title->Title);
    return titles;
}

DemoMetadataProvider::TitleList DemoMetadataProvider::Search(bool series, const std::string& text,
                                                             std::optional<std::int32_t> year,
                                                             std::int32_t page) const {
    const auto query = Words(text);
    // A text such as "?!" has no words, and an empty query would match every title, so it ends
    // here with no hits.
    if (query.empty()) return {};
    std::vector<std::pair<const DemoTitle*, bool>> hits;  // title, whole name matched
    for (const auto& title : m_catalogue.Titles()) {
        if (title.IsSeries != series) continue;
        if (year && title.Title.Year() != year) continue;
        const auto name = Words(title.Title.Name());
        const auto alternative = Words(title.Title.AlternativeName().value_or(""));
        // All query words must fit the same name; hits spread over the main and the alternative
        // name do not add up. A missing alternative name yields no words.
        if (Matches(query, name) || (!alternative.empty() && Matches(query, alternative))) {
            // A whole match needs the same words in the same order after folding. "paper comets"
            // is whole for a film of just that name, while a longer title starting with it is an
            // ordinary hit.
            hits.emplace_back(&title, name == query || alternative == query);
        }
    }
    // Whole matches come first even when less popular, so typing a full name puts that title ahead
    // of its sequels.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second;
        return a.first->Popularity > b.first->Popularity;
    });
    TitleList titles;
    for (const auto& hit : hits) titles.push_back(hit.first->Title);
    // The page is cut last, because ranking needs all the hits.
    return PageOf(titles, page, PageSize);
}

// ---- IMetadataProvider ----

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetCategoryTitlesAsync(
    std::int32_t categoryId, Language, std::int32_t listMode, CancellationToken cancellationToken) {
    // The arguments are checked before the token, so a bad mode is reported even when the call is
    // already cancelled. The language has no name because it does not affect the result.
    RequireRange(listMode, 0, 2, "listMode");
    cancellationToken.ThrowIfCancellationRequested();
    co_return CategoryTitles(false, categoryId, listMode);
}

Core::Task<std::vector<Core::CatalogSection>> DemoMetadataProvider::GetCategoriesAsync(
    Language, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return m_catalogue.FilmCategories();
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetOtherCategoryTitlesAsync(
    std::int32_t categoryId, Language, std::int32_t listMode, CancellationToken cancellationToken) {
    RequireRange(listMode, 0, 2, "listMode");
    cancellationToken.ThrowIfCancellationRequested();
    // Works like the film variant with the kind flag set to series; this list, too, is returned
    // whole and not in pages.
    co_return CategoryTitles(true, categoryId, listMode);
}

Core::Task<std::vector<Core::CatalogSection>> DemoMetadataProvider::GetOtherCategoriesAsync(
    Language, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return m_catalogue.SeriesCategories();
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetListScreenTitlesAsync(
    std::string listSelector, Language, CancellationToken cancellationToken) {
    RequireText(listSelector, "listSelector");
    cancellationToken.ThrowIfCancellationRequested();
    // The same titles as page 1 of GetMoreTitlesAsync, so a screen can start here and go on with
    // page 2 there.
    co_return PageOf(NamedList(listSelector, std::nullopt), 1, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetMoreTitlesAsync(
    std::string listSelector, std::int32_t page, CancellationToken cancellationToken) {
    RequireText(listSelector, "listSelector");
    RequirePage(page);
    cancellationToken.ThrowIfCancellationRequested();
    // The full list is built again for each page. A page past the end is empty, which tells the
    // caller to stop.
    co_return PageOf(NamedList(listSelector, std::nullopt), page, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetFeaturedListAsync(
    std::int32_t kind, Language, CancellationToken cancellationToken) {
    RequireRange(kind, 0, 1, "kind");
    cancellationToken.ThrowIfCancellationRequested();
    // These lists are not paged; the limits in NamedList keep them to 12 and 15 titles.
    co_return NamedList(kind == 0 ? "trending" : "popular", std::nullopt);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetSecondFeaturedListAsync(
    Language, std::int32_t kind, std::optional<std::string> contentCode, CancellationToken cancellationToken) {
    RequireRange(kind, 0, 1, "kind");
    cancellationToken.ThrowIfCancellationRequested();
    // A missing, empty or unmatched code leads to the same general list, so the row is not left
    // blank because of its code.
    co_return PageOf(NamedList("regional", contentCode), 1, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetRowList1Async(
    Language, std::optional<std::string> contentCode, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    // The code only moves the region's titles to the front; films from elsewhere still follow.
    co_return PageOf(NamedList("new", contentCode), 1, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetRowList2Async(
    Language, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return PageOf(NamedList("top-rated", std::nullopt), 1, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetRowList3Async(
    Language, std::optional<std::string> contentCode, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return PageOf(NamedList("series", contentCode), 1, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetRowList4Async(
    Language, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return PageOf(NamedList("family", std::nullopt), 1, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetRowList5Async(
    Language, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return PageOf(NamedList("thrillers", std::nullopt), 1, PageSize);
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetRowList6Async(
    Language, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return PageOf(NamedList("comedies", std::nullopt), 1, PageSize);
}

// Titles of the same kind sharing the most genres with the seed, then the most popular.
Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetGridTitlesAsync(
    std::string titleId, Language, CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    cancellationToken.ThrowIfCancellationRequested();
    TitleList titles;
    // An episode id leads to its series here, so the grid for an episode shows titles similar to
    // the whole series.
    const DemoTitle* seed = m_catalogue.FindOrSeriesOf(titleId);
    if (!seed) co_return titles;
    const auto seedGenres = seed->Title.Genres();
    std::vector<std::pair<const DemoTitle*, std::size_t>> scored;
    for (const auto& title : m_catalogue.Titles()) {
        // The seed is left out by comparing addresses, which relies on the lookup returning a
        // pointer to an element of this same list.
        if (&title == seed || title.IsSeries != seed->IsSeries) continue;
        const auto genres = title.Title.Genres();
        // With seed genres Crime, Drama and Mystery, a title with Drama, Mystery and Comedy scores
        // 2.
        const auto shared = static_cast<std::size_t>(std::count_if(genres.begin(), genres.end(), [&](const auto& g) {
            return std::find(seedGenres.begin(), seedGenres.end(), g) != seedGenres.end();
        }));
        // Titles with no shared genre are dropped rather than used as filler, so the grid may hold
        // fewer than 12 entries or none.
        if (shared > 0) scored.emplace_back(&title, shared);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first->Popularity > b.first->Popularity;
    });
    for (const auto& entry : scored) {
        if (titles.size() == 12) break;
        titles.push_back(entry.first->Title);
    }
    co_return titles;
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetGridTitles2Async(
    std::string groupId, Language, CancellationToken cancellationToken) {
    RequireText(groupId, "groupId");
    cancellationToken.ThrowIfCancellationRequested();
    TitleList titles;
    for (const auto& title : m_catalogue.Titles()) {
        auto group = title.Title.Group();
        if (group && group->Id == groupId) titles.push_back(title.Title);
    }
    // Oldest first, so the parts of a group appear in the order of their years; equal years keep
    // the catalogue order.
    std::stable_sort(titles.begin(), titles.end(),
                     [](const CatalogTitle& a, const CatalogTitle& b) { return a.Year() < b.Year(); });
    co_return titles;
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetGridTitles3Async(
    std::string creditId, Language, CancellationToken cancellationToken) {
    RequireText(creditId, "creditId");
    cancellationToken.ThrowIfCancellationRequested();
    TitleList titles;
    for (const auto& title : m_catalogue.Titles()) {
        auto credits = title.Title.Credits();
        // The test is made per title, so someone with several credits on one title still adds it
        // just once.
        if (std::any_of(credits.begin(), credits.end(), [&](const auto& c) { return c.Id == creditId; })) {
            titles.push_back(title.Title);
        }
    }
    // Newest first, the reverse of the group grid.
    std::stable_sort(titles.begin(), titles.end(),
                     [](const CatalogTitle& a, const CatalogTitle& b) { return a.Year() > b.Year(); });
    co_return titles;
}

Core::Task<std::optional<CatalogTitle>> DemoMetadataProvider::GetRememberedTitleAsync(
    std::string sourceId, std::string fileKey, CancellationToken cancellationToken) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    cancellationToken.ThrowIfCancellationRequested();
    std::optional<CatalogTitle> title;
    {
        // The title is copied out under the lock, and the block ends before the coroutine returns,
        // so the mutex is not held while the caller goes on.
        std::lock_guard lock(m_mutex);
        // Looking up with find adds no entry for an unknown key. The answer is empty both for an
        // unknown key and for one stored without a title.
        auto found = m_remembered.find({sourceId, fileKey});
        if (found != m_remembered.end()) title = found->second;
    }
    co_return title;
}

Core::Task<> DemoMetadataProvider::RememberTitleAsync(std::string sourceId, std::string fileKey,
                                                      std::optional<CatalogTitle> title,
                                                      CancellationToken cancellationToken) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    cancellationToken.ThrowIfCancellationRequested();
    {
        std::lock_guard lock(m_mutex);
        // An earlier entry for the same source and file is replaced. An empty title is stored as
        // well and does not remove the entry; ForgetRememberedTitleAsync does that.
        m_remembered[{std::move(sourceId), std::move(fileKey)}] = std::move(title);
    }
    co_return;
}

Core::Task<bool> DemoMetadataProvider::CheckAccessAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return true;  // the demonstration catalogue needs no access key
}

Core::Task<> DemoMetadataProvider::ForgetRememberedTitleAsync(std::string sourceId, std::string fileKey,
                                                              std::string kind, CancellationToken cancellationToken) {
    RequireText(sourceId, "sourceId");
    RequireText(fileKey, "fileKey");
    // The kind is checked for its length only. The removal below goes by source and file key, and
    // a pair that was not remembered is no error.
    if (kind.empty() || kind.size() > 5) throw Core::ArgumentException("The kind must be 1 to 5 characters.", "kind");
    cancellationToken.ThrowIfCancellationRequested();
    {
        std::lock_guard lock(m_mutex);
        m_remembered.erase({sourceId, fileKey});
    }
    co_return;
}

Core::Task<std::optional<CatalogTitle>> DemoMetadataProvider::GetSeriesAsync(std::string titleId, Language,
                                                                             CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    cancellationToken.ThrowIfCancellationRequested();
    const DemoTitle* title = m_catalogue.Find(titleId);
    // A film's id gives the same empty answer as an unknown one.
    if (!title || !title->IsSeries) co_return std::nullopt;
    co_return title->Title;
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::GetSeasonEpisodesAsync(
    std::string titleId, std::int32_t season, Language, CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    // Season 0 passes this check; whether it has episodes is left to the catalogue.
    if (season < 0) throw Core::ArgumentOutOfRangeException("season", "The season must not be negative.");
    cancellationToken.ThrowIfCancellationRequested();
    const DemoTitle* title = m_catalogue.Find(titleId);
    co_return title ? m_catalogue.Episodes(*title, season) : TitleList();
}

Core::Task<> DemoMetadataProvider::ClearCacheAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return;  // nothing is cached: the catalogue is built in memory
}

// ---- IMetadataLookup ----

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::SearchFilmsAsync(
    std::string text, std::optional<std::int32_t> year, std::int32_t page, Language,
    CancellationToken cancellationToken) {
    // The text is not required: an empty one gives an empty result in Search instead of an
    // exception.
    RequirePage(page);
    cancellationToken.ThrowIfCancellationRequested();
    co_return Search(false, text, year, page);
}

Core::Task<std::optional<CatalogTitle>> DemoMetadataProvider::GetTitleMediaAsync(
    std::string titleId, Language, CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    cancellationToken.ThrowIfCancellationRequested();
    // Episode ids are tried first and give the episode's own record; other ids go on to the films
    // and series below.
    if (auto episode = m_catalogue.FindEpisode(titleId)) co_return episode;
    const DemoTitle* title = m_catalogue.Find(titleId);
    if (!title) co_return std::nullopt;
    co_return title->Title;
}

Core::Task<std::optional<Core::TitleIdentifiers>> DemoMetadataProvider::LookUpTitleAsync(
    std::string titleId, CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    cancellationToken.ThrowIfCancellationRequested();
    const DemoTitle* title = m_catalogue.FindOrSeriesOf(titleId);
    if (!title) co_return std::nullopt;
    Core::TitleIdentifiers identifiers;
    // A stem of "m01" gives "demo-m01" and "01". The second form drops the first character, so the
    // stem must not be empty.
    identifiers.PrimaryId = "demo-" + title->Stem;
    identifiers.SecondaryId = title->Stem.substr(1);
    co_return identifiers;
}

Core::Task<std::vector<Core::TrailerVideo>> DemoMetadataProvider::GetTitleLinksAsync(
    std::string titleId, CancellationToken cancellationToken) {
    RequireText(titleId, "titleId");
    cancellationToken.ThrowIfCancellationRequested();
    std::vector<Core::TrailerVideo> videos;
    const DemoTitle* title = m_catalogue.FindOrSeriesOf(titleId);
    // A known title has one trailer, an episode gets that of its series, and an unknown id gives
    // an empty list.
    if (title) videos.push_back(Core::TrailerVideo{"Demo", "trailer-" + title->Stem, "Trailer", std::nullopt});
    co_return videos;
}

Core::Task<DemoMetadataProvider::TitleList> DemoMetadataProvider::SearchSeriesAsync(
    std::string text, std::optional<std::int32_t> year, std::int32_t page, Language,
    CancellationToken cancellationToken) {
    RequirePage(page);
    cancellationToken.ThrowIfCancellationRequested();
    co_return Search(true, text, year, page);
}

Core::Task<std::optional<CatalogTitle>> DemoMetadataProvider::GetTitleByKeyAsync(
    std::string seriesKey, std::int32_t season, std::int32_t episode, Language,
    CancellationToken cancellationToken) {
    RequireText(seriesKey, "seriesKey");
    if (season < 0) throw Core::ArgumentOutOfRangeException("season", "The season must not be negative.");
    if (episode < 0) throw Core::ArgumentOutOfRangeException("episode", "The episode must not be negative.");
    cancellationToken.ThrowIfCancellationRequested();
    const DemoTitle* series = m_catalogue.Find(seriesKey);
    if (!series) co_return std::nullopt;
    for (auto& title : m_catalogue.Episodes(*series, season)) {
        // The episode record is read without a check, so each title the catalogue returns for a
        // season must carry one. The match is on the episode's number, not on its position in the
        // list.
        if (title.Episode()->Episode == episode) co_return title;
    }
    co_return std::nullopt;
}

Core::Task<std::optional<Core::CreditInfo>> DemoMetadataProvider::GetGridExtraTitlesAsync(
    std::string creditId, Language, CancellationToken cancellationToken) {
    RequireText(creditId, "creditId");
    cancellationToken.ThrowIfCancellationRequested();
    // Ids are compared exactly, and the first match ends the search.
    for (const auto& person : m_catalogue.People()) {
        if (person.Id == creditId) {
            Core::CreditInfo info;
            info.Description = person.Description;
            co_return info;
        }
    }
    co_return std::nullopt;
}

}  // namespace Tavro::Metadata::Fake

/*
 * Runs the search and catalogue services against in-memory sources, providers and stores, so a
 * result depends on what a test adds and on the arguments it passes. Small builders make titles
 * and requests and flatten results to names or ids, which lets one comparison check both content
 * and order. Fixtures share their fakes with the service under test through shared pointers, and
 * tests then read the recorded searches or call counts to tell a cached answer from a fresh one.
 * Asynchronous calls are waited for on the spot with Result or Wait, so the steps of a test run in
 * the order written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/async/ManualClock.h"
#include "core/lists/CatalogCache.h"
#include "core/lists/CatalogQueries.h"
#include "core/search/FileNameFacts.h"
#include "core/search/StreamMatcher.h"
#include "core/search/StreamResolver.h"
#include "core/search/StreamSearchFilter.h"
#include "core/search/TitleLookup.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemoryStreamResolverStore.h"
#include "core/testing/InMemoryStreamSource.h"
#include "core/testing/InMemoryUserPreferences.h"

namespace Tavro::Core {
namespace {

using std::nullopt;
using Testing::FakeMetadataProvider;
using Testing::InMemoryStreamItem;
using Testing::InMemoryStreamSource;

// Builds a title with a single variant. Leaving out the genres matters in the age filter tests:
// such a title cannot be judged from the list and has to be looked up.
CatalogTitle Title(std::string id, std::string name, std::optional<std::int32_t> year = nullopt,
                   std::vector<std::string> genres = {}) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.Year = year;
    variant.Genres = std::move(genres);
    return CatalogTitle({variant});
}

// Keeps the order of the entries, so comparisons check sorting too. Files grouped as duplicates of
// an entry do not appear here.
std::vector<std::string> Names(const SearchPage& page) {
    std::vector<std::string> names;
    for (const auto& entry : page.Entries) names.push_back(entry.Item->Name());
    return names;
}

std::vector<std::string> Ids(const std::vector<CatalogTitle>& titles) {
    std::vector<std::string> ids;
    for (const auto& t : titles) ids.push_back(t.Id());
    return ids;
}

// ---- stream search ----

StreamSearchRequest Request(std::string query, std::int32_t offset = 0, std::int32_t pageSize = 30,
                            std::int32_t pageLimit = 3, std::int32_t knownTotal = 0, std::int32_t knownCount = 0,
                            std::optional<std::string> language = nullopt, bool relevance = false,
                            std::int32_t kind = 0) {
    // The values go in by position, and six of them are of the same integer type, so swapping two
    // would still compile. Keep this order equal to that of the request's fields.
    return StreamSearchRequest{std::move(query), offset, pageSize, pageLimit, knownTotal, knownCount,
                               std::move(language), relevance, kind};
}

class StreamSearchFilterTest : public ::testing::Test {
protected:
    // Files come back in the order they are added when no ranking is asked for, so the order of
    // the Add calls is part of a test's input.
    void Add(const std::string& key, const std::string& name, std::int64_t size) {
        m_source->AddFile({key, name, size, "http://127.0.0.1/" + key, nullopt});
    }
    // Makes a new filter for each request, so nothing carries over between pages except what the
    // caller puts into the request. A failed search is thrown from here.
    SearchPage Run(StreamSearchRequest request) { return StreamSearchFilter(m_source).RunAsync(request).Result(); }

    std::shared_ptr<InMemoryStreamSource> m_source = std::make_shared<InMemoryStreamSource>();
};

// The source holds a file that does not match, so the zeros come from the query and not from an
// empty source.
TEST_F(StreamSearchFilterTest, NoResultsGiveAnEmptyPage) {
    Add("a", "Other.mkv", 10);
    const auto page = Run(Request("movie"));
    EXPECT_TRUE(page.Entries.empty());
    EXPECT_EQ(page.TotalCount, 0);
    EXPECT_EQ(page.SourceCount, 0);
    EXPECT_EQ(page.EntryCount, 0);
    EXPECT_EQ(page.GroupedCount, 0);
}

// Files a and b differ in case and separators and by 100,000 bytes in 4 GB, so b is grouped under
// a. File c has another resolution, and d has the name of a but 9 GB, so both stay entries of
// their own.
TEST_F(StreamSearchFilterTest, GroupsNearDuplicatesAndCounts) {
    Add("a", "Movie.2010.1080p.mkv", 4'000'000'000);
    Add("b", "movie 2010 1080p.mkv", 4'000'100'000);
    Add("c", "Movie.2010.720p.mkv", 2'000'000'000);
    Add("d", "Movie.2010.1080p.mkv", 9'000'000'000);
    const auto page = Run(Request("movie 2010", 0, 30, 3));
    EXPECT_EQ(Names(page),
              (std::vector<std::string>{"Movie.2010.1080p.mkv", "Movie.2010.720p.mkv", "Movie.2010.1080p.mkv"}));
    ASSERT_EQ(page.Entries[0].Duplicates.size(), 1u);
    EXPECT_EQ(page.Entries[0].Duplicates[0]->Key(), "b");
    EXPECT_TRUE(page.Entries[1].Duplicates.empty());
    // The total and source counts are in files, the entry count is in groups: 4 files = 3 entries
    // + 1 grouped file.
    EXPECT_EQ(page.TotalCount, 4);
    EXPECT_EQ(page.SourceCount, 4);
    EXPECT_EQ(page.EntryCount, 3);
    EXPECT_EQ(page.GroupedCount, 1);
}

TEST_F(StreamSearchFilterTest, FillsAPageWithUpToPageLimitRequests) {
    // Pairs of duplicates: each source page of 4 items gives 2 entries.
    for (int i = 0; i < 10; ++i) {
        Add("k" + std::to_string(i) + "a", "Movie.Part." + std::to_string(i) + ".mkv", 1000 + i * 100);
        Add("k" + std::to_string(i) + "b", "movie part " + std::to_string(i) + ".mkv", 1000 + i * 100);
    }
    // Of the three requests allowed, two are enough: 2 x 4 files make 2 x 2 entries, which fills
    // the page of 4. The other 4 of the 8 files read are grouped.
    const auto page = Run(Request("movie", 0, 4, 3));
    EXPECT_EQ(m_source->Searches().size(), 2u) << "two requests give 4 entries";
    EXPECT_EQ(page.EntryCount, 4);
    EXPECT_EQ(page.SourceCount, 8);
    EXPECT_EQ(page.GroupedCount, 4);

    // The next offset moves by the files read (8), not by the entries shown (4); moving by 4 would
    // show files of the first page again. With a limit of one request, 4 files give 2 entries and
    // the page stays short.
    const auto next = Run(Request("movie", page.SourceCount, 4, 1, page.TotalCount, page.EntryCount));
    EXPECT_EQ(m_source->Searches().back().Offset, 8);
    EXPECT_EQ(next.EntryCount, 2);
    EXPECT_EQ(next.SourceCount, 4);

    // Offset 20 has reached the known total of 20, so the answer is empty, repeats that total and
    // leaves the search count at 2 + 1 = 3.
    const auto beyond = Run(Request("movie", 20, 4, 3, 20, 10));
    EXPECT_EQ(beyond.EntryCount, 0);
    EXPECT_EQ(beyond.TotalCount, 20);
    EXPECT_EQ(m_source->Searches().size(), 3u) << "no request beyond the known total";
}

// The first page can take six files, a1 to d, as four entries; e would be a fifth. The second page
// starts at e and holds e, a3, f and g. There a3 is an entry of its own, because its
// near-duplicates were on the page before.
TEST_F(StreamSearchFilterTest, AFurtherRequestNeverOverfillsThePageAndPagingKeepsEveryFileOnce) {
    Add("a1", "Movie.A.mkv", 1000);
    Add("a2", "movie a.mkv", 1000);
    Add("b1", "Movie.B.mkv", 2000);
    Add("b2", "movie b.mkv", 2000);  // the first request: two entries
    Add("c", "Movie.C.mkv", 3000);
    Add("d", "Movie.D.mkv", 4000);
    Add("e", "Movie.E.mkv", 5000);
    Add("a3", "Movie A.mkv", 1005);  // a late near-duplicate of the first entry
    Add("f", "Movie.F.mkv", 6000);
    Add("g", "Movie.G.mkv", 7000);

    // A multiset keeps repeats, so a file shown on two pages makes the final comparison fail; a
    // plain set would hide it.
    std::multiset<std::string> shown;
    std::vector<std::int32_t> entryCounts;
    std::int32_t offset = 0;
    std::int32_t total = 0;
    std::int32_t count = 0;
    // The empty page after the last file ends the loop. The cap of five stops it should the offset
    // ever fail to advance.
    for (int pages = 0; pages < 5; ++pages) {
        const auto page = Run(Request("movie", offset, 4, 3, total, count));
        if (page.EntryCount == 0) break;
        EXPECT_LE(page.EntryCount, 4);
        entryCounts.push_back(page.EntryCount);
        for (const auto& entry : page.Entries) {
            shown.insert(entry.Item->Key());
            for (const auto& duplicate : entry.Duplicates) shown.insert(duplicate->Key());
        }
        // Offset and count advance in different units: after the first page they are 6 files and 4
        // entries, after the second 10 and 8.
        offset += page.SourceCount;
        total = page.TotalCount;
        count += page.EntryCount;
    }
    EXPECT_EQ(entryCounts, (std::vector<std::int32_t>{4, 4}));
    EXPECT_EQ(shown, (std::multiset<std::string>{"a1", "a2", "a3", "b1", "b2", "c", "d", "e", "f", "g"}))
        << "no file is repeated or dropped";
}

TEST_F(StreamSearchFilterTest, OrdersByRelevanceLanguageAndKind) {
    Add("1", "Movie.Trailer.2010.mkv", 100);
    Add("2", "Another.Movie.Story.2010.mkv", 200);
    Add("3", "Movie.2010.1080p.CAM.mkv", 300);
    Add("4", "Movie.2010.1080p.CZ.mkv", 400);
    Add("5", "Movie.2010.1080p.EN.mkv", 500);
    // Joins the keys into one string to compare the whole order at once; this stays unambiguous
    // because each key is one character.
    auto keys = [](const SearchPage& page) {
        std::string out;
        for (const auto& e : page.Entries) out += e.Item->Key();
        return out;
    };
    EXPECT_EQ(keys(Run(Request("movie 2010"))), "12345") << "source order";
    // The stored form "cze" matches the CZ tag, so file 4 moves to the front and the others keep
    // their source order.
    EXPECT_EQ(keys(Run(Request("movie 2010", 0, 30, 3, 0, 0, std::string("cze")))), "41235");
    // Kind 1 moves the CAM file behind the others but does not remove it.
    EXPECT_EQ(keys(Run(Request("movie 2010", 0, 30, 3, 0, 0, nullopt, false, 1))), "12453");
    // The files of the title first (in source order), the other title next, the trailer last.
    EXPECT_EQ(keys(Run(Request("movie 2010", 0, 30, 3, 0, 0, nullopt, true))), "34521");
    // All three combined: relevance alone gives 34521, then the CAM file 3 drops to the end, even
    // behind the trailer, so the kind outweighs relevance. The Czech file 4 leads.
    EXPECT_EQ(keys(Run(Request("movie 2010", 0, 30, 3, 0, 0, std::string("cs"), true, 1))), "45213");
}

TEST_F(StreamSearchFilterTest, ArgumentsAndFailures) {
    EXPECT_THROW(StreamSearchFilter(nullptr), ArgumentNullException);
    // Bad arguments throw from the call itself, without waiting for the task's result.
    EXPECT_THROW(StreamSearchFilter(m_source).RunAsync(Request("q", 0, 0)), ArgumentOutOfRangeException);
    EXPECT_THROW(StreamSearchFilter(m_source).RunAsync(Request("q", -1)), ArgumentOutOfRangeException);
    // A blank query is a valid request with an empty answer. The check that follows shows that
    // neither it nor the refused requests reached the source.
    EXPECT_EQ(Run(Request("   ")).EntryCount, 0);
    EXPECT_TRUE(m_source->Searches().empty());
    m_source->SetFailure(InMemoryStreamSource::Operation::Search,
                         std::make_exception_ptr(HttpRequestException("offline")));
    EXPECT_THROW(Run(Request("movie")), HttpRequestException);
}

// ---- choosing a file for a title ----

TEST(StreamMatcherTest, ChoosesTheBestQualifyingFile) {
    // Converts to a pointer to the const interface, the element type of the lists passed to the
    // matcher.
    auto item = [](std::string key, std::string name) {
        return std::shared_ptr<const IStreamItem>(std::make_shared<InMemoryStreamItem>(key, name, 1, nullopt));
    };
    // Files 2, 3 and 4 are of the wanted episode: 3 is a sample, and 4 beats 2 with 1080p over
    // 720p. File 1 is another episode and 5 another title. The null entry must be skipped without
    // an error.
    const std::vector<std::shared_ptr<const IStreamItem>> items{
        item("1", "Show.S01E02.720p.mkv"),   item("2", "Show.S01E03.720p.mkv"),
        item("3", "Show.S01E03.sample.mkv"), item("4", "Show.S01E03.1080p.x265.mkv"),
        item("5", "Other.S01E03.1080p.mkv"), nullptr};
    auto match = StreamMatcher::FindForTitle(items, "Show", 1, 3);
    // Asserted, not just expected, because the lines below dereference the candidate.
    ASSERT_TRUE(StreamMatch::IsFound(match));
    EXPECT_EQ(match.Status, StreamMatch::Found);
    EXPECT_EQ(match.Candidate->Item()->Key(), "4");
    // The position is the zero-based index in the list as passed in, so files that do not qualify
    // still count.
    EXPECT_EQ(match.Candidate->Position(), 3);
    EXPECT_EQ(match.Candidate->Reference(), "Show.S01E03.1080p.x265.mkv");

    // Two kinds of "nothing" are kept apart: files were there but none fits season 2, and there
    // were no files at all.
    EXPECT_EQ(StreamMatcher::FindForTitle(items, "Show", 2, 1).Status, StreamMatch::NoMatchingFile);
    EXPECT_EQ(StreamMatcher::FindForTitle({}, "Show", 1, 1).Status, StreamMatch::NoResults);
    EXPECT_FALSE(StreamMatch::IsFound(StreamMatch::Failed()));
    EXPECT_EQ(StreamMatch::Failed().Status, 1);

    const std::vector<std::shared_ptr<const IStreamItem>> films{
        item("e", "Film.S01E01.mkv"), item("f", "Film.2010.mkv"), item("g", "Film.2010.1080p.mkv")};
    // Without a season and episode a film is wanted; g and f differ just in the resolution tag,
    // which decides for g.
    EXPECT_EQ(StreamMatcher::FindForTitle(films, "Film", nullopt, nullopt).Candidate->Item()->Key(), "g");
}

// ---- catalogue title lookup ----

class TitleLookupTest : public ::testing::Test {
protected:
    // Must stay declared before the service: members are initialised in declaration order, and the
    // service's initialiser passes this pointer to both the cache and the service.
    std::shared_ptr<FakeMetadataProvider> m_provider = std::make_shared<FakeMetadataProvider>();
    std::shared_ptr<TitleSearchService> m_service =
        std::make_shared<TitleSearchService>(std::make_shared<SearchCache>(m_provider), m_provider);
};

TEST_F(TitleLookupTest, FindsFilmsAndSeriesByParsedTitle) {
    m_provider->AddTitle(Title("f1", "Dune", 1984));
    m_provider->AddTitle(Title("f2", "Dune", 2021));
    m_provider->AddTitle(Title("f3", "Dune Messiah", 2030));
    m_provider->AddTitle(Title("s1", "The Office"), FakeMetadataProvider::Kind::Series);
    // The year is a separate argument, not taken from the parsed name here, so a test can leave it
    // out or vary it.
    auto search = [&](const char* name, std::optional<std::int32_t> year = nullopt) {
        return TitleLookup::SearchAsync(m_service, FileNameFacts::ParseTitle(name), year, std::string("en")).Result();
    };
    EXPECT_EQ(search("Dune.2021.2160p.mkv", 2021)->Id(), "f2");
    // Without a year both films named Dune fit and the one added first is returned; the longer
    // title "Dune Messiah" does not win.
    EXPECT_EQ(search("Dune.mkv")->Id(), "f1");
    EXPECT_EQ(search("Dune.1999.mkv", 1999)->Id(), "f1") << "retried without the year";
    EXPECT_EQ(search("The.Office.S01E02.mkv")->Id(), "s1");
    EXPECT_EQ(search("Unknown.Film.2010.mkv", 2010), nullopt);
    // The name is just an episode tag, which leaves an empty title, so there is nothing to look
    // for.
    EXPECT_EQ(search("S01E02.mkv"), nullopt);

    // With a title id, that title wins.
    const auto byId = TitleLookup::SearchAsync(m_service, FileNameFacts::ParseTitle("Whatever.mkv"), nullopt, nullopt,
                                               std::string("f3"))
                          .Result();
    // "Whatever" matches no added title, so f3 can have come from the id alone.
    EXPECT_EQ(byId->Id(), "f3");
}

// Three equal searches cost one provider call. The count then rises to 2 for the same title and
// year in another language.
TEST_F(TitleLookupTest, SearchesAreCachedAndFailuresAreNot) {
    m_provider->AddTitle(Title("f1", "Kolja", 1996));
    const auto parsed = FileNameFacts::ParseTitle("Kolja.1996.avi");
    for (int i = 0; i < 3; ++i) TitleLookup::SearchAsync(m_service, parsed, 1996, nullopt).Wait();
    EXPECT_EQ(m_provider->CallCount("SearchFilmsAsync"), 1);
    TitleLookup::SearchAsync(m_service, parsed, 1996, std::string("cs")).Wait();
    EXPECT_EQ(m_provider->CallCount("SearchFilmsAsync"), 2) << "the language is part of the key";

    m_provider->SetFailure("SearchFilmsAsync", std::make_exception_ptr(HttpRequestException("down")));
    // A title not searched before is needed here: the answer for Kolja is cached and would never
    // reach the failing provider.
    const auto other = FileNameFacts::ParseTitle("Other.2000.avi");
    EXPECT_THROW(TitleLookup::SearchAsync(m_service, other, 2000, nullopt).Result(), HttpRequestException);
    m_provider->SetFailure("SearchFilmsAsync", nullptr);
    // Had the failure been cached, this would throw again. Instead the provider is asked anew and
    // finds no such film.
    EXPECT_EQ(TitleLookup::SearchAsync(m_service, other, 2000, nullopt).Result(), nullopt);
}

// Even a search by id gives an empty result, not an error, when the provider does not offer
// lookups.
TEST_F(TitleLookupTest, ProviderWithoutLookupsFindsNothing) {
    auto plain = std::make_shared<Testing::FakeMetadataProviderWithoutLookup>(std::make_shared<FakeMetadataProvider>());
    auto service = std::make_shared<TitleSearchService>(std::make_shared<SearchCache>(plain), plain);
    EXPECT_EQ(
        TitleLookup::SearchAsync(service, FileNameFacts::ParseTitle("Dune.mkv"), nullopt, nullopt, std::string("f1"))
            .Result(),
        nullopt);
    EXPECT_THROW(TitleLookup::SearchAsync(nullptr, ParsedTitle{}, nullopt, nullopt), ArgumentNullException);
}

TEST(TitleLookupHintTest, HintAndPickBest) {
    // The hint carries season and episode as parsed; a film name yields a hint with neither.
    EXPECT_EQ(TitleLookup::MatchHint(FileNameFacts::ParseTitle("Show.S02E05.mkv")), (TitleMatchHint{2, 5}));
    EXPECT_EQ(TitleLookup::MatchHint(FileNameFacts::ParseTitle("Film.2010.mkv")), (TitleMatchHint{}));
    CatalogTitleVariant variant;
    variant.Id = "s1";
    variant.Name = "Show";
    variant.Episode = TitleEpisode{2, 1, std::string("Pilot"), 50, 10};
    const CatalogTitle series({variant});
    const auto picked = TitleLookup::PickBest(series, TitleMatchHint{2, 5});
    ASSERT_TRUE(picked);
    // Moving from episode 1 to 5 drops the name "Pilot" and the fourth value, while the season and
    // the last value, 10, are kept.
    EXPECT_EQ(picked->Episode(), (TitleEpisode{2, 5, nullopt, nullopt, 10}));
    // An empty hint returns the title unchanged. A missing title and one without variants both
    // give none.
    EXPECT_EQ(TitleLookup::PickBest(series, TitleMatchHint{}), series);
    EXPECT_EQ(TitleLookup::PickBest(nullopt, TitleMatchHint{2, 5}), nullopt);
    EXPECT_EQ(TitleLookup::PickBest(CatalogTitle(), TitleMatchHint{}), nullopt);
}

// ---- catalogue lists ----

TEST(CatalogQueriesTest, ServesTheSharedListsFromTheCache) {
    auto provider = std::make_shared<FakeMetadataProvider>();
    provider->SetList(FakeMetadataProvider::List::Featured1, {Title("a", "A"), Title("b", "B")});
    auto cache = std::make_shared<CatalogCache>(provider);
    CatalogQueries queries(cache, provider);
    EXPECT_EQ(Ids(queries.GetFeaturedListAsync(1, std::string("en")).Result()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Ids(queries.GetFeaturedListAsync(1, std::string("en")).Result()), (std::vector<std::string>{"a", "b"}));
    // The second of two equal requests is served from the cache; a different language below is a
    // new key and costs a second call.
    EXPECT_EQ(provider->CallCount("GetFeaturedListAsync"), 1);
    queries.GetFeaturedListAsync(1, std::string("cs")).Wait();
    EXPECT_EQ(provider->CallCount("GetFeaturedListAsync"), 2);
    // Empty lists are never kept.
    queries.GetSecondFeaturedListAsync(std::string("en"), 0, std::string("")).Wait();
    queries.GetSecondFeaturedListAsync(std::string("en"), 0, nullopt).Wait();
    // No list was set up for this call, so both answers are empty, and the count of 2 shows that
    // the first was not stored.
    EXPECT_EQ(provider->CallCount("GetSecondFeaturedListAsync"), 2);
    // The English list was cached until here, so the third provider call can come only from the
    // clearing.
    queries.ClearCache();
    queries.GetFeaturedListAsync(1, std::string("en")).Wait();
    EXPECT_EQ(provider->CallCount("GetFeaturedListAsync"), 3);
}

TEST(CatalogCacheTest, TimeToLiveOnTheClock) {
    auto provider = std::make_shared<FakeMetadataProvider>();
    auto clock = std::make_shared<ManualClock>();
    // The clock is advanced by hand, so the test can stand exactly on the ten-minute limit and one
    // millisecond past it without waiting.
    CatalogCache cache(provider, std::chrono::milliseconds(std::chrono::minutes(10)), clock);
    int loads = 0;
    // Counts its own calls, which tells a reload from a cached answer. It returns a non-empty list
    // on purpose of the count: an empty one would not be kept and would be reloaded regardless of
    // the time.
    auto loader = [&loads](CancellationToken) {
        ++loads;
        return Task<>::FromResult(std::vector<CatalogTitle>{Title("x", "X")});
    };
    cache.GetOrLoadAsync("k", loader).Wait();
    clock->Advance(std::chrono::minutes(10));
    cache.GetOrLoadAsync("k", loader).Wait();
    EXPECT_EQ(loads, 1) << "fresh at exactly the time-to-live";
    // An entry expires when its age exceeds the limit: at 10 min it is still served, at 10 min + 1
    // ms it is loaded again.
    clock->Advance(std::chrono::milliseconds(1));
    cache.GetOrLoadAsync("k", loader).Wait();
    EXPECT_EQ(loads, 2);
    EXPECT_THROW(CatalogCache(nullptr), ArgumentNullException);
}

// ---- title filter of catalogue-only profiles ----

class StreamResolverTest : public ::testing::Test {
protected:
    // The limit is set by the id of the new profile, so creation comes first. The profile is not
    // made current here; a test that wants the limit to apply does that itself.
    void SetUp() override {
        m_profiles->LoadAsync().Wait();
        m_child = m_profiles->CreateProfileAsync("Kid", "#1E88E5", nullopt).Result();
        m_profiles->SetProfileAgeLimitAsync(m_child.Id, 6).Wait();
    }
    // Gives a new resolver at each call, so ages learnt in one call can reach the next only
    // through the shared store.
    StreamResolver Resolver() { return StreamResolver(m_store, m_provider, m_profiles, m_context, m_settings); }

    std::shared_ptr<InMemoryStreamResolverStore> m_store = std::make_shared<InMemoryStreamResolverStore>();
    std::shared_ptr<FakeMetadataProvider> m_provider = std::make_shared<FakeMetadataProvider>();
    std::shared_ptr<InMemoryUserPreferences> m_profiles = std::make_shared<InMemoryUserPreferences>();
    std::shared_ptr<InMemoryProfileContext> m_context = std::make_shared<InMemoryProfileContext>();
    std::shared_ptr<InMemoryAppSettings> m_settings = std::make_shared<InMemoryAppSettings>();
    UserProfile m_child;
};

// No age-limited profile is current, so even the horror title and the one without genres pass, in
// list order.
TEST_F(StreamResolverTest, OtherProfilesSeeEverything) {
    const std::vector<CatalogTitle> titles{Title("h", "Horror", nullopt, {"Horror"}), Title("u", "Unknown")};
    EXPECT_EQ(Ids(Resolver().FilterTitlesAsync(titles).Result()), (std::vector<std::string>{"h", "u"}));
}

TEST_F(StreamResolverTest, AgeLimitedProfilesSeeSuitableTitlesAndLearnTheirAges) {
    m_context->SetCurrentProfileId(m_child.Id);
    m_provider->AddTitle(Title("u", "Looked Up", nullopt, {"Animation"}));
    const std::vector<CatalogTitle> titles{Title("f", "Family Film", nullopt, {"Family", "Comedy"}),
                                           Title("h", "Horror", nullopt, {"Horror", "Comedy"}),
                                           Title("u", "Looked Up"),
                                           Title("n", "Nowhere"),
                                           Title("d", "Drama", nullopt, {"Drama"}),
                                           Title("c", "Pohádka", nullopt, {"Rodinný"})};
    // With a limit of 6, h (15) and d (12) are dropped. Title u has no genres in the list but is
    // looked up as Animation and passes; n is not found anywhere, and an unknown age counts as
    // unsuitable.
    EXPECT_EQ(Ids(Resolver().FilterTitlesAsync(titles).Result()), (std::vector<std::string>{"f", "u", "c"}));
    const auto learnt = m_store->GetTitleValuesAsync({"f", "h", "u", "n", "d"}).Result();
    // Ages are stored as text, also for titles that were filtered out, such as h. For n nothing is
    // stored, so unknown stays distinct from age 0.
    EXPECT_EQ(learnt.at("u"), "0");
    EXPECT_EQ(learnt.at("h"), "15");
    EXPECT_FALSE(learnt.contains("n"));

    // A later list without genres is judged by what was learnt.
    const std::vector<CatalogTitle> bare{Title("h", "Horror"), Title("f", "Family Film")};
    EXPECT_EQ(Ids(Resolver().FilterTitlesAsync(bare).Result()), (std::vector<std::string>{"f"}));
    // The two lookups were for u and n in the first list. The second list needed none, since h and
    // f were already in the store.
    EXPECT_EQ(m_provider->CallCount("GetTitleMediaAsync"), 2) << "only unknown titles are looked up";

    m_profiles->SetProfileAgeLimitAsync(m_child.Id, 15).Wait();
    // The limit is inclusive: 15 admits a title of age 15.
    EXPECT_EQ(Ids(Resolver().FilterTitlesAsync(bare).Result()), (std::vector<std::string>{"h", "f"}));
}

// A failing lookup does not fail the whole list: x is left out as unknown, while f is judged by
// its own genres and needs no lookup.
TEST_F(StreamResolverTest, FailedLookupsLeaveTheAgeUnknown) {
    m_context->SetCurrentProfileId(m_child.Id);
    m_provider->SetFailure("GetTitleMediaAsync", std::make_exception_ptr(HttpRequestException("down")));
    const std::vector<CatalogTitle> titles{Title("x", "X"), Title("f", "F", nullopt, {"Family"})};
    EXPECT_EQ(Ids(Resolver().FilterTitlesAsync(titles).Result()), (std::vector<std::string>{"f"}));
    // With 0 as the last argument, a title of unknown age passes the limit of 6, although its
    // lookup still fails.
    StreamResolver lenient(m_store, m_provider, m_profiles, m_context, m_settings, nullptr, nullopt, 0);
    EXPECT_EQ(Ids(lenient.FilterTitlesAsync(titles).Result()), (std::vector<std::string>{"x", "f"}));
}

TEST(StreamResolverAgesTest, MinimumAgeOfGenres) {
    // No genres means no known age, which differs from 0, the answer for Family.
    EXPECT_EQ(StreamResolver::MinimumAgeOf({}), nullopt);
    EXPECT_EQ(StreamResolver::MinimumAgeOf({"Family"}), 0);
    // The strictest genre decides: Animation alone counts as 0, as the lookup test above shows, so
    // the 6 comes from Comedy.
    EXPECT_EQ(StreamResolver::MinimumAgeOf({"Animation", "Comedy"}), 6);
    EXPECT_EQ(StreamResolver::MinimumAgeOf({"Sci-Fi & Fantasy"}), 6);
    EXPECT_EQ(StreamResolver::MinimumAgeOf({"War & Politics"}), 15);
    EXPECT_EQ(StreamResolver::MinimumAgeOf({"Drama"}), 12);
    // Czech genre names are understood too, and the highest age wins whatever the order: horror's
    // 15 stands although a family genre follows.
    EXPECT_EQ(StreamResolver::MinimumAgeOf({"Horor", "Rodinný"}), 15);
}

}  // namespace
}  // namespace Tavro::Core

/*
 * Pins the orderings applied to lists shown to a user: rows by a saved preference, files by
 * relevance, by query match or by language, and certain kinds moved to the end. It also fixes the
 * exact instants at which a cached catalogue stops being fresh. Most checks reduce a list to its
 * Id values, which makes visible whether elements that tie keep their input order. Several tests
 * sort the same list more than once, so the order left by one step is the input of the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lists/CatalogCache.h"
#include "core/lists/QueryMatchOrdering.h"
#include "core/lists/RelevanceOrdering.h"
#include "core/settingobjects/RowOrderSetting.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

struct Row {
    std::string Key;
    int Id = 0;
    bool operator==(const Row&) const = default;
};

// Ids follow input order in most lists here, so they tell apart rows whose keys are equal.
std::vector<int> Ids(const std::vector<Row>& rows) {
    std::vector<int> ids;
    for (const auto& r : rows) ids.push_back(r.Id);
    return ids;
}

// ---- preference order ----

TEST(RowOrderApplyTest, OrdersByPositionWithUnknownKeysLastAndTiesStable) {
    // Positions in the order are saved 0, history 1, related 2, jobs 3. Ids 2 and 5 share
    // "related" and stay in that sequence; "unknown" and "other" are not listed, so both go last,
    // also in input order.
    const std::vector<Row> rows{{"jobs", 1},    {"related", 2}, {"unknown", 3}, {"history", 4},
                                {"related", 5}, {"other", 6},   {"saved", 7}};
    const std::vector<std::string> order{"saved", "history", "related", "jobs"};
    const auto ordered = RowOrderSetting::ApplyOrder(rows, order, [](const Row& r) { return r.Key; });
    EXPECT_EQ(Ids(ordered), (std::vector<int>{7, 4, 2, 5, 1, 3, 6}));
    EXPECT_EQ(Ids(rows), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));  // input untouched
}

TEST(RowOrderApplyTest, EmptyOrderKeepsInputOrderAndRepeatedKeyCountsFirst) {
    const std::vector<Row> rows{{"b", 1}, {"a", 2}, {"c", 3}};
    EXPECT_EQ(Ids(RowOrderSetting::ApplyOrder(rows, std::vector<std::string>{}, &Row::Key)),
              (std::vector<int>{1, 2, 3}));
    // "c" stands at positions 0 and 2 and the first counts, which gives c, a, b. If the last one
    // counted, "a" would lead.
    const std::vector<std::string> repeated{"c", "a", "c", "b"};
    EXPECT_EQ(Ids(RowOrderSetting::ApplyOrder(rows, repeated, &Row::Key)), (std::vector<int>{3, 2, 1}));
    // Keys compare ordinally: letter case counts.
    const std::vector<std::string> upper{"C", "A"};
    EXPECT_EQ(Ids(RowOrderSetting::ApplyOrder(rows, upper, &Row::Key)), (std::vector<int>{1, 2, 3}));
}

TEST(RowOrderApplyTest, MissingArgumentsNameTheParameter) {
    // The list is empty on purpose: a missing selector has to be reported even when there is
    // nothing to call it on.
    const std::vector<Row> rows;
    const std::vector<std::string> order;
    std::function<std::string(const Row&)> none;
    try {
        RowOrderSetting::ApplyOrder(rows, order, none);
        // FAIL is fatal and ends the test here when the call returns without throwing.
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "keySelector");
    }
    // The pointer form of the arguments is what makes a missing list expressible, and the type of
    // the pointer still tells the element type.
    const std::vector<Row>* nullRows = nullptr;
    try {
        RowOrderSetting::ApplyOrder(nullRows, &order, &Row::Key);
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "items");
    }
    try {
        RowOrderSetting::ApplyOrder(&rows, static_cast<const std::vector<std::string>*>(nullptr), &Row::Key);
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "order");
    }
}

// ---- cache freshness ----

TEST(CatalogCacheFreshnessTest, BoundaryInstants) {
    // A fixed instant, so that the result does not depend on the clock of the machine.
    const Time fetched = Time(std::chrono::seconds(1'700'000'000));
    const std::vector<int> list{1};
    const std::vector<int> empty;
    struct Case {
        const char* Label;
        // A pointer, so that "no list" (null) and "empty list" can be separate cases. Neither
        // counts as fresh.
        const std::vector<int>* List;
        std::optional<Time> FetchedAt;
        Time Now;
        std::chrono::milliseconds Ttl;
        bool Fresh;
    };
    // A list is fresh while its age is at most the ttl, so an age of exactly 1h passes and one
    // clock tick more fails. A fetch time 10 minutes ahead gives a negative age and still passes.
    // With a zero ttl only the fetch instant itself, or an earlier one, is fresh.
    const Case cases[] = {
        {"no list", nullptr, fetched, fetched, 1h, false},
        {"empty list", &empty, fetched, fetched, 1h, false},
        {"no fetch time", &list, std::nullopt, fetched, 1h, false},
        {"age equals ttl", &list, fetched, fetched + 1h, 1h, true},
        {"one tick past ttl", &list, fetched, fetched + 1h + std::chrono::system_clock::duration(1), 1h, false},
        {"one ms before ttl", &list, fetched, fetched + 1h - 1ms, 1h, true},
        {"fetched in the future", &list, fetched + 10min, fetched, 1h, true},
        {"zero ttl at the fetch instant", &list, fetched, fetched, 0ms, true},
        {"zero ttl just after", &list, fetched, fetched + 1ms, 0ms, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CatalogCache::IsFresh(c.List, c.FetchedAt, c.Now, c.Ttl), c.Fresh) << c.Label;
    }
    // The other forms of a list.
    EXPECT_TRUE(CatalogCache::IsFresh(list, fetched, fetched, 1h));
    // A null shared_ptr and a disengaged optional are treated like the null pointer in the table.
    EXPECT_FALSE(CatalogCache::IsFresh(std::shared_ptr<std::vector<int>>(), fetched, fetched, 1h));
    EXPECT_TRUE(CatalogCache::IsFresh(std::make_shared<std::vector<int>>(list), fetched, fetched, 1h));
    EXPECT_FALSE(CatalogCache::IsFresh(std::optional<std::vector<int>>(), fetched, fetched, 1h));
}

// ---- relevance sort ----

struct Named {
    std::string Name;
    int Id = 0;
    // Counts only where a test passes a selector that reads it.
    int Bonus = 0;
};

std::vector<int> Ids(const std::vector<Named>& items) {
    std::vector<int> ids;
    for (const auto& i : items) ids.push_back(i.Id);
    return ids;
}

const auto NameOf = [](const Named& n) { return n.Name; };

// The three files of the right title and year come first as 2, 4, 5, the sequence they had in the
// input.
TEST(RelevanceOrderingTest, BestMatchFirstTiesInInputOrder) {
    std::vector<Named> items{{"Other.Film.2010.mkv", 1},
                             {"Movie.2010.1080p.mkv", 2},
                             {"Movie.Sequel.2012.mkv", 3},
                             {"Movie.2010.720p.mkv", 4},
                             {"Movie.2010.1080p.sample.mkv", 5}};
    RelevanceOrdering::SortByRelevance("Movie 2010", "", items, NameOf);
    // A differing year costs: the 2012 sequel falls behind even an unrelated file.
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 4, 5, 1, 3}));
}

TEST(RelevanceOrderingTest, QualityOptionAndBonusBreakTies) {
    std::vector<Named> items{
        {"Movie.2010.720p.x264.mkv", 1, 0}, {"Movie.2010.2160p.x265.mkv", 2, 0}, {"Movie.2010.1080p.x264.mkv", 3, 0}};
    // Sorted as a copy, so that the bonus part below starts from the untouched input order.
    auto byQuality = items;
    // With the quality option on, files that match the query equally well go by resolution: 2160p,
    // 1080p, 720p.
    RelevanceOrdering::SortByRelevance("Movie 2010", "", byQuality, NameOf, true);
    EXPECT_EQ(Ids(byQuality), (std::vector<int>{2, 3, 1}));

    // The quality option is off from here on, so the bonus alone separates the three names.
    items[0].Bonus = 3;
    RelevanceOrdering::SortByRelevance("Movie 2010", "", items, NameOf, false, [](const Named& n) { return n.Bonus; });
    EXPECT_EQ(Ids(items), (std::vector<int>{1, 2, 3}));
    // The previous sort left 1, 2, 3, so index 2 is still Id 3. Its bonus of 5 now beats the 3 of
    // Id 1, and Id 2 has none.
    items[2].Bonus = 5;
    RelevanceOrdering::SortByRelevance("Movie 2010", "", items, NameOf, false, [](const Named& n) { return n.Bonus; });
    EXPECT_EQ(Ids(items), (std::vector<int>{3, 1, 2}));
}

TEST(RelevanceOrderingTest, EqualScoresBlankQueryAndShortListsLeaveTheList) {
    std::vector<Named> same{{"Unrelated.A.mkv", 1}, {"Unrelated.B.mkv", 2}, {"Unrelated.C.mkv", 3}};
    RelevanceOrdering::SortByRelevance("movie", "", same, NameOf);
    EXPECT_EQ(Ids(same), (std::vector<int>{1, 2, 3}));
    // "Movie.mkv" stays second, because a query of blanks must not reorder anything.
    std::vector<Named> items{{"Other.mkv", 1}, {"Movie.mkv", 2}};
    RelevanceOrdering::SortByRelevance("   ", "", items, NameOf);
    EXPECT_EQ(Ids(items), (std::vector<int>{1, 2}));
    std::vector<Named> one{{"Movie.mkv", 1}};
    RelevanceOrdering::SortByRelevance("Movie", "", one, NameOf);
    EXPECT_EQ(Ids(one), (std::vector<int>{1}));
}

TEST(RelevanceOrderingTest, SecondTextFavoursTheCatalogueName) {
    // Both names contain the query "1996", so only the second text, "Kolya", can lift Id 2 above
    // Id 1.
    std::vector<Named> items{{"Kolja.Unrelated.1996.avi", 1}, {"Kolya.1996.avi", 2}};
    RelevanceOrdering::SortByRelevance("1996", "Kolya", items, NameOf);
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 1}));
}

TEST(RelevanceOrderingTest, MoveKindToEndKeepsBothPartsInOrder) {
    std::vector<Named> items{
        {"Film.2010.CAM.mkv", 1}, {"Film.2010.1080p.mkv", 2}, {"Film.2010.HDTS.mkv", 3}, {"Film.2010.720p.mkv", 4}};
    // CAM and HDTS both count as camera recordings. The files that stay (2, 4) and the ones that
    // move (1, 3) each keep their relative order.
    RelevanceOrdering::MoveKindToEnd(items, NameOf, FileNameFacts::CameraKind);
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 4, 1, 3}));
    // Kind 0 names no kind and leaves the list as the previous call left it.
    RelevanceOrdering::MoveKindToEnd(items, NameOf, 0);
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 4, 1, 3}));
    RelevanceOrdering::MoveKindToEnd(items, NameOf, FileNameFacts::StereoKind);  // none of the kind
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 4, 1, 3}));
}

// ---- match orderings ----

TEST(QueryMatchOrderingTest, MoveMatchesToFront) {
    // "movie.big.avi" matches "big movie" too: the words may stand in a different order.
    std::vector<Named> items{{"Other.mkv", 1}, {"Big.Movie.mkv", 2}, {"Something.mkv", 3}, {"movie.big.avi", 4}};
    QueryMatchOrdering::MoveMatchesToFront(items, "big movie", NameOf);
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 4, 1, 3}));
    std::vector<Named> allMatch{{"Big.Movie.mkv", 1}, {"Big.Movie.2.mkv", 2}};
    QueryMatchOrdering::MoveMatchesToFront(allMatch, "big movie", NameOf);
    EXPECT_EQ(Ids(allMatch), (std::vector<int>{1, 2}));
}

// A match is worth 2 and the preferred language 1, so a matching file in another language (2)
// still beats a file in the right language that does not match (1). The totals 3, 2, 1, 0 give the
// expected 3, 2, 1, 4.
TEST(QueryMatchOrderingTest, SortByMatchAndLanguageScores) {
    const std::vector<Named> input{{"Other.CZ.mkv", 1},       // 0 + 1
                                   {"Movie.2010.EN.mkv", 2},  // 2
                                   {"Movie.2010.CZ.mkv", 3},  // 2 + 1
                                   {"Other.mkv", 4}};         // 0
    auto items = input;
    QueryMatchOrdering::SortByMatchAndLanguage(items, "movie", NameOf, std::string("cs"));
    EXPECT_EQ(Ids(items), (std::vector<int>{3, 2, 1, 4}));

    // An empty preferred code scores only by match (0 or 2).
    items = input;
    // Without a preference, Ids 2 and 3 tie at 2 and Ids 1 and 4 tie at 0, so input order decides
    // within each pair. Leaving the argument out, as below, has to give the same result.
    QueryMatchOrdering::SortByMatchAndLanguage(items, "movie", NameOf, std::string());
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 3, 1, 4}));
    items = input;
    QueryMatchOrdering::SortByMatchAndLanguage(items, "movie", NameOf);
    EXPECT_EQ(Ids(items), (std::vector<int>{2, 3, 1, 4}));
}

TEST(QueryMatchOrderingTest, MissingTextsScoreNothingAndArgumentsAreChecked) {
    // The selector may return an optional. A missing name scores 0 and falls behind the matching
    // one.
    struct Maybe {
        std::optional<std::string> Name;
        int Id;
    };
    std::vector<Maybe> items{{std::nullopt, 1}, {std::string("Movie.CZ.mkv"), 2}};
    QueryMatchOrdering::SortByMatchAndLanguage(
        items, "movie", [](const Maybe& m) { return m.Name; }, std::string("cs"));
    EXPECT_EQ(items[0].Id, 2);
    std::vector<Named>* none = nullptr;
    EXPECT_THROW(QueryMatchOrdering::MoveMatchesToFront(none, "q", NameOf), ArgumentNullException);
    std::function<std::string(const Named&)> noSelector;
    // An empty list does not excuse a missing selector, so both calls below throw.
    std::vector<Named> list;
    EXPECT_THROW(QueryMatchOrdering::SortByMatchAndLanguage(list, "q", noSelector), ArgumentNullException);
    EXPECT_THROW(RelevanceOrdering::MoveKindToEnd(list, noSelector, 1), ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::Core

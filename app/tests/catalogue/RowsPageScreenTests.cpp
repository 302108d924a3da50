/*
 * Exercises the catalogue search page and the letter table used for browsing. A query arrives in
 * the start intent or by a submit, becomes two searches in the fake catalogue, one for each kind
 * of title, and ends as one interleaved row or as a status message. Plain tests cover the
 * interleaving and the table, while the fixture tests open the activity and wait for answers that
 * come asynchronously. Prepared answers, failures and holds have to be set on the catalogue before
 * the query is sent.
 */
#include <gtest/gtest.h>

#include "app/catalogue/CategoryEntry.h"
#include "app/catalogue/CategoryTable.h"
#include "app/catalogue/RowsPageActivity.h"
#include "app/catalogue/RowsPageFragment.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/catalogue/CatalogueBrowsingSupport.h"
#include "app/uikit/TextFormat.h"
#include "core/search/CatalogText.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using TestSupport::Title;
using TitleList = std::vector<Core::CatalogTitle>;

// Titles are reduced to their ids so that a test can compare the order of a list with plain
// strings.
std::vector<std::string> Ids(const TitleList& titles) {
    std::vector<std::string> ids;
    for (const auto& title : titles) ids.push_back(title.Id());
    return ids;
}

TEST(RowsPageScreenTest, InterleaveTakesTurnsAndKeepsTheRest) {
    const TitleList p{Title("p1", "P1"), Title("p2", "P2"), Title("p3", "P3")};
    const TitleList s{Title("s1", "S1")};
    struct Case {
        TitleList first, second;
        std::vector<std::string> expected;
    };
    // The first list starts, so three p titles and one s title give p1, s1, p2, and p3 follows as
    // the rest. Swapping the arguments puts s1 in front. An empty list on either side leaves the
    // other as it was.
    const std::vector<Case> cases = {
        {p, s, {"p1", "s1", "p2", "p3"}},
        {s, p, {"s1", "p1", "p2", "p3"}},
        {{}, p, {"p1", "p2", "p3"}},
        {p, {}, {"p1", "p2", "p3"}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Ids(RowsPageFragment::Interleave(c.first, c.second)), c.expected);
}

TEST(CategoryTableTest, TwentySevenKeysWithTheOtherTitlesKeyLast) {
    const auto& keys = CategoryTable::Keys();
    // The size is asserted before the fixed indexes below are read, the highest of which is 26.
    ASSERT_EQ(keys.size(), 27u);
    EXPECT_EQ(keys[0], "A");
    EXPECT_EQ(keys[25], "Z");
    EXPECT_EQ(keys[26], CategoryTable::OtherTitlesKey);
    // Both are one character long: the key has to serve as a first-letter prefix just as A to Z
    // do, and the query is put in front of 917 below to form a title name.
    ASSERT_EQ(std::string(CategoryTable::OtherTitlesKey).size(), 1u);
    ASSERT_EQ(std::string(CategoryTable::OtherTitlesQuery).size(), 1u);
    // The bucket key is read as "no letter" by the name test the grid filters with.
    EXPECT_TRUE(Core::CatalogText::MatchesPrefix(std::string("12 Monkeys"), CategoryTable::OtherTitlesKey));
    EXPECT_FALSE(Core::CatalogText::MatchesPrefix(std::string("Alien"), CategoryTable::OtherTitlesKey));
    // Titles the bucket's query finds start with a digit, which the bucket keeps.
    EXPECT_TRUE(Core::CatalogText::MatchesPrefix(std::string(CategoryTable::OtherTitlesQuery) + "917",
                                                 CategoryTable::OtherTitlesKey));
}

// Equal entries have to hash alike, or a hashed container would miss an entry that compares equal.
// The hashes of a and c are not compared, because different entries may collide.
TEST(CategoryTableTest, EqualEntriesAreEqualAndHashAlike) {
    const CategoryEntry a{"K"}, b{"K"}, c{"L"};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(std::hash<CategoryEntry>{}(a), std::hash<CategoryEntry>{}(b));
}

class RowsPageScreen : public TestSupport::CatalogueScreenFixture {
protected:
    // Without a query the extra is left out, which is how the page is opened from the browse
    // action.
    std::shared_ptr<RowsPageActivity> OpenSearch(std::optional<std::string> query) {
        Platform::Intent intent(app.get(), RowsPageActivity::ClassName);
        if (query) intent.PutExtra(RowsPageActivity::RowsPageQueryExtra, *query);
        return Open<RowsPageActivity>(intent);
    }

    static std::shared_ptr<RowsPageFragment> FragmentOf(RowsPageActivity& activity) {
        return std::dynamic_pointer_cast<RowsPageFragment>(
            activity.GetSupportFragmentManager().FindFragmentById(RowsPageActivity::FragmentContainerId()));
    }

    // Gives null unless the page shows exactly one row and that row is a ListRow, so a caller
    // waits for the results before using the adapter.
    std::shared_ptr<Platform::ObjectAdapter> Cards(const RowsPageFragment& fragment) {
        if (fragment.RowsAdapter()->Size() != 1) return nullptr;
        auto row = std::dynamic_pointer_cast<Platform::ListRow>(fragment.RowsAdapter()->Get(0));
        return row ? row->GetAdapter() : nullptr;
    }
};

TEST_F(RowsPageScreen, StartPutsOnlyAQueryThatIsNotBlank) {
    Start();
    struct Case {
        std::optional<std::string> query;
        bool put;
    };
    // Spaces and tabs count as blank. The page still opens in these cases, only without the extra.
    for (const auto& c : std::vector<Case>{{std::nullopt, false}, {"", false}, {"  \t", false}, {"dune", true}}) {
        RowsPageActivity::Start(app.get(), c.query);
        const auto& last = harness->StartedIntents().back().Request;
        EXPECT_EQ(last.GetComponent(), std::string(RowsPageActivity::ClassName));
        EXPECT_EQ(last.GetStringExtra(RowsPageActivity::RowsPageQueryExtra).has_value(), c.put);
    }
    EXPECT_THROW(RowsPageActivity::Start(nullptr, std::string("x")), Core::ArgumentNullException);
}

TEST_F(RowsPageScreen, TheStartQueryShowsOneRowOfBothKindsByTurnsAndIsNotSubmittedAgainOnRecreation) {
    // The flag picks the kind of title, so this query finds three titles of one kind and one of
    // the other.
    catalogue->SetSearch(false, "alien", {Title("ct:1", "Alien"), Title("ct:2", "Aliens"), Title("ct:3", "Alien 3")});
    catalogue->SetSearch(true, "alien", {Title("ct:9", "Alien Nation")});
    Start();
    auto activity = OpenSearch("alien");
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(fragment);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 1; }));
    auto row = std::dynamic_pointer_cast<Platform::ListRow>(fragment->RowsAdapter()->Get(0));
    EXPECT_EQ(row->GetHeaderItem()->GetId(), RowsPageFragment::ResultsRowId);
    // The header counts the titles of both kinds together: 3 + 1 = 4.
    EXPECT_EQ(row->GetHeaderItem()->GetName(), TextFormat::Format(UiTexts::RowsPageResultsHeader(), "alien", 4));
    EXPECT_EQ(Names(row->GetAdapter()), (std::vector<std::string>{"Alien", "Alien Nation", "Aliens", "Alien 3"}));
    // One submitted query costs two searches, one for each kind. This is the count that must not
    // grow after the recreation below.
    EXPECT_EQ(catalogue->Searches().size(), 2u);
    EXPECT_EQ(StatusTitle(*activity), "");

    auto again = Recreate(activity);
    ASSERT_TRUE(again);
    // Settling gives a wrongly repeated search the time to be recorded before the count is read
    // again.
    Settle();
    EXPECT_EQ(catalogue->Searches().size(), 2u);
}

TEST_F(RowsPageScreen, FromTheBrowseActionTheBoxIsEmptyAndABlankSubmitIsRefused) {
    Start();
    auto activity = OpenSearch(std::nullopt);
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(fragment);
    Settle();
    EXPECT_EQ(fragment->GetSearchQuery(), "");
    EXPECT_EQ(fragment->RowsAdapter()->Size(), 0);
    // The return value tells whether the text was taken as a query. Blank text is refused, and
    // typing alone starts no search.
    EXPECT_FALSE(fragment->OnQueryTextSubmit("   "));
    EXPECT_FALSE(fragment->OnQueryTextChange("dun"));
    Settle();
    EXPECT_TRUE(catalogue->Searches().empty());
}

TEST_F(RowsPageScreen, ASecondQueryWhileTheFirstIsHeldShowsOnlyTheSecond) {
    // Every search now stays open until the test completes it through its Held source, so the test
    // decides the order of the answers.
    catalogue->holdSearches = true;
    Start();
    auto activity = OpenSearch(std::nullopt);
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(fragment->OnQueryTextSubmit("alpha"));
    // Waiting for both searches of alpha before submitting beta fixes the order: calls 0 and 1
    // belong to alpha, 2 and 3 to beta.
    ASSERT_TRUE(RunUntil([&] { return catalogue->Searches().size() == 2; }));
    ASSERT_TRUE(fragment->OnQueryTextSubmit("beta"));
    ASSERT_TRUE(RunUntil([&] { return catalogue->Searches().size() == 4; }));
    auto calls = catalogue->Searches();
    // The second search answers first, the first one after it.
    calls[2].Held->SetResult({Title("b1", "Beta")});
    // Both searches of beta are answered, the second with an empty list, so the row holds Beta
    // alone.
    calls[3].Held->SetResult({});
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 1; }));
    // These answers belong to a query that has been replaced. If the page took them, the row of
    // the newer query would be overwritten with alpha's titles.
    calls[0].Held->SetResult({Title("a1", "Alpha")});
    calls[1].Held->SetResult({Title("a2", "Alpha Two")});
    Settle();
    ASSERT_EQ(fragment->RowsAdapter()->Size(), 1);
    EXPECT_EQ(Names(Cards(*fragment)), std::vector<std::string>{"Beta"});
}

TEST_F(RowsPageScreen, NothingFoundShowsTheNoResultsStatusWithTheQuery) {
    Start();
    // No answer was prepared for this query, so both kinds come back empty and the page names the
    // query in its status instead of adding a row.
    auto activity = OpenSearch("zzz");
    ASSERT_TRUE(RunUntil([&] { return !StatusTitle(*activity).empty(); }));
    EXPECT_EQ(StatusTitle(*activity), TextFormat::Format(UiTexts::RowsPageNoResultsTitle(), "zzz"));
}

TEST_F(RowsPageScreen, WithoutALookupOrWithAFailingOneTheCatalogueIsShownAsUnavailable) {
    // The first pass has no lookup at all, the second has one that throws. Both must end in the
    // same status with no row.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing lookup" : "no lookup");
        if (failing) catalogue->searchFailure = std::make_exception_ptr(std::runtime_error("lookup down"));
        Start(failing ? Catalogue::Full : Catalogue::WithoutLookup);
        auto activity = OpenSearch("alien");
        ASSERT_TRUE(RunUntil([&] { return !StatusTitle(*activity).empty(); }));
        EXPECT_EQ(StatusTitle(*activity), UiTexts::CatalogueLookupUnavailableTitle());
        EXPECT_EQ(FragmentOf(*activity)->RowsAdapter()->Size(), 0);
        // The status does not tell the two passes apart, but a failing lookup also leaves a log
        // entry with the query in it.
        if (failing) EXPECT_TRUE(LogsContain("alien"));
        // The screen goes before the platform it lives on.
        activity.reset();
        Restart();
        // The second pass starts on a fresh platform, so the activities are registered again
        // before its screen is opened.
        MainApplication::RegisterActivities();
    }
}

TEST_F(RowsPageScreen, ATitleWithoutTheCatalogueIdPrefixGoesToThePlayLauncher) {
    // The id has no ct: prefix, unlike those in the tests above, and that decides where the click
    // leads.
    catalogue->SetSearch(false, "dune", {Title("file-key", "Dune", 2021)});
    Start();
    auto activity = OpenSearch("dune");
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 1; }));
    auto card = Cards(*fragment)->Get(0);
    // Counting the starts before the click makes sure that only a start caused by this click ends
    // the wait.
    const auto before = Started(StreamSearchActivity::ClassName).size();
    fragment->OnItemClicked(card);
    ASSERT_TRUE(RunUntil([&] { return Started(StreamSearchActivity::ClassName).size() > before; }));
}

}  // namespace
}  // namespace Tavro::App

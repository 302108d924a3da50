/*
 * Tests the category grid screen, which loads titles for a prefix, shows the matching ones and
 * offers a bar of letter buttons to lengthen or shorten that prefix. Each test scripts the
 * catalogue, starts the application, opens the grid and then waits on recorded searches or on the
 * size of the grid. The number of searches serves as the sign of a load: in these tests a single
 * letter asks six pages and two letters ask three. Totals keep adding up within a test, so later
 * waits include the earlier loads.
 */
#include <gtest/gtest.h>

#include "app/catalogue/CategoryGridActivity.h"
#include "app/catalogue/CategoryGridFragment.h"
#include "app/catalogue/CategoryTable.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/catalogue/CatalogueBrowsingSupport.h"
#include "app/uikit/TextFormat.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using TestSupport::Title;
using TitleList = std::vector<Core::CatalogTitle>;

// Adds to the shared fixture what is particular to the grid: opening it by kind and prefix,
// reaching its fragment and reading the letter bar.
class CategoryGridScreenTest : public TestSupport::CatalogueScreenFixture {
protected:
    // Passes kind and prefix as intent extras, the same way the screen gets them when another
    // screen opens it, and returns after the first drain of the main loop, when pages may still be
    // loading.
    std::shared_ptr<CategoryGridActivity> OpenGrid(std::int32_t kind, const std::string& prefix) {
        Platform::Intent intent(app.get(), CategoryGridActivity::ClassName);
        intent.PutExtra(CategoryGridActivity::CategoryGridKindExtra, kind);
        intent.PutExtra(CategoryGridActivity::CategoryGridPrefixExtra, prefix);
        return Open<CategoryGridActivity>(intent);
    }

    // Null when the container is empty or holds another type of fragment, which is why tests
    // assert on the result before relying on it.
    static std::shared_ptr<CategoryGridFragment> FragmentOf(CategoryGridActivity& activity) {
        return std::dynamic_pointer_cast<CategoryGridFragment>(
            activity.GetSupportFragmentManager().FindFragmentById(CategoryGridActivity::FragmentContainerId()));
    }

    static std::vector<std::string> BarLabels(CategoryGridActivity& activity) {
        std::vector<std::string> labels;
        const auto& bar = activity.LetterBar();
        for (int i = 0; bar && i < bar->GetChildCount(); ++i) {
            auto text = std::dynamic_pointer_cast<Platform::TextView>(bar->GetChildAt(i));
            // A child that is no text view becomes "?" so that the count and the positions of the
            // labels stay those of the bar.
            labels.push_back(text ? text->GetText() : "?");
        }
        return labels;
    }

    // Waits until the grid's load asked its pages (the count asked so far reaches the total).
    bool WaitForSearches(std::size_t total) {
        // Accepts more searches than asked for, since it only waits. Tests that care about the
        // exact number call Settle next and then compare.
        return RunUntil([&] { return catalogue->Searches().size() >= total; });
    }
};

TEST_F(CategoryGridScreenTest, ThePrefixDecidesThePagesTheQueryAndTheBar) {
    Start();
    struct Case {
        std::string prefix;
        std::int32_t kind;
        std::int32_t pages;
        std::string query;
        std::size_t barButtons;
    };
    // A single letter and the other-titles key ask six pages, two letters ask three. The bar has
    // 27 buttons (Back and 26 letters), except for other titles, where only Back remains; there
    // the query also differs from the key.
    const std::vector<Case> cases = {
        {"A", CatalogueKind::Primary, 6, "A", 27},
        {"AB", CatalogueKind::Secondary, 3, "AB", 27},
        {CategoryTable::OtherTitlesKey, CatalogueKind::Primary, 6, CategoryTable::OtherTitlesQuery, 1},
    };
    // The record is never cleared between cases, so this is the running offset: the cases wait for
    // 6, then 6 + 3 = 9, then 9 + 6 = 15 searches.
    std::size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        auto activity = OpenGrid(c.kind, c.prefix);
        ASSERT_TRUE(WaitForSearches(asked + static_cast<std::size_t>(c.pages)));
        // Leaves time for surplus searches to arrive, so that the equality below would catch a
        // seventh page and not only a missing sixth.
        Settle();
        const auto calls = catalogue->Searches();
        ASSERT_EQ(calls.size(), asked + static_cast<std::size_t>(c.pages));
        for (std::int32_t page = 1; page <= c.pages; ++page) {
            // Pages count from 1 while the record counts from 0. In the second case page 1 is
            // calls[6] and page 3 is calls[8], which also requires the pages to be asked in
            // ascending order.
            const auto& call = calls[asked + static_cast<std::size_t>(page - 1)];
            EXPECT_EQ(call.Number, page);
            EXPECT_EQ(call.Text, c.query);
            EXPECT_EQ(call.Series, c.kind == CatalogueKind::Secondary);
        }
        asked = calls.size();
        const auto labels = BarLabels(*activity);
        ASSERT_EQ(labels.size(), c.barButtons);
        EXPECT_EQ(labels[0], UiTexts::CategoryGridBack());
        // Back sits at index 0, so the letters run from index 1 to 26.
        if (c.barButtons == 27) {
            EXPECT_EQ(labels[1], "A");
            EXPECT_EQ(labels[26], "Z");
        }
        // Nothing was scripted: the no-titles status names the prefix.
        EXPECT_EQ(StatusTitle(*activity), TextFormat::Format(UiTexts::CategoryGridNoTitlesTitle(), c.prefix));
        // Closes the grid before the next case opens its own, so that grids do not pile up.
        activity->Finish();
        harness->RunUntilIdle();
    }
}

TEST_F(CategoryGridScreenTest, NamesOrAlternativeNamesMustMatchAndATitleOnTwoPagesShowsOnce) {
    // Of these, Brazil and Heat start with another letter and drop out. On page 2 Le Samouraï
    // stays because its alternative name Assassin matches, while ct:1 is a repeat and shows once.
    // With Alien from page 3 the grid holds three titles, in page order.
    catalogue->SetPage(false, 1, {Title("ct:1", "Amadeus"), Title("ct:2", "Brazil"), Title("ct:3", "Heat")});
    catalogue->SetPage(false, 2, {Title("ct:4", "Le Samouraï", std::nullopt, "Assassin"), Title("ct:1", "Amadeus")});
    catalogue->SetPage(false, 3, {Title("ct:5", "Alien")});
    Start();
    auto activity = OpenGrid(CatalogueKind::Primary, "A");
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(fragment);
    // Waits for any card and then compares the full list, so it relies on the grid being filled
    // with all pages together and not page by page.
    ASSERT_TRUE(RunUntil([&] { return fragment->GridAdapter()->Size() > 0; }));
    EXPECT_EQ(Names(fragment->GridAdapter()), (std::vector<std::string>{"Amadeus", "Le Samouraï", "Alien"}));
    EXPECT_EQ(StatusTitle(*activity), "");
    EXPECT_EQ(fragment->GetTitle(), TextFormat::Format(UiTexts::CategoryGridPrimaryTitle(), "A"));
}

TEST_F(CategoryGridScreenTest, ALetterLengthensThePrefixAndTheFocusReturnsToItsButton) {
    Start();
    auto activity = OpenGrid(CatalogueKind::Primary, "A");
    auto fragment = FragmentOf(*activity);
    // The first load must be complete before the click, or its searches would mix with those of
    // the new prefix in the count.
    ASSERT_TRUE(WaitForSearches(6));
    Settle();
    auto button = activity->FindLetterButton("C");
    ASSERT_TRUE(button);
    button->PerformClick();
    // Six searches for "A" plus three for the two-letter prefix "AC".
    ASSERT_TRUE(WaitForSearches(9));
    Settle();
    EXPECT_EQ(activity->Prefix(), "AC");
    EXPECT_EQ(fragment->Prefix(), "AC");
    EXPECT_EQ(catalogue->Searches().back().Text, "AC");
    // Compares the view objects, so the focus has to be on the very button that was clicked; a new
    // button with the same letter would fail.
    EXPECT_EQ(harness->FocusedView(), button.get());
    // The bar is left as it was.
    EXPECT_EQ(BarLabels(*activity).size(), 27u);
}

TEST_F(CategoryGridScreenTest, BackShortensThePrefixRebuildsTheLettersAndClosesAtTheLastOne) {
    Start();
    auto activity = OpenGrid(CatalogueKind::Primary, "AB");
    // The two-letter prefix asks three pages; going back to "A" adds six, hence the nine awaited
    // below.
    ASSERT_TRUE(WaitForSearches(3));
    Settle();
    auto back = activity->LetterBar()->GetChildAt(0);
    back->PerformClick();
    ASSERT_TRUE(WaitForSearches(9));
    Settle();
    EXPECT_EQ(activity->Prefix(), "A");
    EXPECT_EQ(BarLabels(*activity).size(), 27u);
    EXPECT_FALSE(activity->IsFinishing());
    // The button is fetched again instead of reusing the earlier pointer, so the click reaches the
    // one now in the bar. With one letter left, Back closes the screen instead of leaving an empty
    // prefix.
    activity->LetterBar()->GetChildAt(0)->PerformClick();
    EXPECT_TRUE(activity->IsFinishing());
}

TEST_F(CategoryGridScreenTest, TheOtherTitlesBarHoldsOnlyBackWhichCloses) {
    Start();
    auto activity = OpenGrid(CatalogueKind::Primary, CategoryTable::OtherTitlesKey);
    ASSERT_TRUE(WaitForSearches(6));
    ASSERT_EQ(BarLabels(*activity).size(), 1u);
    // The other-titles key is a single unit: Back closes at once and does not cut characters off
    // it.
    activity->LetterBar()->GetChildAt(0)->PerformClick();
    EXPECT_TRUE(activity->IsFinishing());
}

TEST_F(CategoryGridScreenTest, ReloadOfTheSamePrefixDoesNothingAndABlankOneIsRefused) {
    Start();
    auto activity = OpenGrid(CatalogueKind::Primary, "A");
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(WaitForSearches(6));
    Settle();
    // Taken after the first load has settled, so any increase can come only from the Reload below.
    const auto loads = fragment->LoadCount();
    fragment->Reload("A", nullptr);
    Settle();
    EXPECT_EQ(fragment->LoadCount(), loads);
    EXPECT_EQ(catalogue->Searches().size(), 6u);
    // A prefix of spaces counts as blank for the fragment, as an empty one does for the screen's
    // Start. A missing context raises the separate null exception, even with a valid prefix.
    EXPECT_THROW(fragment->Reload(" ", nullptr), Core::ArgumentException);
    EXPECT_THROW(CategoryGridActivity::Start(app.get(), 0, ""), Core::ArgumentException);
    EXPECT_THROW(CategoryGridActivity::Start(nullptr, 0, "A"), Core::ArgumentNullException);
}

TEST_F(CategoryGridScreenTest, UpFromTheFirstRowReachesTheBackButtonAndFromTheSecondStaysInTheGrid) {
    TitleList titles;
    // All names begin with the prefix, so none is filtered out. Twelve cards in rows of five give
    // positions 0 to 4, 5 to 9 and 10 to 11.
    for (int i = 0; i < 12; ++i) titles.push_back(Title("ct:" + std::to_string(i), "Alpha " + std::to_string(i)));
    catalogue->SetPage(false, 1, titles);
    Start();
    auto activity = OpenGrid(CatalogueKind::Primary, "A");
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->GridAdapter()->Size() == 12; }));
    auto back = activity->LetterBar()->GetChildAt(0);
    // Both ends of the first row, then the start and the middle of the second. From 5 the focus
    // goes up to 0 and from 7 to 2.
    for (const int position : {0, 4, 5, 7}) {
        SCOPED_TRACE(position);
        fragment->SetSelectedPosition(position);
        harness->Layout();
        harness->RunUntilIdle();
        ASSERT_TRUE(RunUntil([&] { return fragment->GetSelectedPosition() == position; }));
        // The holder is looked up only after layout and selection have settled, because a card
        // that is not laid out has no view to focus.
        auto* holder = fragment->GetGridViewHolder()->GetItemViewHolder(position);
        ASSERT_TRUE(holder && holder->GetView());
        // Needed in each round: after a first-row case the focus is on the Back button, and the
        // key press must start from the card.
        holder->GetView()->RequestFocus();
        harness->RunUntilIdle();
        EXPECT_EQ(activity->IsFirstRow(), position < 5);
        harness->PressKey(Platform::KeyEvent::KeycodeDpadUp);
        harness->RunUntilIdle();
        if (position < 5) {
            EXPECT_EQ(harness->FocusedView(), back.get());
        } else {
            EXPECT_NE(harness->FocusedView(), back.get());
            EXPECT_EQ(fragment->GetSelectedPosition(), position - 5);
        }
    }
}

TEST_F(CategoryGridScreenTest, RecreationKeepsThePrefix) {
    Start();
    auto activity = OpenGrid(CatalogueKind::Secondary, "A");
    ASSERT_TRUE(WaitForSearches(6));
    // Lengthens the prefix to "AK", so the test shows that the changed prefix is kept, not the one
    // in the opening intent.
    activity->FindLetterButton("K")->PerformClick();
    ASSERT_TRUE(WaitForSearches(9));
    auto again = Recreate(activity);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Prefix(), "AK");
    ASSERT_TRUE(FragmentOf(*again));
    // The last text was already "AK" before the recreation, so the count carries the proof: 6 + 3
    // searches before, and 3 more from the new instance make 12.
    ASSERT_TRUE(RunUntil([&] { return catalogue->Searches().back().Text == "AK" && catalogue->Searches().size() >= 12; }));
    EXPECT_TRUE(catalogue->Searches().back().Series);
}

TEST_F(CategoryGridScreenTest, AFilmWithoutDetailsPageOpensTheStreamSearchWithNameAndYear) {
    // These ids lack the "ct:" form used for the titles in the other tests, and a click on them
    // leads to the stream search. One has a year and one does not, to cover both forms of the
    // query.
    catalogue->SetPage(false, 1, {Title("file-1", "Arlington Road", 1999), Title("file-2", "Amélie")});
    Start();
    auto activity = OpenGrid(CatalogueKind::Primary, "A");
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->GridAdapter()->Size() == 2; }));
    fragment->OnItemClicked(fragment->GridAdapter()->Get(0));
    fragment->OnItemClicked(fragment->GridAdapter()->Get(1));
    const auto searches = Started(StreamSearchActivity::ClassName);
    ASSERT_EQ(searches.size(), 2u);
    // With a year the query is the name, the separator and "1999"; without one it is the bare
    // name, with no trailing separator. The title's id travels in a separate extra.
    EXPECT_EQ(searches[0].GetStringExtra(StreamSearchActivity::ExtraQuery),
              std::string("Arlington Road") + CategoryGridFragment::SearchSeparator + "1999");
    EXPECT_EQ(searches[0].GetStringExtra(StreamSearchActivity::ExtraTitleText), std::string("file-1"));
    EXPECT_EQ(searches[1].GetStringExtra(StreamSearchActivity::ExtraQuery), std::string("Amélie"));
}

TEST_F(CategoryGridScreenTest, AFailingLookupShowsTheCatalogueAsUnavailable) {
    // Set before the grid opens, so that every page of its first load fails.
    catalogue->searchFailure = std::make_exception_ptr(std::runtime_error("lookup down"));
    Start();
    auto activity = OpenGrid(CatalogueKind::Secondary, "Q");
    ASSERT_TRUE(RunUntil([&] { return !StatusTitle(*activity).empty(); }));
    EXPECT_EQ(StatusTitle(*activity), UiTexts::CatalogueLookupUnavailableTitle());
    // The log entry names the kind by number, 1 being the secondary kind the grid was opened with.
    EXPECT_TRUE(LogsContain("kind 1"));
}

}  // namespace
}  // namespace Tavro::App

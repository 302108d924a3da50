/*
 * Tests two leanback screens through the host activity: a grid with five columns and a search
 * screen with a recording provider. The grid tests follow the focus across lines, including a last
 * line that is not full, and the sideways scroll that keeps a card in view. In the search tests,
 * typed text goes from the editor to the provider, which fills its adapter with a result row, and
 * the focus then moves to the results. Both fixtures install a fragment factory before launch and
 * clear it afterwards.
 */
#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/BrowseFrameLayout.h"
#include "platform/leanback/SearchOrbView.h"
#include "platform/leanback/SearchSupportFragment.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/leanback/VerticalGridSupportFragment.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/leanback/LeanbackTestSupport.h"
#include "platform/widget/EditText.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// Gives the bare title for a card and a fixed word for the editor and the orb. Any other focused
// view gives "other", so a stray focus fails a test instead of looking like no focus.
std::string Focused(const PlatformHarness& harness) {
    View* focused = harness.FocusedView();
    if (auto* card = dynamic_cast<ImageCardView*>(focused)) return card->GetTitleText();
    if (dynamic_cast<EditText*>(focused)) return "editor";
    if (dynamic_cast<SearchOrbView*>(focused)) return "orb";
    return focused ? "other" : "none";
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHost();
        presenter = std::make_shared<CountingCardPresenter>();
        // Twelve cards in five columns make the lines G0 to G4, G5 to G9 and a short one with G10
        // and G11.
        items = MovieRow(presenter, "G", 12);
        FragmentHostActivity::MakeFragment = [this] {
            auto fragment = std::make_shared<VerticalGridSupportFragment>();
            fragment->SetTitle("All films");
            fragment->SetGridPresenter(std::make_shared<VerticalGridPresenter>(5));
            fragment->SetAdapter(items);
            fragment->SetOnItemViewClickedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                          RowPresenterViewHolder* rowHolder, const std::shared_ptr<Row>& row) {
                clicked.push_back(std::static_pointer_cast<Movie>(item)->Name);
                // A grid has no rows, so a click must arrive with neither a row holder nor a row.
                // These checks run inside the callback, hence only in tests that click.
                EXPECT_EQ(rowHolder, nullptr);
                EXPECT_EQ(row, nullptr);
            });
            fragment->SetOnItemViewSelectedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                           RowPresenterViewHolder*, const std::shared_ptr<Row>&) {
                // The selection can be reported without an item, and such reports are left out of
                // the record.
                if (item) selected.push_back(std::static_pointer_cast<Movie>(item)->Name);
            });
            grid = fragment;
            return fragment;
        };
        harness.StartActivity(Intent(nullptr, "FragmentHostActivity"));
        harness.Layout();
    }
    // The static factory refers to this fixture and must not outlive it.
    void TearDown() override { FragmentHostActivity::MakeFragment = nullptr; }
    void Press(int key) {
        harness.PressKey(key);
        harness.Layout();
    }
    PlatformHarness harness;
    std::shared_ptr<CountingCardPresenter> presenter;
    std::shared_ptr<ArrayObjectAdapter> items;
    std::shared_ptr<VerticalGridSupportFragment> grid;
    std::vector<std::string> clicked;
    std::vector<std::string> selected;
};

// Down and Up move by five positions, so G1 leads to G6 and then G11. Where the line below has no
// card in that column, the focus goes to the last card instead: from G9, position 14 does not
// exist and G11 is taken. At the end of the grid, Right and Down leave the focus where it is.
TEST_F(GridTest, KeysMoveByCardAndByLine) {
    ASSERT_EQ(Focused(harness), "G0");
    EXPECT_EQ(grid->GetGridView()->GetNumColumns(), 5);
    struct Step {
        int key;
        const char* focus;
    };
    const Step steps[] = {
        {KeyEvent::KeycodeDpadRight, "G1"}, {KeyEvent::KeycodeDpadDown, "G6"},  {KeyEvent::KeycodeDpadDown, "G11"},
        {KeyEvent::KeycodeDpadDown, "G11"}, {KeyEvent::KeycodeDpadRight, "G11"}, {KeyEvent::KeycodeDpadUp, "G6"},
        {KeyEvent::KeycodeDpadRight, "G7"}, {KeyEvent::KeycodeDpadRight, "G8"}, {KeyEvent::KeycodeDpadRight, "G9"},
        {KeyEvent::KeycodeDpadDown, "G11"}, {KeyEvent::KeycodeDpadLeft, "G10"}, {KeyEvent::KeycodeDpadUp, "G5"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(KeyEvent::KeyCodeToString(step.key) + " -> " + step.focus);
        Press(step.key);
        EXPECT_EQ(Focused(harness), step.focus);
    }
    // The last Up went from G10 to G5, so focus, selected position and the listener's last report
    // must all agree on 5.
    EXPECT_EQ(grid->GetSelectedPosition(), 5);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), "G5");
    Press(KeyEvent::KeycodeDpadCenter);
    EXPECT_EQ(clicked, std::vector<std::string>{"G5"});
    // Cards of the same line share their top; the next line lies below.
    auto* view = grid->GetGridView();
    EXPECT_EQ(view->GetChildAt(0)->GetTop(), view->GetChildAt(4)->GetTop());
    // Child 5 is the first card of the second line.
    EXPECT_LT(view->GetChildAt(0)->GetBottom(), view->GetChildAt(5)->GetTop());
}

TEST_F(GridTest, ColumnsWiderThanTheGridScrollTheSelectedCardIntoView) {
    auto* view = grid->GetGridView();
    // Child coordinates refer to the scrolled content, so the scroll offset is taken off before
    // comparing with the grid's width. A card cut off at either edge does not count as visible.
    const auto visible = [&](int position) {
        auto card = view->GetChildAt(position);
        return card->GetLeft() - view->GetScrollX() >= 0 && card->GetRight() - view->GetScrollX() <= view->GetWidth();
    };
    // Five cards of 280 px and their spacing do not fit the window's width.
    ASSERT_GT(view->GetChildAt(4)->GetRight(), view->GetWidth());
    EXPECT_EQ(view->GetScrollX(), 0);
    for (int i = 0; i < 4; ++i) Press(KeyEvent::KeycodeDpadRight);
    ASSERT_EQ(Focused(harness), "G4");
    EXPECT_TRUE(visible(4));
    EXPECT_GT(view->GetScrollX(), 0);
    // Down keeps the column and must keep the sideways scroll that goes with it: position 4
    // becomes 9, still the outermost column.
    Press(KeyEvent::KeycodeDpadDown);
    ASSERT_EQ(Focused(harness), "G9");
    EXPECT_TRUE(visible(9));
    for (int i = 0; i < 4; ++i) Press(KeyEvent::KeycodeDpadLeft);
    ASSERT_EQ(Focused(harness), "G5");
    // Back in the first column the grid returns all the way to its start, not just far enough to
    // show the card.
    EXPECT_EQ(view->GetScrollX(), 0);
}

TEST_F(GridTest, SelectedPositionSetFromCode) {
    grid->SetSelectedPosition(8);
    harness.Layout();
    EXPECT_EQ(grid->GetSelectedPosition(), 8);
    EXPECT_EQ(Focused(harness), "G8");
    items->Clear();
    // The grid is empty at this moment, so position 3 is not valid yet. It has to be kept until
    // the six items below have been added, and neither reset to 0 nor overwritten by the first
    // insertion.
    grid->SetSelectedPosition(3);
    for (int i = 0; i < 6; ++i) items->Add(std::make_shared<Movie>("H" + std::to_string(i)));
    harness.Layout();
    EXPECT_EQ(grid->GetSelectedPosition(), 3);
}

TEST_F(GridTest, UpFromTheFirstLineReachesTheTitleBar) {
    // The listener does nothing; setting it is what gives the title bar a search orb to focus.
    grid->SetOnSearchClickedListener([](View&) {});
    harness.Layout();
    Press(KeyEvent::KeycodeDpadUp);
    EXPECT_EQ(Focused(harness), "orb");
    Press(KeyEvent::KeycodeDpadDown);
    // Coming back down restores the card that was left.
    EXPECT_EQ(Focused(harness), "G0");
}

// A provider that records what the search fragment tells it and answers with one result row.
class RecordingProvider : public SearchSupportFragment::SearchResultProvider {
public:
    explicit RecordingProvider(std::shared_ptr<Presenter> presenter)
        : m_presenter(std::move(presenter)), m_rows(std::make_shared<ArrayObjectAdapter>(std::make_shared<ListRowPresenter>())) {}
    // The same adapter is handed out for the provider's whole life; a new query changes its
    // content, so the fragment learns of results through the adapter's notifications.
    std::shared_ptr<ObjectAdapter> GetResultsAdapter() override { return m_rows; }
    bool OnQueryTextChange(const std::string& text) override {
        Events.push_back("change " + text);
        return false;
    }
    bool OnQueryTextSubmit(const std::string& query) override {
        Events.push_back("submit " + query);
        // An empty query is recorded but leaves the earlier results in place.
        if (query.empty()) return false;
        // Clearing first makes each query replace the results instead of adding a second row.
        m_rows->Clear();
        // The three cards are named after the query, "dune0" to "dune2" for "dune", so a test can
        // tell from a title which query produced it.
        m_rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(1, "Results"), MovieRow(m_presenter, query, 3)));
        return true;
    }
    std::vector<std::string> Events;

private:
    std::shared_ptr<Presenter> m_presenter;
    std::shared_ptr<ArrayObjectAdapter> m_rows;
};

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHost();
        presenter = std::make_shared<CountingCardPresenter>();
        provider = std::make_shared<RecordingProvider>(presenter);
        // The provider is set on the fragment before the host shows it, so the results adapter can
        // be asked for from the start.
        FragmentHostActivity::MakeFragment = [this] {
            auto fragment = std::make_shared<SearchSupportFragment>();
            fragment->SetSearchResultProvider(provider);
            fragment->SetOnItemViewClickedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                          RowPresenterViewHolder*, const std::shared_ptr<Row>& row) {
                // Joins the card's name and the row's id, as in "dune1@1". The row is used without
                // a check because search results always sit in a row here.
                clicked.push_back(std::static_pointer_cast<Movie>(item)->Name + "@" + std::to_string(row->GetId()));
            });
            search = fragment;
            return fragment;
        };
        harness.StartActivity(Intent(nullptr, "FragmentHostActivity"));
        harness.Layout();
    }
    void TearDown() override { FragmentHostActivity::MakeFragment = nullptr; }
    void Press(int key) {
        harness.PressKey(key);
        harness.Layout();
    }
    PlatformHarness harness;
    std::shared_ptr<CountingCardPresenter> presenter;
    std::shared_ptr<RecordingProvider> provider;
    std::shared_ptr<SearchSupportFragment> search;
    std::vector<std::string> clicked;
};

// Each TypeText call gives one change with the full text so far, so "du" and "ne" are reported as
// "du" and "dune". Enter submits without a further change event.
TEST_F(SearchTest, TypingAndEnterReachTheProvider) {
    ASSERT_EQ(Focused(harness), "editor");
    harness.TypeText("du");
    harness.TypeText("ne");
    Press(KeyEvent::KeycodeEnter);
    const std::vector<std::string> expected{"change du", "change dune", "submit dune"};
    EXPECT_EQ(provider->Events, expected);
    // The results take the focus once they are there.
    EXPECT_EQ(Focused(harness), "dune0");
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeDpadCenter);
    EXPECT_EQ(clicked, std::vector<std::string>{"dune1@1"});
    Press(KeyEvent::KeycodeDpadUp);
    // Up from the results goes to the editor and not to the speech orb, which lies to its left.
    EXPECT_EQ(Focused(harness), "editor");
    Press(KeyEvent::KeycodeDpadLeft);
    EXPECT_EQ(Focused(harness), "orb");
    Press(KeyEvent::KeycodeDpadDown);
    // Down from the search bar returns to the card that was left, dune1, and not to the first one.
    EXPECT_EQ(Focused(harness), "dune1");
}

// The flag decides whether the text is also submitted. Setting the same text a second time still
// reports a change, so the provider hears "alien" twice before the submit.
TEST_F(SearchTest, SetSearchQueryChangesAndSubmits) {
    search->SetSearchQuery("alien", false);
    search->SetSearchQuery("alien", true);
    const std::vector<std::string> expected{"change alien", "change alien", "submit alien"};
    EXPECT_EQ(provider->Events, expected);
    EXPECT_EQ(search->GetSearchTextEditor()->GetText(), "alien");
    // The provider has its row already, but a row holder can be found only after the list has been
    // laid out.
    harness.Layout();
    auto* row = search->GetRowsSupportFragment()->FindRowViewHolderByPosition(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetRow()->GetHeaderItem()->GetName(), "Results");
}

TEST_F(SearchTest, ViewsAreFoundByTheirNames) {
    auto& resources = Resources::Instance();
    const char* names[] = {"lb_search_frame", "lb_search_bar", "lb_search_text_editor", "lb_results_frame", "lb_search_bar_speech_orb"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const int id = resources.GetIdentifier(name, "id", "");
        // Without this check a missing name would pass 0 on to the view lookup.
        ASSERT_NE(id, 0);
        EXPECT_TRUE(harness.FindView(id));
    }
    EXPECT_TRUE(harness.FindView<BrowseFrameLayout>(resources.GetIdentifier("lb_search_frame", "id")));
    EXPECT_TRUE(harness.FindView<EditText>(resources.GetIdentifier("lb_search_text_editor", "id")));
    auto results = harness.FindView(resources.GetIdentifier("lb_results_frame", "id"));
    // The results frame must have margins in its layout parameters, so that a screen can shift it
    // by changing them.
    EXPECT_TRUE(dynamic_cast<MarginLayoutParams*>(results->GetLayoutParams()));
    // The speech orb can be switched off and on, and clicked.
    auto orb = harness.FindView(resources.GetIdentifier("lb_search_bar_speech_orb", "id"));
    int clicks = 0;
    orb->SetOnClickListener([&](View&) { ++clicks; });
    // The focus starts in the editor, and the orb is to its left.
    Press(KeyEvent::KeycodeDpadLeft);
    Press(KeyEvent::KeycodeDpadCenter);
    EXPECT_EQ(clicks, 1);
    // The orb holds the focus when it is switched off, so the screen has to hand the focus back to
    // the editor.
    orb->SetVisibility(View::Gone);
    orb->SetEnabled(false);
    orb->SetFocusable(false);
    harness.Layout();
    EXPECT_EQ(Focused(harness), "editor");
}

TEST_F(SearchTest, ScreenFocusSearchComesFirstAndCallsAfterTheViewAreSafe) {
    auto frame = harness.FindView<BrowseFrameLayout>(Resources::Instance().GetIdentifier("lb_search_frame", "id"));
    auto orb = harness.FindView(Resources::Instance().GetIdentifier("lb_search_bar_speech_orb", "id"));
    // Set through the group's own setter, as screens holding a ViewGroup pointer do.
    ViewGroup* group = frame.get();
    // The listener answers only for Down and returns null for other directions. Its answer has to
    // be taken before the screen's own focus rules, which do not lead from the editor down to the
    // orb.
    group->SetOnFocusSearchListener([&](View*, int direction) -> View* { return direction == View::FocusDown ? orb.get() : nullptr; });
    // Read back through the derived type, this shows that both ways of access reach the same
    // listener.
    EXPECT_TRUE(frame->GetOnFocusSearchListener());
    Press(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(Focused(harness), "orb");
    harness.TopActivity()->Finish();
    harness.Layout();
    // The fixture still owns the fragment after its activity has finished, so the call is valid
    // even though the editor is gone. The query must still reach the provider.
    search->SetSearchQuery("late", true);  // no view any more: only the provider hears it
    EXPECT_EQ(provider->Events.back(), "submit late");
}

}  // namespace
}  // namespace Tavro::Platform::Tests

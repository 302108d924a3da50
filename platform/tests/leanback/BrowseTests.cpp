/*
 * Drives a browse screen the way a remote control would: a hosted fragment gets three rows of six
 * cards, keys are pressed, and the tests read which view has the focus and what the listeners
 * recorded. The presenter counts created, bound and unbound cards, which shows whether an adapter
 * edit touched only the cards it had to. Keys and most programmatic changes are followed by a
 * layout pass before the result is read. Headers and rows share one selected row position, while
 * each row remembers its own card.
 */
#include <gtest/gtest.h>

#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/BrowseSupportFragment.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/leanback/SearchOrbView.h"
#include "platform/leanback/TitleView.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Drawable.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/leanback/LeanbackTestSupport.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

struct Selection {
    std::string item;
    // Row ids in the test data start at 1, so 0 stands for a callback that came without a row.
    std::int64_t rowId = 0;
};

class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHost();
        presenter = std::make_shared<CountingCardPresenter>();
        rows = MovieRows(presenter, 3, 6);
        // The factory has to be in place before StartActivity, because the host activity calls it
        // to get its fragment. The assertion at the end of SetUp confirms that it ran, since every
        // test dereferences browse.
        FragmentHostActivity::MakeFragment = [this] {
            auto fragment = std::make_shared<BrowseSupportFragment>();
            fragment->SetTitle("Library");
            fragment->SetHeadersState(BrowseSupportFragment::HeadersEnabled);
            fragment->SetHeadersTransitionOnBackEnabled(true);
            fragment->SetAdapter(rows);
            fragment->SetOnItemViewClickedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                          RowPresenterViewHolder*, const std::shared_ptr<Row>& row) {
                // Clicks and selections are stored as plain values, so the records stay valid
                // after the cards or rows they came from are gone.
                clicked.push_back({Name(item), row ? row->GetId() : 0});
            });
            fragment->SetOnItemViewSelectedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                           RowPresenterViewHolder*, const std::shared_ptr<Row>& row) {
                selected.push_back({Name(item), row ? row->GetId() : 0});
            });
            browse = fragment;
            return fragment;
        };
        harness.StartActivity(Intent(nullptr, "FragmentHostActivity"));
        harness.Layout();
        ASSERT_TRUE(browse);
    }
    // MakeFragment is static and its lambda captures this fixture, so it must be cleared before
    // the fixture is destroyed; a later launch would otherwise call into a dead object.
    void TearDown() override { FragmentHostActivity::MakeFragment = nullptr; }

    // A callback may carry no item or one that is not a Movie; both give an empty name, so the
    // listeners need no check of their own.
    static std::string Name(const std::shared_ptr<Object>& item) {
        auto movie = std::dynamic_pointer_cast<Movie>(item);
        return movie ? movie->Name : std::string();
    }
    // The prefix tells a card from a header even when their texts are alike. With no focused view
    // every cast yields null and the result is "none".
    std::string Focused() const {
        View* focused = harness.FocusedView();
        if (auto* card = dynamic_cast<ImageCardView*>(focused)) return "card " + card->GetTitleText();
        if (auto* text = dynamic_cast<TextView*>(focused)) return "header " + text->GetText();
        if (dynamic_cast<SearchOrbView*>(focused)) return "orb";
        return focused ? "other" : "none";
    }
    // Gives null when the row has no holder or the holder is of another kind. Tests that use the
    // result directly depend on the row existing and being laid out.
    ListRowPresenter::ViewHolder* RowHolder(int row) const {
        return dynamic_cast<ListRowPresenter::ViewHolder*>(browse->GetRowsSupportFragment()->FindRowViewHolderByPosition(row));
    }
    void Press(int key) {
        // A key can move the selection and scroll the lists, so a layout pass follows before a
        // test looks at focus or positions.
        harness.PressKey(key);
        harness.Layout();
    }

    PlatformHarness harness;
    std::shared_ptr<CountingCardPresenter> presenter;
    std::shared_ptr<ArrayObjectAdapter> rows;
    std::shared_ptr<BrowseSupportFragment> browse;
    std::vector<Selection> clicked;
    std::vector<Selection> selected;
};

TEST_F(BrowseTest, RowsAreBuiltFromTheAdapters) {
    auto* rowsFragment = browse->GetRowsSupportFragment();
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        auto* holder = RowHolder(r);
        ASSERT_NE(holder, nullptr);
        // Letter and digit are derived from the position: row 1 is "Row B", and its card 2 is
        // titled "B2".
        EXPECT_EQ(holder->GetRow()->GetHeaderItem()->GetName(), std::string("Row ") + static_cast<char>('A' + r));
        ASSERT_EQ(holder->GetItemCount(), 6);
        for (int i = 0; i < 6; ++i) {
            auto card = std::dynamic_pointer_cast<ImageCardView>(holder->GetItemViewHolder(i)->GetView());
            ASSERT_TRUE(card);
            EXPECT_EQ(card->GetTitleText(), std::string(1, static_cast<char>('A' + r)) + std::to_string(i));
            EXPECT_EQ(card->GetWidth(), 280);
            EXPECT_EQ(card->GetMainImageView()->GetHeight(), 158);
        }
    }
    // One past the last row gives null, not an error and not the last row.
    EXPECT_EQ(rowsFragment->FindRowViewHolderByPosition(3), nullptr);
    // Three rows of six cards, each created exactly once: the initial layout builds no card twice.
    EXPECT_EQ(presenter->Created, 18);
    ASSERT_EQ(browse->GetHeadersGridView()->GetChildCount(), 3);
    EXPECT_EQ(std::static_pointer_cast<TextView>(browse->GetHeadersGridView()->GetChildAt(1))->GetText(), "Row B");
    EXPECT_EQ(browse->GetTitleView()->GetTitle(), "Library");
    EXPECT_TRUE(browse->IsShowingHeaders());
    EXPECT_EQ(Focused(), "header Row A");
}

TEST_F(BrowseTest, ReplaceRebindsOnlyThatCard) {
    auto row = std::static_pointer_cast<ListRow>(rows->Get(1));
    auto cards = std::static_pointer_cast<ArrayObjectAdapter>(row->GetAdapter());
    // A copy of the whole map, not a reference, so it keeps the counts from before the edit.
    const auto bindsBefore = presenter->Binds;
    const int createdBefore = presenter->Created;
    cards->Replace(2, std::make_shared<Movie>("B2 new"));
    harness.Layout();
    EXPECT_EQ(presenter->Unbinds["B2"], 1);
    EXPECT_EQ(presenter->Binds["B2 new"], 1);
    // The old card's view is unbound and bound again to the new item; nothing new is created.
    EXPECT_EQ(presenter->Created, createdBefore);
    auto after = presenter->Binds;
    // With the one expected new entry taken out, the map must equal the copy, which proves that no
    // other card in the three rows was bound again.
    after.erase("B2 new");
    EXPECT_EQ(after, bindsBefore);
    auto card = std::static_pointer_cast<ImageCardView>(RowHolder(1)->GetItemViewHolder(2)->GetView());
    EXPECT_EQ(card->GetTitleText(), "B2 new");

    // A range change rebinds the same holders in place.
    cards->NotifyArrayItemRangeChanged(0, 2);
    // No layout pass runs before these checks, so the rebinding happens within the notification
    // itself. B0 and B1 go from one bind to two, while B3 lies outside the range and stays at one.
    EXPECT_EQ(presenter->Binds["B0"], 2);
    EXPECT_EQ(presenter->Binds["B1"], 2);
    EXPECT_EQ(presenter->Binds["B3"], 1);
    EXPECT_EQ(presenter->Created, createdBefore);

    // Inserts and removals touch only their cards.
    cards->Add(0, std::make_shared<Movie>("B first"));
    // The insertion at 0 has pushed "B2 new" from position 2 to 3, so this removes that card and
    // the row is back to six.
    cards->RemoveItems(3, 1);
    EXPECT_EQ(RowHolder(1)->GetItemCount(), 6);
    EXPECT_EQ(presenter->Created, createdBefore + 1);
    EXPECT_EQ(presenter->Unbinds["B2 new"], 1);
}

TEST_F(BrowseTest, SelectionRestoresRowAndCard) {
    Press(KeyEvent::KeycodeDpadRight);  // into the rows
    ASSERT_EQ(Focused(), "card A0");
    // Drops what was reported while the focus moved in, so that the checks below see only the
    // selection made from code.
    selected.clear();
    // The first number picks the row, and the task then picks the card inside it: row 2 and card 4
    // give "C4". The focus follows because it already was in the rows.
    browse->SetSelectedPosition(2, false, std::make_shared<ListRowPresenter::SelectItemViewHolderTask>(4));
    harness.Layout();
    EXPECT_EQ(browse->GetSelectedPosition(), 2);
    EXPECT_EQ(RowHolder(2)->GetSelectedPosition(), 4);
    EXPECT_EQ(Focused(), "card C4");
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back().item, "C4");
    // The id is the header's, not the position: the row at position 2 has id 3.
    EXPECT_EQ(selected.back().rowId, 3);

    // A card index past the row's end is cut to its last card; the rows fragment does the same.
    browse->GetRowsSupportFragment()->SetSelectedPosition(0, false, std::make_shared<ListRowPresenter::SelectItemViewHolderTask>(40));
    harness.Layout();
    EXPECT_EQ(browse->GetSelectedPosition(), 0);
    // Card 40 of a six-card row becomes card 5, the last one.
    EXPECT_EQ(Focused(), "card A5");
}

// Both the row and the card index are set while the new adapter is empty. They must be remembered
// and applied once rows 0 and 1 have arrived, instead of being cut to an empty range.
TEST_F(BrowseTest, SelectionBeforeRowsExistIsKeptUntilThen) {
    auto late = std::make_shared<ArrayObjectAdapter>(std::make_shared<ListRowPresenter>());
    browse->SetAdapter(late);
    browse->SetSelectedPosition(1, false, std::make_shared<ListRowPresenter::SelectItemViewHolderTask>(2));
    late->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(7, "First"), MovieRow(presenter, "F", 3)));
    late->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(8, "Second"), MovieRow(presenter, "S", 3)));
    harness.Layout();
    EXPECT_EQ(browse->GetSelectedPosition(), 1);
    EXPECT_EQ(RowHolder(1)->GetSelectedPosition(), 2);
}

// Moving up or down does not keep the column; each row returns to the card it had last. From B2,
// Down lands on C0 because row C was never visited, and going back Up finds B2 again. Left on a
// first card opens the headers, and Right from a header enters that header's row at its remembered
// card, hence C1 near the end.
TEST_F(BrowseTest, RemoteMovesAcrossHeadersAndRows) {
    struct Step {
        int key;
        const char* focus;
        bool headers;
    };
    const Step steps[] = {
        {KeyEvent::KeycodeDpadDown, "header Row B", true},
        {KeyEvent::KeycodeDpadRight, "card B0", false},
        {KeyEvent::KeycodeDpadRight, "card B1", false},
        {KeyEvent::KeycodeDpadRight, "card B2", false},
        {KeyEvent::KeycodeDpadDown, "card C0", false},
        {KeyEvent::KeycodeDpadRight, "card C1", false},
        {KeyEvent::KeycodeDpadUp, "card B2", false},
        {KeyEvent::KeycodeDpadUp, "card A0", false},
        {KeyEvent::KeycodeDpadLeft, "header Row A", true},
        {KeyEvent::KeycodeDpadDown, "header Row B", true},
        {KeyEvent::KeycodeDpadDown, "header Row C", true},
        {KeyEvent::KeycodeDpadDown, "header Row C", true},
        {KeyEvent::KeycodeDpadRight, "card C1", false},
        {KeyEvent::KeycodeDpadRight, "card C2", false},
    };
    for (const auto& step : steps) {
        // Names the step in a failure message, since all steps share the same two checks.
        SCOPED_TRACE(KeyEvent::KeyCodeToString(step.key) + " -> " + step.focus);
        Press(step.key);
        EXPECT_EQ(Focused(), step.focus);
        EXPECT_EQ(browse->IsShowingHeaders(), step.headers);
    }
    // The last card of a row keeps the focus on Right.
    for (int i = 0; i < 6; ++i) Press(KeyEvent::KeycodeDpadRight);
    // The steps end on C2, so three presses reach C5 and the other three have nowhere to go.
    EXPECT_EQ(Focused(), "card C5");
    EXPECT_EQ(browse->GetSelectedPosition(), 2);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back().item, "C5");
}

// Moving through the headers selects the matching row and reports its current card to the
// listener, although the focus never leaves the headers. Two steps down from row A give row C,
// card C0 and id 3.
TEST_F(BrowseTest, HeadersSelectRowsWithoutFocus) {
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(browse->GetSelectedPosition(), 2);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back().item, "C0");
    EXPECT_EQ(selected.back().rowId, 3);
}

TEST_F(BrowseTest, BackLeavesTheRowsThenTheScreen) {
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeDpadRight);
    ASSERT_EQ(Focused(), "card A1");
    Press(KeyEvent::KeycodeBack);
    EXPECT_TRUE(browse->IsShowingHeaders());
    EXPECT_EQ(Focused(), "header Row A");
    // The activity is held here so that it can still be asked after the second Back, when it may
    // no longer be the top one.
    auto activity = harness.TopActivity();
    // The first Back is used up by showing the headers again; only the second one reaches the
    // activity and ends it.
    EXPECT_FALSE(activity->IsFinishing());
    Press(KeyEvent::KeycodeBack);
    EXPECT_TRUE(activity->IsFinishing());
}

TEST_F(BrowseTest, BackWithoutTransitionGoesToTheActivity) {
    // With the transition off, Back from a card is not intercepted, so a single press finishes the
    // activity.
    browse->SetHeadersTransitionOnBackEnabled(false);
    Press(KeyEvent::KeycodeDpadRight);
    auto activity = harness.TopActivity();
    Press(KeyEvent::KeycodeBack);
    EXPECT_TRUE(activity->IsFinishing());
}

// Down selects row B, the first Right enters it at B0 and the second moves to B1. Both confirm
// keys must then report the same card, and the row id 2 shows that the click carries its row.
TEST_F(BrowseTest, CentreAndEnterClickTheCardWithItsRow) {
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeDpadCenter);
    Press(KeyEvent::KeycodeEnter);
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[0].item, "B1");
    EXPECT_EQ(clicked[0].rowId, 2);
    EXPECT_EQ(clicked[1].item, "B1");
}

TEST_F(BrowseTest, MenuKeyReachesTheCardHook) {
    int menus = 0;
    auto card = RowHolder(0)->GetItemViewHolder(0)->GetView();
    card->SetOnKeyListener([&](View&, int keyCode, const KeyEvent& event) {
        // Only the press of the Menu key counts; other keys and the release return false and go on
        // to their normal handling, so Right still moves the focus.
        if (keyCode != KeyEvent::KeycodeMenu || event.GetAction() != KeyEvent::ActionDown) return false;
        ++menus;
        return true;
    });
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeMenu);
    EXPECT_EQ(menus, 1);
    // A key taken by the card's listener must not also be treated as a click.
    EXPECT_TRUE(clicked.empty());
}

TEST_F(BrowseTest, TitleBarBadgeAndSearchAffordance) {
    int searches = 0;
    browse->SetOnSearchClickedListener([&](View&) { ++searches; });
    auto badge = std::make_shared<ColorDrawable>(Color::Red);
    browse->SetBadgeDrawable(badge);
    harness.Layout();
    const int badgeId = Resources::Instance().GetIdentifier("title_badge", "id");
    const int orbId = Resources::Instance().GetIdentifier("title_orb", "id");
    // An unknown name yields 0, so the ids are checked before they are used to look up views.
    ASSERT_NE(badgeId, 0);
    ASSERT_NE(orbId, 0);
    auto badgeView = harness.FindView<ImageView>(badgeId);
    auto orbView = harness.FindView<SearchOrbView>(orbId);
    ASSERT_TRUE(badgeView);
    ASSERT_TRUE(orbView);
    EXPECT_EQ(badgeView->GetDrawable(), badge);
    EXPECT_EQ(badgeView->GetVisibility(), View::Visible);
    EXPECT_EQ(orbView->GetVisibility(), View::Visible);
    // The focus starts on the first header; Up from there leaves the list for the title bar, and
    // Down comes back to the same header.
    Press(KeyEvent::KeycodeDpadUp);
    EXPECT_EQ(Focused(), "orb");
    Press(KeyEvent::KeycodeDpadCenter);
    EXPECT_EQ(searches, 1);
    Press(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(Focused(), "header Row A");
    browse->SetBadgeDrawable(nullptr);
    // Removing the badge hides its view at once, without waiting for a layout pass.
    EXPECT_EQ(badgeView->GetVisibility(), View::Gone);
    EXPECT_EQ(Resources::Instance().GetIdentifier("no_such_view", "id"), 0);
}

TEST_F(BrowseTest, RowsRebuiltWhileFocusedKeepTheFocusInTheRows) {
    Press(KeyEvent::KeycodeDpadRight);
    ASSERT_EQ(Focused(), "card A0");
    // This destroys the focused card's row while the focus is inside it. The fragment must
    // remember that the focus belonged to the rows, or it would fall back to the headers.
    rows->Clear();
    auto fresh = MovieRows(presenter, 2, 3);
    // The new rows go into the adapter the fragment already has; fresh only supplies them. Their
    // cards are named from A0 again, so the "card A0" below is a new card and not the old one.
    for (const auto& row : fresh->Items()) rows->Add(row);
    harness.Layout();
    EXPECT_EQ(Focused(), "card A0");
    EXPECT_FALSE(browse->IsShowingHeaders());
}

TEST_F(BrowseTest, DisabledHeadersNeverShow) {
    browse->SetHeadersState(BrowseSupportFragment::HeadersDisabled);
    harness.Layout();
    EXPECT_EQ(browse->GetHeadersGridView()->GetVisibility(), View::Gone);
    // Hiding the headers takes the focus away from "Row A", and it must move on to the first card.
    EXPECT_EQ(Focused(), "card A0");
    Press(KeyEvent::KeycodeDpadLeft);
    // Left on the first card would open the headers in the enabled state; here there is nothing to
    // open and the focus stays.
    EXPECT_EQ(Focused(), "card A0");
    EXPECT_FALSE(browse->IsShowingHeaders());
}

}  // namespace
}  // namespace Tavro::Platform::Tests

/*
 * Exercises the text card presenters and the row adapters against live views: each presenter test
 * creates a holder under the activity's content frame, binds item objects to it and reads text,
 * colours, border and padding back from the view. The fixture starts a fresh activity for each
 * test, and its frame is the parent that presenters need to create a view. Reusing one holder over
 * several binds is how the tests catch state left behind by an earlier item. The last two tests
 * deal with row adapters instead: how the id of a "more" item is built and parsed, and which
 * presenter an adapter picks.
 */
#include <gtest/gtest.h>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/CardBadges.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/Palette.h"
#include "app/uikit/RowAdapters.h"
#include "app/uikit/TextCardPresenters.h"
#include "core/Errors.h"
#include "platform/graphics/Drawable.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App::Tests {
namespace {

using namespace Platform;

class TextCardPresenterTest : public UiKitTest {
protected:
    // The base set-up has to run first, because it starts the activity whose content view is taken
    // here. The cast succeeds because no content factory is set, so the activity falls back to an
    // empty frame; with another root view the assertion stops the test.
    void SetUp() override {
        UiKitTest::SetUp();
        parent = std::dynamic_pointer_cast<FrameLayout>(activity->GetContentView());
        ASSERT_TRUE(parent);
    }
    // The cast is unchecked, so it suits only holders whose own view is a text view. The empty-row
    // presenters build a linear layout and must not be read through it.
    static TextView& TextOf(Presenter::ViewHolder& holder) { return static_cast<TextView&>(*holder.GetView()); }
    // Returns a reference into the drawable owned by the view, valid only while the view keeps
    // that same background.
    static GradientDrawable& BackgroundOf(Presenter::ViewHolder& holder) {
        return static_cast<GradientDrawable&>(*holder.GetView()->GetBackground());
    }
    std::shared_ptr<FrameLayout> parent;
};

// Looks at holders that were created but never bound, so these values are the ones set at
// creation. Fill and border are the same for all four cards; padding, minimum size, corner radius
// and text colour come from each case.
TEST_F(TextCardPresenterTest, CardsHaveTheirStyle) {
    struct Case {
        std::shared_ptr<Presenter> presenter;
        TextCardStyle style;
        ColorInt text;
    };
    const Case cases[] = {
        {std::make_shared<ActionCardPresenter>(), ActionCardPresenter::Style, Palette::ActionText()},
        {std::make_shared<LabeledEntryPresenter>(), LabeledEntryPresenter::Style, Palette::ActionText()},
        {std::make_shared<ListEntryPresenter>(), ListEntryPresenter::Style, Palette::ActiveText()},
        {std::make_shared<CategoryCardPresenter>(), CategoryCardPresenter::Style, Palette::InactiveText()},
    };
    for (const auto& c : cases) {
        auto holder = c.presenter->OnCreateViewHolder(parent.get());
        auto& view = TextOf(*holder);
        // A checked cast, unlike the one in BackgroundOf, so a background of another kind fails
        // the test cleanly before it is used.
        auto* background = dynamic_cast<GradientDrawable*>(view.GetBackground().get());
        ASSERT_TRUE(background);
        EXPECT_EQ(background->GetColor(), std::optional<ColorInt>(Palette::InactiveFill()));
        EXPECT_FLOAT_EQ(background->GetCornerRadius(), c.style.CornerRadius);
        // One is the width without focus; a focused card has two, as the category test shows.
        EXPECT_EQ(background->GetStrokeWidth(), 1);
        EXPECT_EQ(background->GetStrokeColor(), Palette::UnfocusedBorder());
        EXPECT_EQ(view.GetCurrentTextColor(), c.text);
        EXPECT_EQ(view.GetPaddingLeft(), c.style.PaddingLeft);
        EXPECT_EQ(view.GetPaddingTop(), c.style.PaddingTop);
        EXPECT_EQ(view.GetPaddingRight(), c.style.PaddingRight);
        EXPECT_EQ(view.GetPaddingBottom(), c.style.PaddingBottom);
        EXPECT_EQ(view.GetMinimumWidth(), c.style.MinimumWidth);
        EXPECT_EQ(view.GetMinimumHeight(), c.style.MinimumHeight);
        EXPECT_EQ(view.GetGravity(), 17);
        EXPECT_TRUE(view.IsFocusable());
        EXPECT_TRUE(view.IsFocusableInTouchMode());
        EXPECT_THROW(c.presenter->OnCreateViewHolder(nullptr), Core::ArgumentNullException);
    }
    // This parent is not null but was built without a context, and it is refused with a different
    // exception than a missing parent.
    FrameLayout orphan(nullptr);
    EXPECT_THROW(ActionCardPresenter().OnCreateViewHolder(&orphan), Core::InvalidOperationException);
}

// The foreign item is bound after a matching one on purpose: the old text staying in place shows
// that the item is ignored, not that the card is cleared. Only unbinding empties the text.
TEST_F(TextCardPresenterTest, ActionAndListEntryTexts) {
    ActionCardPresenter actions;
    auto holder = actions.OnCreateViewHolder(parent.get());
    actions.OnBindViewHolder(*holder, std::make_shared<ActionItemObject>(ActionItem{"id", "All genres"}));
    EXPECT_EQ(TextOf(*holder).GetText(), "All genres");
    actions.OnBindViewHolder(*holder, std::make_shared<ListEntryObject>(CategoryEntry{"Drama"}));
    EXPECT_EQ(TextOf(*holder).GetText(), "All genres");  // a foreign item changes nothing
    actions.OnUnbindViewHolder(*holder);
    EXPECT_EQ(TextOf(*holder).GetText(), "");

    ListEntryPresenter entries;
    auto entryHolder = entries.OnCreateViewHolder(parent.get());
    entries.OnBindViewHolder(*entryHolder, std::make_shared<ListEntryObject>(CategoryEntry{"Drama"}));
    EXPECT_EQ(TextOf(*entryHolder).GetText(), "Drama");
    entries.OnUnbindViewHolder(*entryHolder);
    EXPECT_EQ(TextOf(*entryHolder).GetText(), "");
}

// One holder goes through all marks, so each bind must set text, strike-through and alpha anew.
// Mark 1 adds a prefix and strikes the text out, mark 2 adds another prefix and fades the card to
// 0.7, and marks 0 and 3 show the bare text.
TEST_F(TextCardPresenterTest, LabeledEntriesShowTheirMark) {
    LabeledEntryPresenter presenter;
    auto holder = presenter.OnCreateViewHolder(parent.get());
    // Compares the exact type, which the static cast to LabeledEntryViewHolder at the end of the
    // test depends on.
    ASSERT_EQ(typeid(*holder), typeid(LabeledEntryViewHolder));
    auto& view = TextOf(*holder);
    struct Case {
        Core::CardMark mark;
        std::string text;
        bool struck;
        float alpha;
    };
    // The order matters: mark 2 directly after mark 1 must drop the strike-through while fading,
    // and mark 3 after mark 2 must bring alpha back from 0.7 to 1.
    const Case cases[] = {
        {0, "amber tide", false, 1.0f},
        {1, "No files amber tide", true, 1.0f},
        {2, "No files before amber tide", false, 0.7f},
        {3, "amber tide", false, 1.0f},
        {0, "amber tide", false, 1.0f},  // after a struck-through entry: plain again
    };
    for (const auto& c : cases) {
        presenter.OnBindViewHolder(*holder, std::make_shared<LabeledEntryObject>(LabeledEntry{"amber tide", c.mark}));
        EXPECT_EQ(view.GetText(), c.text) << c.mark;
        // The paint flags are a bit mask, so only the strike-through bit is compared and other
        // flags may be set.
        EXPECT_EQ((view.GetPaintFlags() & TextView::StrikeThruTextFlag) != 0, c.struck) << c.mark;
        EXPECT_FLOAT_EQ(view.GetAlpha(), c.alpha) << c.mark;
    }
    // A rebind from mark 1 straight to mark 0 drops the strike-through.
    presenter.OnBindViewHolder(*holder, std::make_shared<LabeledEntryObject>(LabeledEntry{"x", 1}));
    presenter.OnBindViewHolder(*holder, std::make_shared<LabeledEntryObject>(LabeledEntry{"x", 0}));
    EXPECT_EQ(view.GetText(), "x");
    EXPECT_EQ(view.GetPaintFlags() & TextView::StrikeThruTextFlag, 0);
    // Unbind forgets the entry and the style.
    presenter.OnBindViewHolder(*holder, std::make_shared<LabeledEntryObject>(LabeledEntry{"x", 2}));
    // The entry bound just before has mark 2, so alpha stands at 0.7 here and the return to 1 is a
    // real change.
    presenter.OnUnbindViewHolder(*holder);
    EXPECT_EQ(view.GetText(), "");
    EXPECT_FLOAT_EQ(view.GetAlpha(), 1.0f);
    EXPECT_FALSE(static_cast<LabeledEntryViewHolder&>(*holder).Entry);
}

// The menu opens only between bind and unbind: a long click before or after that is not handled
// and returns false. The two openings in between come from a long click and from the menu key,
// which is why the same text is recorded twice and not more often.
TEST_F(TextCardPresenterTest, LabeledEntryMenuWhileBound) {
    // Declared before the presenter because the callback holds it by reference and must not
    // outlive it.
    std::vector<std::string> opened;
    LabeledEntryPresenter presenter([&](const std::shared_ptr<const LabeledEntry>& entry, View&) {
        opened.push_back(entry->Text);
    });
    auto holder = presenter.OnCreateViewHolder(parent.get());
    auto& view = TextOf(*holder);
    EXPECT_FALSE(view.PerformLongClick());
    presenter.OnBindViewHolder(*holder, std::make_shared<LabeledEntryObject>(LabeledEntry{"query", 0}));
    EXPECT_TRUE(view.PerformLongClick());
    EXPECT_TRUE(view.DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeMenu)));
    presenter.OnUnbindViewHolder(*holder);
    EXPECT_FALSE(view.PerformLongClick());
    EXPECT_EQ(opened, (std::vector<std::string>{"query", "query"}));
}

// Shows that two things vary independently: the fill and text colour follow whether the option is
// selected, and the border follows focus. Two cards are needed so that focus can leave one by
// moving to the other.
TEST_F(TextCardPresenterTest, SelectedCategoryKeepsItsFillWhileFocusComesAndGoes) {
    CategoryCardPresenter presenter;
    auto selectedHolder = presenter.OnCreateViewHolder(parent.get());
    auto otherHolder = presenter.OnCreateViewHolder(parent.get());
    presenter.OnBindViewHolder(*selectedHolder, std::make_shared<CategoryCardObject>(CategoryCard{1, "Films", true}));
    presenter.OnBindViewHolder(*otherHolder, std::make_shared<CategoryCardObject>(CategoryCard{2, "Series", false}));
    // Both cards join the same view tree, so giving one of them focus takes it from the other.
    parent->AddView(selectedHolder->GetView());
    parent->AddView(otherHolder->GetView());
    harness.Layout();
    // This reference is read until the end of the test, so the test relies on the presenter
    // recolouring the existing drawable on focus changes and rebinds instead of setting a new one.
    auto& selected = BackgroundOf(*selectedHolder);
    EXPECT_EQ(TextOf(*selectedHolder).GetText(), "Films");
    EXPECT_EQ(selected.GetColor(), std::optional<ColorInt>(Palette::ActiveFill()));
    EXPECT_EQ(TextOf(*selectedHolder).GetCurrentTextColor(), Palette::ActiveText());
    EXPECT_EQ(BackgroundOf(*otherHolder).GetColor(), std::optional<ColorInt>(Palette::InactiveFill()));
    EXPECT_EQ(TextOf(*otherHolder).GetCurrentTextColor(), Palette::InactiveText());

    // The second round begins with focus on the other card, so a fill lost or a border left over
    // from the first round would show up.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(selectedHolder->GetView()->RequestFocus());
        EXPECT_EQ(selected.GetStrokeWidth(), 2);
        EXPECT_EQ(selected.GetStrokeColor(), Palette::FocusedBorder());
        EXPECT_EQ(selected.GetColor(), std::optional<ColorInt>(Palette::ActiveFill()));
        ASSERT_TRUE(otherHolder->GetView()->RequestFocus());
        EXPECT_EQ(selected.GetStrokeWidth(), 1);
        EXPECT_EQ(selected.GetStrokeColor(), Palette::UnfocusedBorder());
        EXPECT_EQ(selected.GetColor(), std::optional<ColorInt>(Palette::ActiveFill()));
        EXPECT_EQ(BackgroundOf(*otherHolder).GetStrokeWidth(), 2);
    }
    // Rebinding the card to an option not in force turns it back.
    presenter.OnBindViewHolder(*selectedHolder, std::make_shared<CategoryCardObject>(CategoryCard{1, "Films", false}));
    EXPECT_EQ(selected.GetColor(), std::optional<ColorInt>(Palette::InactiveFill()));
    presenter.OnUnbindViewHolder(*selectedHolder);
    EXPECT_EQ(TextOf(*selectedHolder).GetText(), "");
}

// These rows get their icon and text at creation, and binding carries no content of its own.
TEST_F(TextCardPresenterTest, EmptyRowPlaceholders) {
    struct Case {
        std::shared_ptr<Presenter> presenter;
        std::string text;
    };
    const Case cases[] = {
        {std::make_shared<EmptyRowPresenter>(), Resources::UiTexts::EmptyRowText()},
        {std::make_shared<EmptyLabeledRowPresenter>(), Resources::UiTexts::EmptyLabeledRowText()},
    };
    for (const auto& c : cases) {
        auto holder = c.presenter->OnCreateViewHolder(parent.get());
        auto row = std::dynamic_pointer_cast<LinearLayout>(holder->GetView());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->GetOrientation(), LinearLayout::Horizontal);
        // The mask keeps only the vertical bits: a gravity of 17 (0x11), for example, gives 16
        // (0x10).
        EXPECT_EQ(row->GetGravity() & 0x70, 16);  // centre-vertical (the layout adds its own horizontal default)
        EXPECT_TRUE(row->IsFocusable());
        ASSERT_EQ(row->GetChildCount(), 2);
        auto icon = std::dynamic_pointer_cast<ImageView>(row->GetChildAt(0));
        ASSERT_TRUE(icon);
        EXPECT_TRUE(icon->GetDrawable());
        EXPECT_EQ(icon->GetScaleType(), ImageView::ScaleType::FitCenter);
        auto* params = dynamic_cast<LinearLayoutParams*>(icon->GetLayoutParams());
        ASSERT_TRUE(params);
        EXPECT_EQ(params->Width, 72);
        EXPECT_EQ(params->Height, 72);
        EXPECT_EQ(params->RightMargin, 16);
        auto text = std::dynamic_pointer_cast<TextView>(row->GetChildAt(1));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetText(), c.text);
        EXPECT_EQ(text->GetCurrentTextColor(), Palette::PlaceholderText());
        // Unlike on the text cards, unbinding must not clear the text, since no later bind would
        // put it back.
        c.presenter->OnBindViewHolder(*holder, std::make_shared<EmptyRowItem>());
        c.presenter->OnUnbindViewHolder(*holder);
        EXPECT_EQ(text->GetText(), c.text);
    }
    // If both texts were equal, the table above could not tell the two presenters apart.
    EXPECT_NE(Resources::UiTexts::EmptyRowText(), Resources::UiTexts::EmptyLabeledRowText());
}

// ---- row adapters ----

std::shared_ptr<Object> MoreItem(std::string id) { return std::make_shared<ActionItemObject>(ActionItem{std::move(id), "More"}); }

// The result says whether the id belongs to a "more" item, and the key comes back through the
// second argument. A match needs the prefix in its exact case and at least one character after it,
// so the bare prefix is refused.
TEST_F(TextCardPresenterTest, ParseMoreItemKey) {
    struct Case {
        std::string id;
        bool more;
        std::string key;
    };
    const std::string prefix(RowAdapters::MoreItemPrefix);
    std::string upper = prefix;
    // The conversion to unsigned char is needed because toupper is undefined for negative values.
    // The case built from this works only while the prefix holds a lower-case letter; otherwise
    // both strings would be equal and the id would match.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const Case cases[] = {
        {prefix + "history", true, "history"},
        {prefix, false, ""},
        {upper + "history", false, ""},
        {"categories", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // Starts out filled so that a refused id is seen to clear the key, not merely to leave it
        // alone.
        std::string key = "left over";
        // Kept in a variable because the parser gets a raw pointer that does not own the item.
        const auto item = MoreItem(c.id);
        EXPECT_EQ(RowAdapters::ParseMoreItemKey(static_cast<ActionItemObject*>(item.get()), key), c.more) << c.id;
        EXPECT_EQ(key, c.key) << c.id;
    }
    std::string key;
    EXPECT_THROW(RowAdapters::ParseMoreItemKey(nullptr, key), Core::ArgumentNullException);
}

// Adding and parsing are each other's inverse: "history" becomes the prefix followed by "history"
// in the item's id, and parsing that id gives "history" again.
TEST_F(TextCardPresenterTest, RowAdapterGivesActionsToTheActionPresenter) {
    auto cards = std::make_shared<TitleCardPresenter>();
    auto actions = std::make_shared<ActionCardPresenter>();
    auto adapter = RowAdapters::CreateRowAdapter(cards, actions);
    RowAdapters::AddMoreItem(adapter.get(), "history");
    ASSERT_EQ(adapter->Size(), 1);
    auto more = adapter->Get(0);
    // Checks the exact type first, since the casts below are unchecked.
    ASSERT_TRUE(IsExactly<ActionItemObject>(more));
    const auto& item = static_cast<const ActionItemObject&>(*more).Model();
    EXPECT_EQ(item.Id, std::string(RowAdapters::MoreItemPrefix) + "history");
    EXPECT_EQ(item.Title, Resources::UiTexts::RowMoreEntry());
    std::string key;
    EXPECT_TRUE(RowAdapters::ParseMoreItemKey(static_cast<ActionItemObject*>(more.get()), key));
    EXPECT_EQ(key, "history");

    // Presenters are compared by identity. The action item goes to the action presenter, while the
    // other kinds tried here, and a null item, fall back to the card presenter.
    EXPECT_EQ(adapter->GetPresenter(more), actions);
    EXPECT_EQ(adapter->GetPresenter(std::make_shared<LabeledEntryObject>(LabeledEntry{"q", 0})), cards);
    EXPECT_EQ(adapter->GetPresenter(std::make_shared<TitleCardObject>(TitleCardModel({}, 0))), cards);
    EXPECT_EQ(adapter->GetPresenter(nullptr), cards);

    EXPECT_THROW(RowAdapters::CreateRowAdapter(nullptr, actions), Core::ArgumentNullException);
    EXPECT_THROW(RowAdapters::CreateRowAdapter(cards, nullptr), Core::ArgumentNullException);
    EXPECT_THROW(RowAdapters::AddMoreItem(nullptr, "history"), Core::ArgumentNullException);
    // An empty key would give an id of just the prefix, which ParseMoreItemKey does not accept.
    EXPECT_THROW(RowAdapters::AddMoreItem(adapter.get(), ""), Core::ArgumentException);
}

}  // namespace
}  // namespace Tavro::App::Tests

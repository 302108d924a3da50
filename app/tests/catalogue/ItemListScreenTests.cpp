/*
 * Drives the catalogue's item list from the key it is opened with to the choice it hands back. The
 * tests cover the text made from a key, the entry marked as selected, the single callback held by
 * ItemListNavigation, and the look of a card while it is bound, focused and unbound. Screen tests
 * start the activity through an intent and then work on the fragment inside it. The pending
 * callback outlives a closed screen, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include "app/catalogue/ItemListActivity.h"
#include "app/catalogue/ItemListCardPresenter.h"
#include "app/catalogue/ItemListFragment.h"
#include "app/catalogue/ItemListNavigation.h"
#include "app/tests/catalogue/CatalogueBrowsingSupport.h"
#include "core/profiles/ProfileOptions.h"
#include "platform/graphics/Drawable.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

class ItemListScreenTest : public TestSupport::CatalogueScreenFixture {
protected:
    // The pending callback is dropped before the base fixture goes down. Left in place it would
    // reach the next test, with lambdas that refer to locals of a test that has ended.
    void TearDown() override {
        ItemListNavigation::ResetForTesting();
        CatalogueScreenFixture::TearDown();
    }

    // Without a key the extra is left out altogether, so a missing extra and an empty one reach
    // the activity as two different inputs.
    std::shared_ptr<ItemListActivity> OpenList(const std::optional<std::string>& key) {
        Platform::Intent intent(app.get(), ItemListActivity::ClassName);
        if (key) intent.PutExtra(ItemListActivity::ItemListSelectionExtra, *key);
        return Open<ItemListActivity>(intent);
    }

    // The result is null when the container holds no fragment or one of another type.
    static std::shared_ptr<ItemListFragment> FragmentOf(ItemListActivity& activity) {
        return std::dynamic_pointer_cast<ItemListFragment>(
            activity.GetSupportFragmentManager().FindFragmentById(ItemListActivity::FragmentContainerId()));
    }

    // The cast is unchecked: it relies on the adapter holding nothing but ItemListEntryObject, and
    // the index must lie below Items()->Size().
    static const ItemListEntryObject& Entry(const ItemListFragment& fragment, int index) {
        return static_cast<const ItemListEntryObject&>(*fragment.Items()->Get(index));
    }
};

TEST(ItemListNames, HumanizeNameCapitalisesEachWordAndKeepsTheRest) {
    struct Case {
        std::optional<std::string> key;
        std::string expected;
    };
    // Underscores become spaces and only the first letter of each word is raised, so a_bC gives A
    // BC with its last letter untouched. A missing key gives the same empty text as an empty one.
    // The last case needs case mapping beyond ASCII.
    for (const auto& c : std::vector<Case>{{"cat_face", "Cat Face"},
                                           {"", ""},
                                           {std::nullopt, ""},
                                           {"a_bC", "A BC"},
                                           {"owl", "Owl"},
                                           {"čapek_ŕ", "Čapek Ŕ"}}) {
        EXPECT_EQ(ItemListNavigation::HumanizeName(c.key), c.expected) << c.key.value_or("(none)");
    }
}

TEST_F(ItemListScreenTest, TheCurrentKeySelectsOnlyItsExactEntry) {
    Start();
    struct Case {
        std::optional<std::string> key;
        int selected;
    };
    // The number is the index expected to be marked, or -1 for none. Index 0 is the entry without
    // a picture, which a missing or empty key selects. FOX_FACE shows that the match is case
    // sensitive, and an unknown key marks nothing.
    const std::vector<Case> cases = {{std::nullopt, 0}, {"", 0}, {"fox_face", 3}, {"FOX_FACE", -1}, {"unicorn", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.value_or("(none)"));
        auto activity = OpenList(c.key);
        auto fragment = FragmentOf(*activity);
        ASSERT_TRUE(fragment);
        // One entry more than there are avatar keys, because the entry without a picture comes
        // first; avatar key 0 therefore sits at index 1.
        ASSERT_EQ(fragment->Items()->Size(), static_cast<int>(Core::AvatarKeys.size()) + 1);
        EXPECT_TRUE(Entry(*fragment, 0).IsNone);
        EXPECT_EQ(Entry(*fragment, 1).Key, std::string(Core::AvatarKeys[0]));
        for (int i = 0; i < fragment->Items()->Size(); ++i) EXPECT_EQ(Entry(*fragment, i).IsSelected, i == c.selected) << i;
        // When nothing is marked the position still has to be valid: for unicorn max(0, -1) gives
        // 0, so the list starts at its first entry.
        EXPECT_EQ(fragment->SelectedPosition(), std::max(0, c.selected));
        // The position held by the grid itself is read only after the queued work has run.
        harness->RunUntilIdle();
        EXPECT_EQ(fragment->GetSelectedPosition(), std::max(0, c.selected));
        activity->Finish();
        harness->RunUntilIdle();
    }
}

TEST_F(ItemListScreenTest, OnlyTheLastOpenHearsTheChoiceAndBackDeliversNothing) {
    Start();
    std::vector<std::string> first, second;
    ItemListNavigation::Open(app.get(), std::nullopt, [&](const std::optional<std::string>& key) {
        first.push_back(key.value_or("(none)"));
    });
    ItemListNavigation::Open(app.get(), std::string("owl"), [&](const std::optional<std::string>& key) {
        second.push_back(key.value_or("(none)"));
    });
    // Both calls have started an intent by now; the last one belongs to the second call and
    // carries its key.
    const auto& last = harness->StartedIntents().back().Request;
    EXPECT_EQ(last.GetComponent(), std::string(ItemListActivity::ClassName));
    EXPECT_EQ(last.GetStringExtra(ItemListActivity::ItemListSelectionExtra), std::string("owl"));

    // The screen is started directly and not through ItemListNavigation, so the callback
    // registered by the second call stays the pending one.
    auto activity = OpenList(std::string("owl"));
    harness->PressBack();
    harness->RunUntilIdle();
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
    // Leaving with Back does not use the callback up, which is why the reopened screen below can
    // still deliver to it.
    EXPECT_TRUE(ItemListNavigation::HasPendingSelection());

    auto again = OpenList(std::string("owl"));
    auto fragment = FragmentOf(*again);
    // Entry 0 has no key, so the callback gets an empty optional, which the lambda records as
    // (none). The choice also closes the screen and uses the callback up.
    fragment->OnItemClicked(fragment->Items()->Get(0));
    EXPECT_TRUE(again->IsFinishing());
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<std::string>{"(none)"});
    EXPECT_FALSE(ItemListNavigation::HasPendingSelection());

    EXPECT_THROW(ItemListNavigation::Open(nullptr, std::nullopt, [](const std::optional<std::string>&) {}),
                 Core::ArgumentNullException);
    EXPECT_THROW(ItemListNavigation::Open(app.get(), std::nullopt, nullptr), Core::ArgumentNullException);
    EXPECT_THROW(ItemListActivity::Start(nullptr, std::nullopt), Core::ArgumentNullException);
}

TEST_F(ItemListScreenTest, ARecycledCardShowsNothingOfItsPreviousEntryAndFocusChangesOnlyTheBorder) {
    Start();
    auto activity = OpenList(std::string("owl"));
    ItemListCardPresenter presenter;
    Platform::FrameLayout parent(activity.get());
    auto holderBase = presenter.OnCreateViewHolder(&parent);
    auto& holder = static_cast<ItemListCardViewHolder&>(*holderBase);
    const int thin = ItemListCardPresenter::DpToPx(activity.get(), 2);
    const int thick = ItemListCardPresenter::DpToPx(activity.get(), 3);

    // The two flags are IsNone and IsSelected, in that order, so this card is a selected picture.
    auto owl = std::make_shared<ItemListEntryObject>(std::string("owl"), false, true);
    presenter.OnBindViewHolder(holder, owl);
    EXPECT_TRUE(holder.Picture->GetDrawable());
    EXPECT_EQ(holder.GetView()->GetContentDescription(), std::optional<std::string>("Owl"));
    // A card has the thick border when it is selected or focused. The colour tells the two apart,
    // and focus wins over selection.
    EXPECT_EQ(holder.Background->GetStrokeWidth(), thick);
    EXPECT_EQ(holder.Background->GetStrokeColor(), ItemListCardPresenter::SelectedBorder());
    const auto fill = holder.Background->GetColor();

    // Focus in and out: only the border changes.
    holder.GetView()->GetOnFocusChangeListener()(*holder.GetView(), true);
    EXPECT_EQ(holder.Background->GetStrokeWidth(), thick);
    EXPECT_EQ(holder.Background->GetStrokeColor(), ItemListCardPresenter::FocusedBorder());
    EXPECT_EQ(holder.Background->GetColor(), fill);
    EXPECT_TRUE(holder.Picture->GetDrawable());
    holder.GetView()->GetOnFocusChangeListener()(*holder.GetView(), false);
    EXPECT_EQ(holder.Background->GetStrokeColor(), ItemListCardPresenter::SelectedBorder());

    // The holder is reused for other entries. A picture, key or listener left behind would show up
    // on, or act for, the wrong entry.
    presenter.OnUnbindViewHolder(holder);
    EXPECT_FALSE(holder.Picture->GetDrawable());
    EXPECT_EQ(holder.Text->GetText(), "");
    EXPECT_FALSE(holder.BoundKey);
    EXPECT_FALSE(holder.GetView()->GetOnFocusChangeListener());

    auto plain = std::make_shared<ItemListEntryObject>(std::string("rocket"), false, false);
    presenter.OnBindViewHolder(holder, plain);
    EXPECT_EQ(holder.BoundKey, std::optional<std::string>("rocket"));
    EXPECT_EQ(holder.Background->GetStrokeWidth(), thin);
    EXPECT_EQ(holder.Background->GetStrokeColor(), ItemListCardPresenter::Border());
    // On an unselected card focus also changes the width, from 2 dp to 3 dp.
    holder.GetView()->GetOnFocusChangeListener()(*holder.GetView(), true);
    EXPECT_EQ(holder.Background->GetStrokeWidth(), thick);

    auto none = std::make_shared<ItemListEntryObject>(std::nullopt, true, false);
    // Unbinding comes before the next bind, so the picture of the rocket cannot remain on the
    // entry that has none.
    presenter.OnUnbindViewHolder(holder);
    presenter.OnBindViewHolder(holder, none);
    EXPECT_FALSE(holder.Picture->GetDrawable());
    EXPECT_EQ(holder.Text->GetText(), ItemListCardPresenter::NoPictureSymbol);
    EXPECT_EQ(holder.GetView()->GetContentDescription(),
              std::optional<std::string>(Resources::UiTexts::ItemListNoPicture()));
    // Resource id 0 means that no picture exists, which holds for an unknown key as well as for an
    // empty one.
    EXPECT_EQ(ItemListCardPresenter::GetPictureResource(activity.get(), std::string("unicorn")), 0);
    EXPECT_EQ(ItemListCardPresenter::GetPictureResource(activity.get(), std::string()), 0);
    EXPECT_NE(ItemListCardPresenter::GetPictureResource(activity.get(), std::string("owl")), 0);
}

}  // namespace
}  // namespace Tavro::App

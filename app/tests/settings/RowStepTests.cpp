/*
 * Tests the step for a single home row and the table step that lists all rows with the action
 * cards. Each test opens a step in a host activity, clicks actions by id, and then compares the
 * step's state with what BrowseRowsSetting and RowOrderSetting have stored. In the table an
 * action's id is its position plus one. Tests that open several steps finish the activity and let
 * the loop run idle in between, while the stored settings carry over within a test.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/settings/RowChoiceSteps.h"
#include "core/settingobjects/BrowseRowsSetting.h"
#include "core/settingobjects/MainRowKeys.h"
#include "core/settingobjects/MainRowKeys.h"
#include "core/settingobjects/RowOrderSetting.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;

class RowStepTest : public SettingsPageTest {
protected:
    std::shared_ptr<ListChoiceStep> OpenRow(const std::string& key) {
        // The result of Step is null when another kind of step is on top, which is why the tests
        // assert it first.
        OpenStep([key] { return ListChoiceStep::NewInstance(key); });
        return Step<ListChoiceStep>();
    }
    std::shared_ptr<LargeTableChoiceStep> OpenTable(std::optional<std::string> key) {
        // Without a key the step is built with no argument at all, the case in which no row is
        // preselected. The explicit return type turns both branches into the base pointer.
        OpenStep([key]() -> std::shared_ptr<Platform::GuidedStepSupportFragment> {
            return key ? LargeTableChoiceStep::NewInstance(*key) : std::make_shared<LargeTableChoiceStep>();
        });
        return Step<LargeTableChoiceStep>();
    }
    static bool Enabled(const std::shared_ptr<ListChoiceStep>& step, std::int64_t id) {
        // The action must exist, as the lookup result is not checked for null.
        return step->FindActionById(id)->IsEnabled();
    }
};

TEST_F(RowStepTest, TheTableHoldsEveryRowKeyAndTheThreeCardsOnce) {
    std::vector<std::string> expected = Core::MainRowKeys::All();
    for (const auto& key : Core::MainActionKeys::Hideable()) expected.push_back(key);
    std::vector<std::string> keys;
    for (const auto& option : LargeTableChoiceStep::Table()) keys.push_back(option.Key);
    // Seventeen row keys and three cards make twenty. The set below proves that no key appears
    // twice, and the multiset comparison that the keys are the expected ones whatever their order.
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 20u);
    EXPECT_EQ(std::multiset<std::string>(keys.begin(), keys.end()), std::multiset<std::string>(expected.begin(), expected.end()));
    // Positions 5 and 16 are pinned because the other checks ignore order; a later test relies on
    // position 16 as well.
    EXPECT_EQ(keys[5], std::string(Core::MainRowKeys::Related));
    EXPECT_EQ(keys[16], std::string(Core::MainRowKeys::SearchHistory));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string(Core::MainActionKeys::Settings)), 0);
    for (const auto& option : LargeTableChoiceStep::Table()) {
        // TextByName hands an unknown name back unchanged, so a result that differs from the name
        // proves that the text was found.
        EXPECT_NE(LargeTableChoiceStep::TextByName(option.TitleTextName), option.TitleTextName) << option.Key;
        EXPECT_NE(LargeTableChoiceStep::TextByName(option.DescriptionTextName), option.DescriptionTextName) << option.Key;
    }
    EXPECT_EQ(LargeTableChoiceStep::TextByName("NoSuchText"), "NoSuchText");
    EXPECT_EQ(LargeTableChoiceStep::TextByName("RowOptionsPosition"), "RowOptionsPosition");
    // An unknown key falls back to the title of the table instead of an empty text.
    EXPECT_EQ(LargeTableChoiceStep::GetRowTitle("unknown"), UiTexts::RowTableTitle());
}

TEST_F(RowStepTest, AnEmptyHiddenSetChecksAllAndAnUnknownHiddenKeyChangesNothing) {
    // The pass with nothing hidden has to come first, because the unknown key stored in the second
    // pass stays in the settings.
    for (const bool unknownHidden : {false, true}) {
        if (unknownHidden) Core::BrowseRowsSetting(settings).SetVisibleAsync("not-a-row", false).Wait();
        auto table = OpenTable(std::nullopt);
        ASSERT_TRUE(table);
        ASSERT_EQ(table->GetActions().size(), 20u);
        for (const auto& action : table->GetActions()) EXPECT_TRUE(action->IsChecked()) << action->GetId();
        // Minus one means that no row was asked for, so none is preselected.
        EXPECT_EQ(table->SelectedPosition(), -1);
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(RowStepTest, TheRowOfTheKeyIsPreselectedAndAClickHidesIt) {
    auto table = OpenTable(std::string(Core::MainRowKeys::SearchHistory));
    ASSERT_TRUE(table);
    harness.RunUntilIdle();
    // The step's own position and the selection in the list are checked separately: the first is
    // what it worked out from the key, the second what the list really shows.
    EXPECT_EQ(table->SelectedPosition(), 16);
    EXPECT_EQ(table->GetSelectedActionPosition(), 16);
    // Position 16 carries id 17.
    Click(17);
    // The setting holds the hidden keys, so a row that is switched off appears in it.
    EXPECT_TRUE(Core::BrowseRowsSetting(settings).GetAsync().Result().contains(std::string(Core::MainRowKeys::SearchHistory)));
    // Set after the first click, so that click's write succeeds and the toast below belongs to the
    // second one.
    settings->FailWith("disk full");
    Click(17);
    EXPECT_EQ(LastToast(), "The row could not be stored: disk full");
    EXPECT_TRUE(table->FindActionById(17)->IsChecked());
}

TEST_F(RowStepTest, MovesFollowThePlaceOfTheRow) {
    // The default order of the rows. It stays unchanged while the moves alter the stored order, so
    // keys can still be picked by their original place.
    const auto& all = Core::MainRowKeys::All();
    struct Case {
        const char* name;
        std::string key;
        bool up;
        bool down;
    };
    for (const auto& c : std::vector<Case>{{"first", all.front(), false, true},
                                           {"middle", all[5], true, true},
                                           {"last", all.back(), true, false},
                                           {"missing", "not-a-row", false, false}}) {
        auto step = OpenRow(c.key);
        ASSERT_TRUE(step) << c.name;
        EXPECT_EQ(Enabled(step, ListChoiceStep::UpActionId), c.up) << c.name;
        EXPECT_EQ(Enabled(step, ListChoiceStep::DownActionId), c.down) << c.name;
        // A key outside the order has no place to show and can move neither way.
        if (c.key == "not-a-row") EXPECT_EQ(step->GetGuidance().Description, UiTexts::RowOptionsNoPosition());
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }

    // The first row moved down: both moves enabled, focus stays on move down.
    auto step = OpenRow(all.front());
    EXPECT_EQ(step->GetGuidance().Description, "Place 1 of 17");
    Click(ListChoiceStep::DownActionId);
    // Index 0 became index 1, which the step shows as place 2.
    EXPECT_EQ(Core::RowOrderSetting(settings).GetAsync().Result()[1], all.front());
    EXPECT_TRUE(Enabled(step, ListChoiceStep::UpActionId));
    EXPECT_TRUE(Enabled(step, ListChoiceStep::DownActionId));
    EXPECT_EQ(step->GetSelectedActionPosition(), step->FindActionPositionById(ListChoiceStep::DownActionId));
    // Reads the text from the view, since the open step has to redraw its description after the
    // move.
    EXPECT_EQ(step->GetGuidanceStylist()->GetDescriptionView()->GetText(), "Place 2 of 17");
    harness.TopActivity()->Finish();
    harness.RunUntilIdle();

    // The row before the last moved down: move down goes off, focus goes to move up.
    step = OpenRow(all[all.size() - 2]);
    Click(ListChoiceStep::DownActionId);
    EXPECT_FALSE(Enabled(step, ListChoiceStep::DownActionId));
    EXPECT_EQ(step->GetSelectedActionPosition(), step->FindActionPositionById(ListChoiceStep::UpActionId));
}

TEST_F(RowStepTest, ShownFollowsTheHiddenSetAndTheAllRowsEntryPreselectsThisRow) {
    const std::string key(Core::MainRowKeys::Jobs);
    auto step = OpenRow(key);
    EXPECT_TRUE(step->FindActionById(ListChoiceStep::ShownActionId)->IsChecked());
    Click(ListChoiceStep::ShownActionId);
    EXPECT_TRUE(Core::BrowseRowsSetting(settings).GetAsync().Result().contains(key));
    Click(ListChoiceStep::AllActionId);
    auto table = Step<LargeTableChoiceStep>();
    ASSERT_TRUE(table);
    harness.RunUntilIdle();
    // The row sits at position 4 in the table, so its action has id 5. It is unchecked because the
    // click above hid it, which shows that the table reads the stored set when it opens.
    EXPECT_EQ(table->SelectedPosition(), 4);
    EXPECT_FALSE(table->FindActionById(5)->IsChecked());
}

}  // namespace
}  // namespace Tavro::App::Tests

/*
 * Tests the activity that hosts the settings steps: which step it opens for its intent extras, how
 * it behaves when recreated, and how its static start functions build their intents. The later
 * tests walk from the menu into the pages and back, by clicks and by remote keys. All six pages
 * are the same step class, so they are told apart by their entry. Menu ids are the first entry's
 * id plus the entry's value, which makes 1004 the profile row.
 */
#include <gtest/gtest.h>

#include "app/settings/FeedbackStep.h"
#include "app/settings/RowChoiceSteps.h"
#include "app/settings/SettingsHostActivity.h"
#include "core/settingobjects/MainRowKeys.h"
#include "core/settingobjects/NextItemSetting.h"
#include "platform/view/KeyEvent.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Platform::KeyEvent;

class SettingsHostTest : public SettingsPageTest {
protected:
    // An extra is added only when its optional holds a value. An empty string is therefore sent as
    // an empty extra, which is not the same input as no extra.
    std::shared_ptr<Platform::Activity> OpenHost(std::optional<std::string> text, std::optional<std::string> key) {
        Platform::Intent intent(nullptr, SettingsHostActivity::ClassName);
        if (text) intent.PutExtra(SettingsHostActivity::ExtraFeedbackText, *text);
        if (key) intent.PutExtra(SettingsHostActivity::ExtraChoiceKey, *key);
        auto activity = harness.StartActivity(intent);
        harness.Layout();
        return activity;
    }
    int StepCount() const {
        auto activity = harness.TopActivity();
        return activity ? static_cast<int>(activity->GetSupportFragmentManager().GetBackStackEntryCount()) : -1;
    }
};

TEST_F(SettingsHostTest, TheExtrasChooseTheFirstStep) {
    const std::string key(Core::MainRowKeys::History);
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> key;
        const char* root;
    };
    // The feedback text wins when both extras are there, but an empty text counts as none and lets
    // the key decide. With neither extra the menu opens.
    for (const auto& c : std::vector<Case>{{"text and key", "It froze", key, FeedbackStep::ClassName},
                                           {"empty text and key", "", key, ListChoiceStep::ClassName},
                                           {"key", std::nullopt, key, ListChoiceStep::ClassName},
                                           {"text", "It froze", std::nullopt, FeedbackStep::ClassName},
                                           {"none", std::nullopt, std::nullopt, SettingsMenuStep::ClassName}}) {
        auto activity = OpenHost(c.text, c.key);
        ASSERT_TRUE(std::dynamic_pointer_cast<SettingsHostActivity>(activity)) << c.name;
        auto step = Step();
        ASSERT_TRUE(step) << c.name;
        // Names the step by trying the known types, so that a failure prints which one opened.
        // "other" matches none of the expected names.
        const std::string root = std::dynamic_pointer_cast<FeedbackStep>(step)        ? FeedbackStep::ClassName
                                 : std::dynamic_pointer_cast<ListChoiceStep>(step)     ? ListChoiceStep::ClassName
                                 : std::dynamic_pointer_cast<SettingsMenuStep>(step)   ? SettingsMenuStep::ClassName
                                                                                       : "other";
        EXPECT_EQ(root, c.root) << c.name;
        if (auto feedback = std::dynamic_pointer_cast<FeedbackStep>(step)) {
            EXPECT_EQ(feedback->CurrentValues().second, "It froze") << c.name;
        }
        if (auto choice = std::dynamic_pointer_cast<ListChoiceStep>(step)) EXPECT_EQ(choice->Key(), key) << c.name;
        // Each case needs a host of its own, so this one is finished and the loop drained before
        // the next intent is sent.
        activity->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SettingsHostTest, ARecreatedHostAddsNoSecondRoot) {
    auto activity = OpenHost(std::nullopt, std::nullopt);
    // Recreation restores the steps the old host had saved. A host that added its first step again
    // without looking would end up with two fragments.
    harness.GetPlatform().Activities().Recreate(*activity);
    harness.RunUntilIdle();
    harness.Layout();
    auto recreated = harness.TopActivity();
    ASSERT_TRUE(recreated);
    // The old pointer is still held here, so the new activity cannot share its address and the
    // comparison is sound.
    EXPECT_NE(recreated, activity);
    const auto fragments = recreated->GetSupportFragmentManager().GetFragments();
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<SettingsMenuStep>(fragments[0]));
}

TEST_F(SettingsHostTest, TheStartFunctionsCheckTheirArgumentsAndCarryTheirExtra) {
    EXPECT_THROW(SettingsHostActivity::StartFeedback(nullptr, "text"), Core::ArgumentNullException);
    EXPECT_THROW(SettingsHostActivity::StartChoice(nullptr, "history"), Core::ArgumentNullException);
    auto activity = OpenStep([] { return std::make_shared<SettingsMenuStep>(); });
    try {
        SettingsHostActivity::StartFeedback(activity.get(), "");
        // Reached only when nothing was thrown. try and catch are used in place of EXPECT_THROW
        // because the parameter name inside the exception is checked too.
        ADD_FAILURE() << "an empty text was taken";
    } catch (const Core::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "text");
    }
    try {
        SettingsHostActivity::StartChoice(activity.get(), "");
        ADD_FAILURE() << "an empty key was taken";
    } catch (const Core::ArgumentException& error) {
        // The name reported is that of the parameter, rowKey, and not of the extra that carries
        // it.
        EXPECT_EQ(error.ParamName(), "rowKey");
    }
    // Taken after the menu was opened and the refused calls were made, so the list holds just the
    // two starts that follow.
    const auto mark = Mark();
    SettingsHostActivity::StartFeedback(activity.get(), "report");
    SettingsHostActivity::StartChoice(activity.get(), "history");
    const auto started = StartedSince(mark);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].GetComponent(), std::optional<std::string>(SettingsHostActivity::ClassName));
    EXPECT_EQ(started[0].GetStringExtra(SettingsHostActivity::ExtraFeedbackText), std::optional<std::string>("report"));
    // Zero flags means the host is started as an ordinary activity, without a request for a new
    // task or a cleared one.
    EXPECT_EQ(started[0].GetFlags(), 0);
    EXPECT_EQ(started[1].GetStringExtra(SettingsHostActivity::ExtraChoiceKey), std::optional<std::string>("history"));
    EXPECT_EQ(started[1].GetFlags(), 0);
}

TEST_F(SettingsHostTest, TheMenuListsTheSixPagesAndEachOpensItsOwn) {
    OpenHost(std::nullopt, std::nullopt);
    auto menu = Step<SettingsMenuStep>();
    ASSERT_TRUE(menu);
    // The ids also fix the order of the rows.
    EXPECT_EQ(Ids(menu), (std::vector<std::int64_t>{1000, 1001, 1002, 1003, 1004, 1005}));
    EXPECT_EQ(Description(menu, 1004), "Current profile: Main profile");
    for (const auto entry : SettingsMenuTable::Entries()) {
        const auto id = SettingsMenuStep::FirstEntryActionId + static_cast<std::int64_t>(entry);
        // The profile row is left out because its description names the current profile instead of
        // the fixed text from the table.
        if (entry != SettingsMenuEntry::Profile) EXPECT_EQ(Description(menu, id), SettingsMenuTable::Description(entry));
        Click(id);
        auto page = Step<MaintenanceStep>();
        ASSERT_TRUE(page) << id;
        EXPECT_EQ(page->Entry(), entry);
        EXPECT_EQ(page->GetGuidance().Title, SettingsMenuTable::Title(entry));
        // Returns to the menu, since the next click looks for its row in the step on top.
        Press(KeyEvent::KeycodeBack);
        ASSERT_TRUE(Step<SettingsMenuStep>());
    }
}

TEST_F(SettingsHostTest, OnResumeOnlyTheProfileRowChanges) {
    auto named = profiles->CreateProfileAsync("Anna", "#1E88E5", std::nullopt).Result();
    // The profile is created in the preferences and made current in the profile context. These are
    // two separate objects in this fixture, so both calls are needed before the menu can show the
    // name.
    profileContext->SetCurrentProfileIdAsync(named.Id).Wait();
    OpenHost(std::nullopt, std::nullopt);
    auto menu = Step<SettingsMenuStep>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Description(menu, 1004), "Current profile: Anna");
    std::vector<std::string> before;
    for (const auto& action : menu->GetActions()) before.push_back(action->GetDescription().value_or(""));
    // Keeps the addresses of the actions. Equal texts alone could not tell an updated row from a
    // list that was built anew.
    std::vector<const Platform::GuidedAction*> same;
    for (const auto& action : menu->GetActions()) same.push_back(action.get());

    // Any page would do here: it covers the menu, so that Back resumes it after the profile has
    // been renamed.
    Click(1001);
    profiles->RenameProfileAsync(named.Id, "Berta").Wait();
    Press(KeyEvent::KeycodeBack);
    ASSERT_EQ(Step<SettingsMenuStep>(), menu);
    for (std::size_t i = 0; i < menu->GetActions().size(); ++i) {
        const auto& action = menu->GetActions()[i];
        EXPECT_EQ(action.get(), same[i]) << "the list was rebuilt";
        if (action->GetId() == 1004) {
            // The one row expected to differ, from "Anna" to "Berta"; the others are compared with
            // the texts noted before.
            EXPECT_EQ(action->GetDescription(), std::optional<std::string>("Current profile: Berta"));
        } else {
            EXPECT_EQ(action->GetDescription().value_or(""), before[i]) << action->GetId();
        }
    }
}

TEST_F(SettingsHostTest, ByKeysTheNextEpisodeRowFlipsItsStoredValue) {
    OpenHost(std::nullopt, std::nullopt);
    ASSERT_TRUE(Step<SettingsMenuStep>());
    // The first menu row has the focus when the host opens, so the centre key leads to the
    // playback page.
    Press(KeyEvent::KeycodeDpadCenter);
    auto page = Step<MaintenanceStep>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->Entry(), SettingsMenuEntry::Playback);
    const auto position = page->FindActionPositionById(MaintenanceStep::NextItemRowId);
    ASSERT_GE(position, 0);
    // The focus starts at position 0, so as many presses down as the row's position reach it.
    // Looking the position up keeps the test working when rows are added above.
    for (int i = 0; i < position; ++i) Press(KeyEvent::KeycodeDpadDown);
    ASSERT_EQ(page->GetSelectedActionPosition(), position);
    // The setting is on before anything was stored, so the press has to turn it off.
    EXPECT_TRUE(Core::NextItemSetting(settings).GetAsync().Result());
    Press(KeyEvent::KeycodeDpadCenter);
    // The value is stored asynchronously, so the loop runs until the change can be read back.
    ASSERT_TRUE(RunUntil([&] { return !Core::NextItemSetting(settings).GetAsync().Result(); }));
    EXPECT_EQ(Description(page, MaintenanceStep::NextItemRowId), Resources::UiTexts::SettingsNextItemOff());
    Press(KeyEvent::KeycodeBack);
    EXPECT_TRUE(Step<SettingsMenuStep>());
    // Fetched before the last Back, because afterwards the host may no longer be the top activity.
    // Both end states are accepted, as the loop may or may not have destroyed it by then.
    auto host = harness.TopActivity();
    Press(KeyEvent::KeycodeBack);
    EXPECT_TRUE(host->IsFinishing() || host->IsDestroyed());
}

}  // namespace
}  // namespace Tavro::App::Tests

/*
 * Checks which rows the settings menu offers to a profile with or without an age limit, and
 * follows those rows to the steps behind them. The active profile and any PINs are set before the
 * menu opens, because its first rows depend on them. One test goes the whole way with remote keys
 * alone, from the menu to the editor and back to a menu that is now gated.
 */
#include <gtest/gtest.h>

#include "app/settings/AccountsStep.h"
#include "app/settings/ConfirmStep.h"
#include "app/settings/MaintenanceStep.h"
#include "app/settings/ProfileSeams.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/SettingsMenuStep.h"
#include "app/settings/SettingsStep.h"
#include "app/settings/SetupActivity.h"
#include "app/uikit/TextFormat.h"
#include "platform/app/ActivityManager.h"
#include "platform/view/KeyEvent.h"
#include "ProfileTestSupport.h"

namespace Tavro::App::Tests {
namespace {

using Platform::KeyEvent;
using Resources::UiTexts;

constexpr std::int32_t ClearTask = 0x10008000;

class ProfileMenuTest : public ProfileScreenTest {
protected:
    // Returns null if the menu is not the step on top, which the tests assert before they use it.
    std::shared_ptr<SettingsMenuStep> OpenMenu() {
        Open(SettingsHostActivity::ClassName);
        return Step<SettingsMenuStep>();
    }
    // Keeps the row order, so the comparisons also catch rows that changed places.
    static std::vector<std::int64_t> Ids(const std::shared_ptr<Platform::GuidedStepSupportFragment>& step) {
        std::vector<std::int64_t> ids;
        for (const auto& action : step->GetActions()) ids.push_back(action->GetId());
        return ids;
    }
    void PressKey(int key, int times = 1) {
        for (int i = 0; i < times; ++i) Press(key);
    }
    // The ids are written out as numbers instead of taken from the step's constants, so a changed
    // constant shows up as a failure.
    const std::vector<std::int64_t> full{1000, 1001, 1002, 1003, 1004, 1005};
    const std::vector<std::int64_t> reduced{1, 2, 3};
};

TEST_F(ProfileMenuTest, AGatedProfileSeesThreeRowsUntilAnAuthorizerUnlocksTheMenu) {
    // Gives the default profile a PIN, which makes it the authorizer for the limited child.
    SetPin(std::string(Core::DefaultProfileId), "2580");
    const auto child = AddProfile("Child", std::nullopt, 12);
    MakeActive(child.Id);
    auto menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Ids(menu), reduced);
    EXPECT_EQ(menu->FindActionById(3)->GetTitle(), UiTexts::SettingsUnlockTitle());

    // Cancelled: the three rows stay.
    Click(SettingsMenuStep::UnlockActionId);
    auto dialog = AwaitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(), UiTexts::SettingsUnlockMessage());
    CancelDialog();
    RunUntil([] { return true; });
    EXPECT_EQ(Ids(menu), reduced);
    // Both the rows and the flag are checked, so a cancelled prompt cannot leave the menu half
    // unlocked.
    EXPECT_FALSE(menu->IsFullMenuUnlocked());

    // Accepted: the six rows.
    Click(SettingsMenuStep::UnlockActionId);
    Answer("2580");
    RunUntil([&] { return menu->IsFullMenuUnlocked(); });
    EXPECT_EQ(Ids(menu), full);
    // Unlocking the menu does not switch profiles: the profile row still names Child.
    EXPECT_EQ(menu->FindActionById(SettingsMenuStep::ProfileActionId)->GetDescription(),
              TextFormat::Format(UiTexts::SettingsProfileRow(), std::string("Child")));
}

TEST_F(ProfileMenuTest, TheReducedRowsOpenTheirStepsAndAnUnrestrictedProfileUnlocksNothing) {
    std::vector<std::string> opened;
    // Both factories are replaced by ones that note their name and return a ConfirmStep. The list
    // of names tells which row opened which step, as the step type is the same for both.
    ProfileSeams::MakeSourcesSettingsStep = [&opened] {
        opened.push_back("sources");
        return std::shared_ptr<Platform::GuidedStepSupportFragment>(std::make_shared<ConfirmStep>());
    };
    ProfileSeams::MakeDisplaySettingsStep = [&opened] {
        opened.push_back("display");
        return std::shared_ptr<Platform::GuidedStepSupportFragment>(std::make_shared<ConfirmStep>());
    };
    const auto child = AddProfile("Child", std::nullopt, 6);
    MakeActive(child.Id);
    auto menu = OpenMenu();
    ASSERT_TRUE(menu);
    Click(SettingsMenuStep::LanguageActionId);
    EXPECT_TRUE(Step<ConfirmStep>());
    Press(KeyEvent::KeycodeBack);
    Click(SettingsMenuStep::DisplayActionId);
    EXPECT_TRUE(Step<ConfirmStep>());
    Press(KeyEvent::KeycodeBack);
    EXPECT_EQ(opened, (std::vector<std::string>{"sources", "display"}));
    // The factories outlive the test while their lambdas refer to the local list, so they are
    // cleared before it goes out of scope.
    ProfileSeams::MakeSourcesSettingsStep = nullptr;
    ProfileSeams::MakeDisplaySettingsStep = nullptr;

    // The active profile lost its limit meanwhile: the unlock row asks nothing and changes nothing.
    profiles->SetProfileAgeLimitAsync(child.Id, std::nullopt).Wait();
    ASSERT_EQ(Step<SettingsMenuStep>(), menu);
    // Called directly to get a task to wait for. It must finish without a dialog and leave the
    // three rows, even though the profile no longer has a limit.
    auto unlocking = menu->UnlockFullMenuAsync();
    Finish(unlocking);
    EXPECT_TRUE(harness.DialogLog().empty());
    EXPECT_EQ(Ids(menu), reduced);
}

TEST_F(ProfileMenuTest, TheProfilePageListsProfilesAndOffersTheSwitchOnlyWithAChoice) {
    auto menu = OpenMenu();
    ASSERT_TRUE(menu);
    Click(SettingsMenuStep::ProfileActionId);
    auto page = Step<MaintenanceStep>();
    ASSERT_TRUE(page);
    // With the default profile alone there is nothing to switch to, so the switch row is absent.
    EXPECT_EQ(Ids(page), (std::vector<std::int64_t>{MaintenanceStep::ProfilesRowId, MaintenanceStep::LockDelayRowId}));
    EXPECT_EQ(page->FindActionById(MaintenanceStep::ProfilesRowId)->GetDescription(),
              TextFormat::Format(UiTexts::SettingsProfileRow(), UiTexts::SettingsDefaultProfileName()));
    Click(MaintenanceStep::ProfilesRowId);
    ASSERT_TRUE(Step<AccountsStep>());

    // A new active profile from elsewhere: row 15 follows when the page shows again.
    const auto anna = AddProfile("Anna");
    MakeActive(anna.Id);
    Press(KeyEvent::KeycodeBack);
    // The same page object must be on top again; its description follows the new active profile
    // without the page being opened anew.
    ASSERT_EQ(Step<MaintenanceStep>(), page);
    EXPECT_EQ(page->FindActionById(MaintenanceStep::ProfilesRowId)->GetDescription(),
              TextFormat::Format(UiTexts::SettingsProfileRow(), std::string("Anna")));

    // Two profiles: the switch row restarts at the chooser as a new task.
    Press(KeyEvent::KeycodeBack);
    // Here the page is opened again from the menu, and with two profiles it now has the third row.
    Click(SettingsMenuStep::ProfileActionId);
    page = Step<MaintenanceStep>();
    ASSERT_TRUE(page);
    EXPECT_EQ(Ids(page), (std::vector<std::int64_t>{MaintenanceStep::ProfilesRowId, MaintenanceStep::LockDelayRowId,
                                                    MaintenanceStep::ProfileSwitchRowId}));
    // Taken before the click, so that the test can still ask the old host whether it is finishing
    // after the start.
    auto host = harness.TopActivity();
    harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Record);
    const auto mark = Mark();
    Click(MaintenanceStep::ProfileSwitchRowId);
    const auto started = StartedSince(mark);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].GetComponent(), std::string(SetupActivity::ClassName));
    EXPECT_EQ(started[0].GetFlags(), ClearTask);
    EXPECT_TRUE(host->IsFinishing());
}

TEST_F(ProfileMenuTest, ByKeysAViewerProtectsAProfileWithAnAgeLimitAndTheMenuIsGatedNextTime) {
    const auto anna = AddProfile("Anna", "4711");
    MakeActive(anna.Id);
    auto menu = OpenMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(Ids(menu), full);
    // Focus starts on the first row, so the row's position equals the number of presses needed to
    // reach it.
    PressKey(KeyEvent::KeycodeDpadDown, menu->FindActionPositionById(SettingsMenuStep::ProfileActionId));
    Press(KeyEvent::KeycodeDpadCenter);
    auto page = Step<MaintenanceStep>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->Entry(), SettingsMenuEntry::Profile);
    // The profiles row comes first on the page, so OK opens the list without moving.
    Press(KeyEvent::KeycodeDpadCenter);
    auto list = Step<AccountsStep>();
    ASSERT_TRUE(list);
    // One step down goes from the default profile to Anna.
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(AwaitDialog());
    // The PIN is typed through the harness like the other input here, not set by the Answer
    // helper.
    harness.TypeText("4711");
    harness.RunUntilIdle();
    ASSERT_TRUE(RunUntil([this] { return Step<SettingsStep>() != nullptr; }));
    auto editor = Step<SettingsStep>();
    EXPECT_EQ(editor->Profile()->Id, anna.Id);
    PressKey(KeyEvent::KeycodeDpadDown, editor->FindActionPositionById(SettingsStep::AgeLimitActionId));
    Press(KeyEvent::KeycodeDpadCenter);
    auto choices = AwaitDialog();
    ASSERT_TRUE(choices);
    // Two steps down from the first choice, no limit, reach index 2, which is the limit of 12
    // expected below.
    PressKey(KeyEvent::KeycodeDpadDown, 2);
    // The dialogs' key guard ignores an OK right after they opened.
    harness.Advance(std::chrono::milliseconds(800));
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(RunUntil([&] { return Profile(anna.Id).AgeLimit == std::optional<std::int32_t>(12); }));
    auto message = AwaitDialog();
    ASSERT_TRUE(message);
    // The warning shows although Anna has a PIN of her own: the default profile has none, so no
    // other profile could lift her limit.
    EXPECT_NE(message->Message().value_or("").find(UiTexts::ProfileNoUnlockerWarning()), std::string::npos);
    harness.PressBack();
    harness.RunUntilIdle();

    // The settings opened again: the gate holds.
    harness.GetPlatform().Activities().FinishAll();
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    // The menu was full at the start of this test. The limit alone makes the difference, since
    // Anna and her PIN are the same as before.
    EXPECT_EQ(Ids(menu), reduced);
}

}  // namespace
}  // namespace Tavro::App::Tests

/*
 * Drives the profile editor, the profile list and the new-profile step through real screens, then
 * checks what was stored, which dialogs and toasts showed and which activities were started. A
 * test usually adds its profiles first, opens the list and reaches the editor by clicking a row,
 * so the store has to be set up before the screen opens. Much of the work behind a click is
 * asynchronous, and the tests wait with RunUntil or Finish before they check. Profile copies held
 * by a test do not follow the store, so later state is read again by id.
 */
#include <gtest/gtest.h>

#include "app/browse/MainBrowseActivity.h"
#include "app/settings/AccountsStep.h"
#include "app/settings/ConfirmStep.h"
#include "app/settings/ProfileNameStep.h"
#include "app/settings/SettingsStep.h"
#include "app/settings/SetupActivity.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/TextFormat.h"
#include "core/profiles/ProfileOptions.h"
#include "platform/app/ActivityManager.h"
#include "platform/view/KeyEvent.h"
#include "ProfileTestSupport.h"

namespace Tavro::App::Tests {
namespace {

using Platform::DialogInterface;
using Platform::KeyEvent;
using Resources::UiTexts;

// Compared with the whole flags value after a deletion, but used only as a mask in the test of the
// use button, where further flags may be set.
constexpr std::int32_t ClearTask = 0x10008000;

// Adds the way from the list to the editor and the handling of the button actions, which a step
// keeps apart from its ordinary rows.
class ProfileEditorTest : public ProfileScreenTest {
protected:
    // The profile list as the root, then the profile's editor on top (its PIN answered).
    std::shared_ptr<SettingsStep> OpenEditor(const Core::UserProfile& profile, std::optional<std::string> pin = std::nullopt) {
        // The list has to be up before RowOf can find the profile in it, so a profile added after
        // this point may have no row. Without a list the result is null, and callers assert on it
        // before they go on.
        OpenStep([] { return std::make_shared<AccountsStep>(); });
        auto list = Step<AccountsStep>();
        if (!list) return nullptr;
        Click(RowOf(profile.Id));
        // A PIN must be passed for a protected profile: the editor opens only after the prompt is
        // answered, and the wait below would otherwise have nothing to wait for.
        if (pin) Answer(*pin);
        RunUntil([this] { return Step<SettingsStep>() != nullptr; });
        return Step<SettingsStep>();
    }
    // Row ids count from 1 in list order, so the profile at index 0 has id 1 and the one at index
    // 2 has id 3. An unknown profile, or no list on screen, gives -1.
    std::int64_t RowOf(const std::string& id) {
        auto list = Step<AccountsStep>();
        for (std::size_t i = 0; list && i < list->Profiles().size(); ++i) {
            if (list->Profiles()[i].Id == id) return static_cast<std::int64_t>(i) + 1;
        }
        return -1;
    }
    // Keeps the order of the buttons, so comparing the result with a list also checks their order.
    static std::vector<std::int64_t> ButtonIds(const std::shared_ptr<Platform::GuidedStepSupportFragment>& step) {
        std::vector<std::int64_t> ids;
        for (const auto& action : step->GetButtonActions()) ids.push_back(action->GetId());
        return ids;
    }
    // A failed ASSERT here leaves only this helper and the calling test carries on. RunUntilIdle
    // handles what is ready after the click; a caller that depends on a save or a deletion still
    // waits for its result.
    void ClickButton(std::int64_t id) {
        auto step = Step();
        ASSERT_TRUE(step);
        auto button = step->FindButtonActionById(id);
        ASSERT_TRUE(button) << id;
        step->OnGuidedActionClicked(button);
        harness.RunUntilIdle();
    }
};

// Save is there in all four cases, use appears only for a profile that is not active, and delete
// only for one that is not the default. Anna while the default is active therefore gets all three.
TEST_F(ProfileEditorTest, ButtonsFollowTheDefaultAndTheActiveProfile) {
    const auto anna = AddProfile("Anna");
    const struct {
        Core::UserProfile profile;
        std::string active;
        std::vector<std::int64_t> buttons;
    } cases[] = {
        {DefaultProfile(), std::string(Core::DefaultProfileId), {SettingsStep::SaveActionId}},
        {DefaultProfile(), anna.Id, {SettingsStep::SaveActionId, SettingsStep::UseActionId}},
        {anna, anna.Id, {SettingsStep::SaveActionId, SettingsStep::DeleteActionId}},
        {anna, std::string(Core::DefaultProfileId),
         {SettingsStep::SaveActionId, SettingsStep::UseActionId, SettingsStep::DeleteActionId}},
    };
    for (const auto& c : cases) {
        // The active profile is set before the editor opens, because the buttons are read straight
        // after opening.
        MakeActive(c.active);
        auto editor = OpenEditor(c.profile);
        ASSERT_TRUE(editor);
        EXPECT_EQ(ButtonIds(editor), c.buttons) << c.profile.Name << " active " << c.active;
        // Closes this case's screens, so that the next pass looks at its own editor and not at one
        // left open.
        harness.GetPlatform().Activities().FinishAll();
    }
}

// The step is created without Bind, so it has no profile to show. It must come up with empty lists
// instead of failing.
TEST_F(ProfileEditorTest, AReCreatedEditorHasNoProfileAndNoRows) {
    OpenStep([] { return std::make_shared<SettingsStep>(); });
    auto editor = Step<SettingsStep>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->GetActions().empty());
    EXPECT_TRUE(editor->GetButtonActions().empty());
}

TEST_F(ProfileEditorTest, SavingWritesOnlyWhatChangedAndClosesTheEditor) {
    const auto anna = AddProfile("Anna");
    auto editor = OpenEditor(anna);
    ASSERT_TRUE(editor);
    // Nothing changed: nothing written, still the toast and back to the list.
    const auto before = settings->Snapshot();
    // The snapshots compare keys and values, so this shows that the contents stayed the same, not
    // that no write call was made.
    ClickButton(SettingsStep::SaveActionId);
    RunUntil([this] { return Step<AccountsStep>() != nullptr; });
    EXPECT_EQ(settings->Snapshot(), before);
    EXPECT_EQ(LastToast(), UiTexts::ProfileSaved());

    // The profile is read again by id, since the editor works on the copy it is given.
    editor = OpenEditor(Profile(anna.Id));
    ASSERT_TRUE(editor);
    // The blanks on both sides must be gone from the stored name, while the one inside \"Anna B\"
    // stays.
    editor->FindActionById(SettingsStep::NameActionId)->SetDescription("  Anna B  ");
    // Colour rows count from 0: the first id plus 3 is the row for PreferenceOptions[3], which is
    // the value expected in the store below.
    Click(SettingsStep::FirstColourActionId + 3);
    ClickButton(SettingsStep::SaveActionId);
    RunUntil([this] { return Step<AccountsStep>() != nullptr; });
    const auto saved = Profile(anna.Id);
    EXPECT_EQ(saved.Name, "Anna B");
    EXPECT_EQ(saved.Colour, std::string(Core::PreferenceOptions[3]));
    EXPECT_EQ(saved.Avatar, std::nullopt);

    // A blank name falls back to the last confirmed one; with none, the toast and nothing stored.
    editor = OpenEditor(saved);
    // Three blanks count as no name. The editor was opened with \"Anna B\", so that is the name
    // the save keeps.
    editor->FindActionById(SettingsStep::NameActionId)->SetDescription("   ");
    ClickButton(SettingsStep::SaveActionId);
    RunUntil([this] { return Step<AccountsStep>() != nullptr; });
    EXPECT_EQ(Profile(anna.Id).Name, "Anna B");
}

// Covers both halves of the lookup: an unknown colour gives index 0, and a known one is found
// whatever its letter case. Saving then replaces the unknown colour with the first option although
// no colour row was clicked.
TEST_F(ProfileEditorTest, AnUnknownColourSelectsTheFirstAndSavingStoresIt) {
    EXPECT_EQ(SettingsStep::ColourIndexOf("#123456"), 0);
    std::string upper(Core::PreferenceOptions[5]);
    // std::toupper is defined only for EOF and values that fit an unsigned char, hence the cast
    // before the call.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(SettingsStep::ColourIndexOf(upper), 5);
    auto anna = AddProfile("Anna");
    // Only the local copy gets the unknown colour. Binding it directly brings the value to the
    // editor without storing it first.
    anna.Colour = "#123456";
    OpenStep([anna] {
        auto editor = std::make_shared<SettingsStep>();
        editor->Bind(anna);
        return editor;
    });
    auto editor = Step<SettingsStep>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->FindActionById(SettingsStep::FirstColourActionId)->IsChecked());
    // Called directly instead of through the button, so that the test holds the task and Finish
    // can wait for the write before the store is read.
    auto saving = editor->SaveAsync();
    Finish(saving);
    EXPECT_EQ(Profile(anna.Id).Colour, std::string(Core::PreferenceOptions[0]));
}

TEST_F(ProfileEditorTest, DeletingTheActiveProfileFallsBackToTheDefault) {
    // The order of the passes matters: the PIN set on the default profile in the second pass stays
    // in the store, so the pass without one has to come first. Anna is deleted in each pass and
    // added again in the next.
    for (const bool defaultHasPin : {false, true}) {
        SCOPED_TRACE(defaultHasPin ? "default with a PIN" : "default without a PIN");
        if (defaultHasPin) SetPin(std::string(Core::DefaultProfileId), "1111");
        const auto anna = AddProfile("Anna");
        MakeActive(anna.Id);
        auto editor = OpenEditor(anna);
        ASSERT_TRUE(editor);
        // Switched only after the editor is open, because opening it needs real starts, and before
        // the deletion, whose start is the one to be inspected.
        harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Record);
        // StartedSince returns the starts after this mark, so those made while opening the editor
        // do not count.
        const auto mark = Mark();
        ClickButton(SettingsStep::DeleteActionId);
        auto confirm = Step<ConfirmStep>();
        ASSERT_TRUE(confirm);
        Click(ConfirmStep::ConfirmActionId);
        // Two waits in this order: first the profile must be gone from the store, then one of the
        // two outcomes must show, a recorded start or the list. Checking straight after the first
        // wait could come before the screen has changed.
        RunUntil([&] { return !profiles->GetProfileAsync(anna.Id).Result().has_value(); });
        RunUntil([&] { return !StartedSince(mark).empty() || Step<AccountsStep>() != nullptr; });
        EXPECT_EQ(ActiveId(), std::string(Core::DefaultProfileId));
        const auto started = StartedSince(mark);
        // A default profile with a PIN must not simply become usable, so the app goes to
        // SetupActivity with exactly these flags. Without a PIN nothing is started and the list
        // shows again.
        if (defaultHasPin) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].GetComponent(), std::string(SetupActivity::ClassName));
            EXPECT_EQ(started[0].GetFlags(), ClearTask);
        } else {
            EXPECT_TRUE(started.empty());
            EXPECT_TRUE(Step<AccountsStep>());
        }
        EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::ProfileDeleted(), std::string("Anna")));
        // Back to real starts, which the next pass needs to open its list and editor.
        harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Run);
        harness.GetPlatform().Activities().FinishAll();
    }
}

// The cases share one store and build on each other. The first needs a default profile without a
// PIN, the second gives it one, and the third clears the limit of 15 that the second left on Anna.
TEST_F(ProfileEditorTest, AnAgeLimitWarnsWhenNobodyElseCouldLiftIt) {
    const auto anna = AddProfile("Anna");
    const struct {
        const char* label;
        bool otherUnlocker;
        int choice;  // index into the age limits
        std::optional<std::int32_t> stored;
        bool message;
        bool warning;
    } cases[] = {
        {"no unlocker", false, 2, 12, true, true},
        {"an unlocker", true, 3, 15, true, false},
        {"no limit", true, 0, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.otherUnlocker) SetPin(std::string(Core::DefaultProfileId), "1111");
        // Reads Anna again, so that the editor starts from the limit stored by the case before.
        auto editor = OpenEditor(Profile(anna.Id));
        ASSERT_TRUE(editor);
        const auto dialogsBefore = harness.DialogLog().size();
        Click(SettingsStep::AgeLimitActionId);
        auto choices = Dialog();
        ASSERT_TRUE(choices);
        ASSERT_EQ(choices->Items().size(), 4u);
        EXPECT_EQ(choices->Items()[0], UiTexts::ProfileNoLimitOption());
        // The index selects the entry: 0 is no limit, 2 gives 12 and 3 gives 15.
        choices->ClickItem(c.choice);
        RunUntil([&] { return Profile(anna.Id).AgeLimit == c.stored; });
        // The message comes after the limit is stored, so its dialog needs a wait of its own.
        // Choice list plus message makes two new dialogs; clearing the limit opens only the first.
        RunUntil([&] { return !c.message || harness.DialogLog().size() >= dialogsBefore + 2; });
        EXPECT_EQ(Profile(anna.Id).AgeLimit, c.stored);
        EXPECT_EQ(editor->FindActionById(SettingsStep::AgeLimitActionId)->GetDescription(), SettingsStep::AgeLimitText(c.stored));
        EXPECT_EQ(harness.DialogLog().size(), dialogsBefore + (c.message ? 2u : 1u));
        if (c.message) {
            const auto message = harness.DialogLog().back()->Message().value_or("");
            // Reading c.stored is valid here because both cases with a message have a limit; the
            // case without one never enters this block.
            EXPECT_NE(message.find(TextFormat::Format(UiTexts::ProfileLimitSet(), std::string("Anna"), *c.stored)),
                      std::string::npos);
            // Compares presence with the expected flag, so a warning that shows although the
            // default profile could lift the limit fails as well.
            EXPECT_EQ(message.find(UiTexts::ProfileNoUnlockerWarning()) != std::string::npos, c.warning);
            harness.DialogLog().back()->Dismiss();
        }
        harness.GetPlatform().Activities().FinishAll();
    }
}

// Anna already has a PIN, so opening the editor asks for it once. From then on neither changing
// nor removing it may ask for it again.
TEST_F(ProfileEditorTest, RemovingThePinAsksToConfirmAndChangingItNeverAsksTheOldOne) {
    const auto anna = AddProfile("Anna", "1234");
    auto editor = OpenEditor(anna, "1234");
    ASSERT_TRUE(editor);
    // Change: the choice list, then the new PIN twice.
    const auto dialogsBefore = harness.DialogLog().size();
    Click(SettingsStep::PinActionId);
    auto options = AwaitDialog();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->Title(), UiTexts::ProfilePinTitle());
    // Item 0 of the choice list changes the PIN and item 1, used further down, removes it.
    options->ClickItem(0);
    harness.RunUntilIdle();
    Answer("5678");
    Answer("5678");
    RunUntil([this] { return LastToast() == UiTexts::ProfilePinSet(); });
    // Three dialogs are the choice list and the two entries of the new PIN. A question for the old
    // one would make it four.
    EXPECT_EQ(harness.DialogLog().size(), dialogsBefore + 3);
    EXPECT_EQ(pins->VerifyPinAsync(anna.Id, "5678").Result().Status, Core::PinCheckResult::Accepted);
    // Remove: the choice list, then a confirmation.
    Click(SettingsStep::PinActionId);
    AwaitDialog()->ClickItem(1);
    harness.RunUntilIdle();
    auto confirm = AwaitDialog();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->Message(), TextFormat::Format(UiTexts::ProfileRemovePinQuestion(), std::string("Anna")));
    // Checked before the button is pressed: choosing the removal must not take the PIN away until
    // it is confirmed.
    EXPECT_TRUE(Profile(anna.Id).HasPin);
    confirm->ClickButton(DialogInterface::ButtonPositive);
    RunUntil([&] { return !Profile(anna.Id).HasPin; });
    EXPECT_FALSE(Profile(anna.Id).HasPin);
    EXPECT_EQ(editor->FindActionById(SettingsStep::PinActionId)->GetDescription(), UiTexts::ProfilePinOff());
}

// The new active profile and the start of the browse screen are checked together, since that
// screen should open for Anna and not for the profile that was active before.
TEST_F(ProfileEditorTest, UseThisProfileMakesItActiveAndOpensTheMainBrowseScreen) {
    const auto anna = AddProfile("Anna");
    auto editor = OpenEditor(anna);
    ASSERT_TRUE(editor);
    harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Record);
    const auto mark = Mark();
    ClickButton(SettingsStep::UseActionId);
    RunUntil([&] { return !StartedSince(mark).empty(); });
    EXPECT_EQ(ActiveId(), anna.Id);
    const auto started = StartedSince(mark);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].GetComponent(), std::string(MainBrowseActivity::ClassName));
    EXPECT_EQ(started[0].GetFlags() & ClearTask, ClearTask);
}

// ---- the list and the new profile ----

TEST_F(ProfileEditorTest, TheListRefreshesInPlaceOrRebuilds) {
    // Added before the list opens, which gives three rows: the default profile, Anna and the row
    // for adding.
    const auto anna = AddProfile("Anna");
    OpenStep([] { return std::make_shared<AccountsStep>(); });
    auto list = Step<AccountsStep>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetActions().size(), 3u);
    EXPECT_EQ(list->GetActions()[0]->GetDescription(), UiTexts::ProfileActive());
    EXPECT_EQ(list->GetActions()[1]->GetDescription(), CardTexts::PreferenceOptionLabel(anna.Colour));
    EXPECT_EQ(list->GetActions()[2]->GetId(), AccountsStep::AddActionId);
    // Raw pointers are kept to tell the row objects apart by identity: an update in place leaves
    // the same objects in the list, a rebuild puts new ones there.
    const auto* firstRow = list->GetActions()[0].get();
    const auto* annaRow = list->GetActions()[1].get();

    // Rename and a new active profile: the rows change in place.
    Click(AccountsStep::AddActionId);
    // The new-profile step now covers the list, so the changes below happen while the list is not
    // shown, and Back is what makes it catch up.
    ASSERT_TRUE(Step<ProfileNameStep>());
    profiles->RenameProfileAsync(anna.Id, "Hanna").Wait();
    MakeActive(anna.Id);
    Press(KeyEvent::KeycodeBack);
    ASSERT_EQ(Step<AccountsStep>(), list);
    EXPECT_EQ(list->GetActions()[0].get(), firstRow);
    EXPECT_EQ(list->GetActions()[1].get(), annaRow);
    EXPECT_EQ(annaRow->GetTitle(), "Hanna");
    EXPECT_EQ(annaRow->GetDescription(), UiTexts::ProfileActive());
    // The default profile is no longer active, so its row changes from the active text to its
    // colour label.
    EXPECT_EQ(firstRow->GetDescription(), CardTexts::PreferenceOptionLabel(DefaultProfile().Colour));

    // A profile added: rebuilt with the new ids.
    Click(AccountsStep::AddActionId);
    AddProfile("Bob");
    Press(KeyEvent::KeycodeBack);
    ASSERT_EQ(list->GetActions().size(), 4u);
    EXPECT_NE(list->GetActions()[0].get(), firstRow);
    // Bob is the third profile and so has row id 3; the row for adding moves to fourth place.
    EXPECT_EQ(list->GetActions()[2]->GetId(), 3);
    EXPECT_EQ(list->GetActions()[2]->GetTitle(), "Bob");
}

TEST_F(ProfileEditorTest, ACancelledPinKeepsTheListAndAClickDuringTheUnlockIsIgnored) {
    const auto anna = AddProfile("Anna", "1234");
    OpenStep([] { return std::make_shared<AccountsStep>(); });
    Click(RowOf(anna.Id));
    // Waits for the first prompt, so that the second click falls in the middle of the unlock.
    AwaitDialog();
    Click(RowOf(anna.Id));
    harness.RunUntilIdle();
    // One entry in the log means the second click opened no prompt of its own.
    EXPECT_EQ(harness.DialogLog().size(), 1u);
    CancelDialog();
    harness.RunUntilIdle();
    EXPECT_TRUE(Step<AccountsStep>());
    EXPECT_FALSE(Step<SettingsStep>());
}

TEST_F(ProfileEditorTest, TheNewProfileStepStartsOnTheSecondColourAndCreatesOnce) {
    OpenStep([] { return std::make_shared<AccountsStep>(); });
    Click(AccountsStep::AddActionId);
    auto step = Step<ProfileNameStep>();
    ASSERT_TRUE(step);
    // The index counts from 0, so 1 is the second colour.
    EXPECT_EQ(step->ColourIndex(), 1);
    EXPECT_TRUE(step->FindActionById(ProfileNameStep::FirstColourActionId + 1)->IsChecked());
    EXPECT_EQ(step->FindActionById(ProfileNameStep::PictureActionId)->GetDescription(), UiTexts::ProfileNoPicture());
    EXPECT_EQ(step->FindActionById(ProfileNameStep::NameActionId)->GetDescription().value_or(""), "");

    // A blank name: the toast, nothing created.
    ClickButton(ProfileNameStep::CreateActionId);
    EXPECT_EQ(LastToast(), UiTexts::ProfileNameRequired());
    // One profile is the default alone, so the blank name created nothing.
    EXPECT_EQ(profiles->GetProfilesAsync().Result().size(), 1u);

    // A picture chosen and cleared again shows the no-picture text.
    step->OnPictureChosen(std::string("space_rocket"));
    EXPECT_EQ(step->FindActionById(ProfileNameStep::PictureActionId)->GetDescription(), "Space Rocket");
    step->OnPictureChosen(std::nullopt);
    EXPECT_EQ(step->FindActionById(ProfileNameStep::PictureActionId)->GetDescription(), UiTexts::ProfileNoPicture());

    // Two quick presses create one profile.
    step->FindActionById(ProfileNameStep::NameActionId)->SetDescription(" Carla ");
    Click(ProfileNameStep::FirstColourActionId + 4);
    // Holding the writes keeps the first save unfinished while the second is called. Without it
    // the first could be done by then, and the overlap would not be tested.
    settings->HoldWrites();
    auto first = step->SaveAsync();
    auto second = step->SaveAsync();
    settings->ReleaseWrites();
    Finish(first);
    Finish(second);
    RunUntil([this] { return Step<AccountsStep>() != nullptr; });
    const auto all = profiles->GetProfilesAsync().Result();
    // The default profile and Carla make two; a second creation would make three.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].Name, "Carla");
    EXPECT_EQ(all[1].Colour, std::string(Core::PreferenceOptions[4]));
    EXPECT_EQ(all[1].Avatar, std::nullopt);
    // Creating a profile must not switch to it.
    EXPECT_EQ(ActiveId(), std::string(Core::DefaultProfileId));
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::ProfileCreated(), std::string("Carla")));
}

TEST_F(ProfileEditorTest, AFailedCreationKeepsTheStepAndItsEntries) {
    OpenStep([] { return std::make_shared<AccountsStep>(); });
    Click(AccountsStep::AddActionId);
    auto step = Step<ProfileNameStep>();
    ASSERT_TRUE(step);
    // Set only after the step is open, so that the failure hits the creation and not the opening
    // of the screen.
    settings->FailWith(std::string("the disk is full"));
    step->FindActionById(ProfileNameStep::NameActionId)->SetDescription("Dora");
    auto saving = step->SaveAsync();
    Finish(saving);
    settings->FailWith(std::nullopt);
    // The same step object must still be on top, so the typed name survives and the viewer can try
    // again.
    EXPECT_EQ(Step<ProfileNameStep>(), step);
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::ProfileCreateFailed(), std::string("the disk is full")));
    EXPECT_EQ(step->FindActionById(ProfileNameStep::NameActionId)->GetDescription(), "Dora");
}

// The id decides, not the name: the same stored name is ignored under the default id and shown
// once the id is another.
TEST(ProfileDisplayNameTest, TheDefaultProfileAlwaysShowsTheDefaultName) {
    Core::UserProfile profile;
    profile.Id = std::string(Core::DefaultProfileId);
    profile.Name = "Stored";
    EXPECT_EQ(ProfileNameStep::ProfileDisplayName(profile), UiTexts::SettingsDefaultProfileName());
    profile.Id = "other";
    EXPECT_EQ(ProfileNameStep::ProfileDisplayName(profile), "Stored");
}

}  // namespace
}  // namespace Tavro::App::Tests

/*
 * Exercises guided step screens by sending key presses through a PlatformHarness and checking
 * focus, clicks, edits, sub-actions and the back stack. FirstStep writes its callbacks to one
 * shared log, and the fixture empties that log before it starts StepHostActivity, which adds
 * FirstStep as the root step. A test then presses keys, lets the harness lay out, and compares the
 * drained log and the focused row's title with what it expects. Layout has to follow a change
 * before focus or views are read. The model test at the end uses a step with no harness, activity
 * or view.
 */
#include <gtest/gtest.h>

#include "platform/app/ActivityManager.h"
#include "platform/content/Resources.h"
#include "platform/leanback/GuidedStepSupportFragment.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/leanback/LeanbackTestSupport.h"
#include "platform/widget/EditText.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// The log is a function-local static, so entries survive from one test to the next in the same
// process. A test that reads it relies on the fixture having cleared it first. The steps reach it
// through this function because the host or the registry may create them, with no fixture at hand
// to pass in.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// The options run after the id and title are set, so they can add to or override either one. An
// empty function counts as false and is skipped, which leaves a plain row.
std::shared_ptr<GuidedAction> Make(std::int64_t id, const std::string& title, const std::function<void(GuidedAction::Builder&)>& options = {}) {
    GuidedAction::Builder builder(nullptr);
    builder.Id(id).Title(title);
    if (options) options(builder);
    return builder.Build();
}

// The title travels in the argument bundle and not through a constructor, so the step can still be
// built with no parameters. A step made without Create has no value to show, and its title falls
// back to the default passed to GetString.
class SecondStep : public GuidedStepSupportFragment {
public:
    static std::shared_ptr<SecondStep> Create(const std::string& value) {
        auto step = std::make_shared<SecondStep>();
        Bundle arguments;
        arguments.PutString("value", value);
        step->SetArguments(std::move(arguments));
        return step;
    }
    GuidanceStylist::Guidance OnCreateGuidance(const Bundle*) override {
        const Bundle* arguments = GetArguments();
        return {arguments ? arguments->GetString("value", "") : "", "", "Tavro", nullptr};
    }
    void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        actions.push_back(Make(1, "Only"));
    }
};

// Its one row closes the step inside the click.
class ClosingStep : public GuidedStepSupportFragment {
public:
    void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        actions.push_back(Make(1, "Close"));
    }
    // The pop takes this step off the stack while its own click handler is still on the call
    // stack. Code that runs after the handler must therefore cope with a step that is already
    // leaving.
    void OnGuidedActionClicked(std::shared_ptr<GuidedAction>) override {
        if (auto activity = GetActivity()) activity->GetSupportFragmentManager().PopBackStack();
    }
};

// Holds one row for each kind of behaviour under test. Row ids 1 to 9 sit at positions 0 to 8, so
// id 3 is at position 2; inserting a row in the middle shifts the positions and the expected focus
// moves. The lifecycle hooks log before they call the base class, so the log shows the order in
// which they are entered.
class FirstStep : public GuidedStepSupportFragment {
public:
    void OnCreate(const Bundle* saved) override {
        Log().push_back("create");
        GuidedStepSupportFragment::OnCreate(saved);
    }
    GuidanceStylist::Guidance OnCreateGuidance(const Bundle*) override {
        Log().push_back("guidance");
        return {"Settings", "Choose what to change", "Tavro", nullptr};
    }
    std::shared_ptr<GuidedActionsStylist> OnCreateActionsStylist() override {
        Log().push_back("actions stylist");
        return GuidedStepSupportFragment::OnCreateActionsStylist();
    }
    void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        Log().push_back("actions");
        // A checkbox row toggles by itself, unlike the next two rows, which share set 5 and so
        // exclude each other. Small starts checked to give the tests a choice to move away from.
        actions.push_back(Make(1, "Subtitles", [](auto& b) { b.CheckSetId(GuidedAction::CheckboxCheckSetId); }));
        actions.push_back(Make(2, "Small", [](auto& b) { b.CheckSetId(5).Checked(true); }));
        actions.push_back(Make(3, "Large", [](auto& b) { b.CheckSetId(5); }));
        actions.push_back(Make(4, "Info", [](auto& b) { b.InfoOnly(true).Description("Read only"); }));
        actions.push_back(Make(5, "Disabled", [](auto& b) { b.Enabled(false); }));
        // Rows 6 and 7 are the ones with an editable description. Their order matters, because
        // finishing the edit of Name is expected to open Password next.
        actions.push_back(Make(6, "Name", [](auto& b) { b.Description("Alice").DescriptionEditable(true).DescriptionEditInputType(0x80001); }));
        actions.push_back(Make(7, "Password", [](auto& b) { b.Description("secret").DescriptionEditable(true).DescriptionEditInputType(0x81); }));
        actions.push_back(Make(8, "Quality", [](auto& b) {
            // High starts checked, and the sub-action test expects the opened list to focus it
            // although Low comes first.
            b.SubActions({Make(81, "Low", [](auto& s) { s.CheckSetId(9); }), Make(82, "High", [](auto& s) { s.CheckSetId(9).Checked(true); })});
        }));
        actions.push_back(Make(9, "Next step", [](auto& b) { b.HasNext(true); }));
    }
    // Buttons live in a list of their own with positions counted from 0, so id 101 is button
    // position 1 whatever the number of rows.
    void OnCreateButtonActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        Log().push_back("buttons");
        actions.push_back(Make(100, "OK"));
        actions.push_back(Make(101, "Cancel"));
    }
    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Bundle* saved) override {
        Log().push_back("view");
        return GuidedStepSupportFragment::OnCreateView(context, container, saved);
    }
    // The on or off suffix is added for rows that belong to a check set, and it is read inside the
    // callback. A first click on row 1 gives "click 1 on", which proves that the toggle came
    // before the call. Row 9 opens the second step, but only if the step has a fragment manager.
    void OnGuidedActionClicked(std::shared_ptr<GuidedAction> action) override {
        std::string entry = "click " + std::to_string(action->GetId());
        if (action->GetCheckSetId() != GuidedAction::NoCheckSet) entry += action->IsChecked() ? " on" : " off";
        Log().push_back(entry);
        if (action->GetId() == 9) {
            if (auto* manager = GetParentFragmentManager()) Add(*manager, SecondStep::Create("From the first step"));
        }
    }
    // Sub-action clicks arrive here and not in OnGuidedActionClicked, so they log as "sub".
    // Returning true goes with the list closing after the choice, as the sub-action test checks.
    bool OnSubGuidedActionClicked(std::shared_ptr<GuidedAction> action) override {
        Log().push_back("sub " + std::to_string(action->GetId()) + (action->IsChecked() ? " on" : " off"));
        return true;
    }
    // The brackets make leading and trailing spaces visible in the expected text. Returning
    // ActionIdNext sends the focus on to the following row that can take it.
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<GuidedAction> action) override {
        Log().push_back("edited " + std::to_string(action->GetId()) + " [" + action->GetDescription().value_or("") + "]");
        return GuidedAction::ActionIdNext;
    }
    void OnGuidedActionEditCanceled(std::shared_ptr<GuidedAction> action) override {
        Log().push_back("canceled " + std::to_string(action->GetId()));
    }
};

class StepHostActivity : public Activity {
public:
    void OnCreate(const Bundle* saved) override {
        Activity::OnCreate(saved);
        // The root is added only on a fresh start. With a saved bundle the step is left to come
        // back with the restored fragments, so the host does not offer a second one.
        if (!saved) GuidedStepSupportFragment::AddAsRoot(*this, std::make_shared<FirstStep>(), Resources::IdContent);
    }
};

class GuidedStepTest : public ::testing::Test {
protected:
    // One activity class is registered under two names so the restart test can tell the new
    // instance from the old in the task stack. The log is cleared before the start, so the
    // creation entries that remain belong to this test, and the closing Layout settles the first
    // focus.
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<StepHostActivity>("StepHostActivity");
        ActivityRegistry::Instance().RegisterActivity<StepHostActivity>("LauncherStandIn");
        ActivityRegistry::Instance().RegisterFragment<FirstStep>("FirstStep");
        ActivityRegistry::Instance().RegisterFragment<SecondStep>("SecondStep");
        Log().clear();
        harness.StartActivity(Intent(nullptr, "StepHostActivity"));
        harness.Layout();
    }
    // Looks the step up afresh on each call, so the result follows the screen: after a push it is
    // the new step, after Back the earlier one. It is null if no activity is on top.
    std::shared_ptr<GuidedStepSupportFragment> Step() {
        auto activity = harness.TopActivity();
        return activity ? GuidedStepSupportFragment::GetCurrentGuidedStepSupportFragment(activity->GetSupportFragmentManager()) : nullptr;
    }
    // The focused row's title ("edit <title>" while its field is being edited).
    std::string Focused() const {
        View* focused = harness.FocusedView();
        if (!focused) return "none";
        const bool editing = focused->IsTextEditor();
        // The focused view may be a text field inside the row while the title sits on a parent, so
        // the search climbs until it meets a content description. Editing row 6 gives "edit Name",
        // and plain focus on it gives "Name". A focused view with no description up to the root
        // gives "?".
        for (View* v = focused; v; v = v->GetParent()) {
            if (v->GetContentDescription()) return (editing ? "edit " : "") + *v->GetContentDescription();
        }
        return "?";
    }
    void Press(int key) {
        harness.PressKey(key);
        harness.Layout();
    }
    // Copies the entries and then empties the log, so the next call returns just what happened
    // since this one. Tests also call it and drop the result to discard the entries of their
    // setup.
    std::vector<std::string> TakeLog() {
        auto log = Log();
        Log().clear();
        return log;
    }
    // GoogleTest builds a new fixture object for each test, so each test has its own harness and
    // activity stack.
    PlatformHarness harness;
};

// The entries compared here were written during SetUp, so nothing may drain the log first. Both
// action lists are filled before the view is made. The guidance has a null icon, which is why the
// icon view is expected to be gone.
TEST_F(GuidedStepTest, CallbacksComeInOrderAndTheFirstRowHasTheFocus) {
    const std::vector<std::string> expected{"create", "guidance", "actions stylist", "actions", "buttons", "view"};
    EXPECT_EQ(TakeLog(), expected);
    auto step = Step();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetId(), Resources::IdContent);
    // The step sits in the activity's content frame.
    ASSERT_TRUE(step->GetView());
    EXPECT_EQ(step->GetView()->GetParent(), harness.TopActivity()->GetDecorView().get());
    EXPECT_EQ(step->GetGuidanceStylist()->GetTitleView()->GetText(), "Settings");
    EXPECT_EQ(step->GetGuidanceStylist()->GetDescriptionView()->GetText(), "Choose what to change");
    EXPECT_EQ(step->GetGuidanceStylist()->GetBreadcrumbView()->GetText(), "Tavro");
    EXPECT_EQ(step->GetGuidanceStylist()->GetIconView()->GetVisibility(), View::Gone);
    EXPECT_EQ(step->GetActions().size(), 9u);
    EXPECT_EQ(step->GetButtonActions().size(), 2u);
    EXPECT_EQ(Focused(), "Subtitles");
}

TEST_F(GuidedStepTest, ChecksToggleBeforeTheClickAndSkippedRowsTakeNoFocus) {
    TakeLog();
    Press(KeyEvent::KeycodeDpadCenter);
    Press(KeyEvent::KeycodeDpadCenter);
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(Focused(), "Large");
    // Choosing Large clears Small, because both are in set 5. Going up and pressing center hands
    // the set back to Small, so the log ends with "click 3 on" and "click 2 on", and Large is
    // found unchecked.
    Press(KeyEvent::KeycodeEnter);
    Press(KeyEvent::KeycodeDpadUp);
    Press(KeyEvent::KeycodeDpadCenter);  // a checked radio row stays checked
    const std::vector<std::string> expected{"click 1 on", "click 1 off", "click 3 on", "click 2 on"};
    EXPECT_EQ(TakeLog(), expected);
    auto step = Step();
    EXPECT_TRUE(step->FindActionById(2)->IsChecked());
    EXPECT_FALSE(step->FindActionById(3)->IsChecked());
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(Focused(), "Name");  // info-only and disabled rows are skipped
    // An info-only row, a disabled row and an unknown id each refuse the click by returning false.
    // The empty log shows that the callback was not reached either.
    EXPECT_FALSE(step->PerformActionClick(step->FindActionById(4)));
    EXPECT_FALSE(step->ClickActionById(5));
    EXPECT_FALSE(step->ClickActionById(12345));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(GuidedStepTest, EditingInPlaceStoresTheTextAndMovesOn) {
    auto step = Step();
    step->SetSelectedActionPosition(step->FindActionPositionById(6));
    harness.Layout();
    ASSERT_EQ(Focused(), "Name");
    TakeLog();
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_EQ(Focused(), "edit Name");
    EXPECT_TRUE(step->IsEditing());
    // The field opens with "Alice" and its caret after the text, so five deletes empty it. A
    // longer starting description would need more of them.
    for (int i = 0; i < 5; ++i) Press(KeyEvent::KeycodeDel);
    harness.TypeText("  Bob ");
    Press(KeyEvent::KeycodeEnter);
    EXPECT_EQ(step->FindActionById(6)->GetDescription().value_or(""), "  Bob ");
    // The next editable row opens for editing; its password text is masked.
    EXPECT_EQ(Focused(), "edit Password");
    auto* field = dynamic_cast<EditText*>(harness.FocusedView());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsPasswordType());
    // The typed letter must be lost: Back drops the edit, so the description still reads "secret"
    // and the log has a cancel entry in place of an edited one.
    harness.TypeText("x");
    Press(KeyEvent::KeycodeBack);  // cancels the edit, not the screen
    EXPECT_EQ(Focused(), "Password");
    EXPECT_FALSE(harness.TopActivity()->IsFinishing());
    EXPECT_EQ(step->FindActionById(7)->GetDescription().value_or(""), "secret");
    const std::vector<std::string> expected{"edited 6 [  Bob ]", "canceled 7"};
    EXPECT_EQ(TakeLog(), expected);
    // Masking affects just the display form: the six letters of "secret" become six bullets, while
    // GetDescription still returns the real text.
    EXPECT_EQ(step->FindActionById(7)->DisplayDescription(), "\u2022\u2022\u2022\u2022\u2022\u2022");
    EXPECT_EQ(step->FindActionById(6)->DisplayDescription(), "  Bob ");
}

TEST_F(GuidedStepTest, FindAndRefreshById) {
    auto step = Step();
    auto action = step->FindActionById(3);
    ASSERT_TRUE(action);
    const int position = step->FindActionPositionById(3);
    EXPECT_EQ(position, 2);
    action->SetTitle("Huge");
    action->SetDescription(std::string("Biggest text"));
    // The setters change the action, and this call brings the row's views up to date with it. The
    // description also has to become visible, since row 3 was built without one.
    step->NotifyActionChanged(position);
    auto* holder = step->GetActionViewHolder(position);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetTitleView()->GetText(), "Huge");
    EXPECT_EQ(holder->GetDescriptionView()->GetText(), "Biggest text");
    EXPECT_EQ(holder->GetDescriptionView()->GetVisibility(), View::Visible);
    EXPECT_EQ(step->FindActionById(999), nullptr);
    EXPECT_EQ(step->FindActionPositionById(999), -1);
    step->NotifyActionChanged(-1);  // ignored
    step->NotifyActionChanged(99);
    EXPECT_EQ(step->FindButtonActionPositionById(101), 1);
    // Disabling follows the same path as a text change: the model is altered first, then the
    // notification at button position 1 makes the item view unfocusable.
    step->FindButtonActionById(101)->SetEnabled(false);
    step->NotifyButtonActionChanged(1);
    EXPECT_FALSE(step->GetButtonActionViewHolder(1)->GetItemView()->IsFocusable());
}

// Opening row 8 counts as an ordinary click, so "click 8" comes first, and the choice then logs
// "sub 81 on". Low and High share set 9, so checking Low clears High. Focus goes back to the
// parent row after a choice and after Back alike.
TEST_F(GuidedStepTest, SubActionsOpenAndCloseAndTakeTheirChecks) {
    auto step = Step();
    step->SetSelectedActionPosition(step->FindActionPositionById(8));
    harness.Layout();
    TakeLog();
    Press(KeyEvent::KeycodeDpadCenter);
    EXPECT_TRUE(step->IsSubActionsExpanded());
    EXPECT_EQ(Focused(), "High");
    Press(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(Focused(), "High");  // the other rows take no focus while open
    Press(KeyEvent::KeycodeDpadUp);
    EXPECT_EQ(Focused(), "Low");
    Press(KeyEvent::KeycodeDpadCenter);
    EXPECT_FALSE(step->IsSubActionsExpanded());
    EXPECT_EQ(Focused(), "Quality");
    const auto& subs = step->FindActionById(8)->GetSubActions();
    EXPECT_TRUE(subs[0]->IsChecked());
    EXPECT_FALSE(subs[1]->IsChecked());
    const std::vector<std::string> expected{"click 8", "sub 81 on"};
    EXPECT_EQ(TakeLog(), expected);
    // Back closes open sub-actions before it leaves the screen.
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(step->IsSubActionsExpanded());
    Press(KeyEvent::KeycodeBack);
    EXPECT_FALSE(step->IsSubActionsExpanded());
    EXPECT_EQ(Focused(), "Quality");
    EXPECT_FALSE(harness.TopActivity()->IsFinishing());
}

// Right moves to the first button, and Left returns to the row that had the focus before. Buttons
// here have no check set, so the entry is a bare "click 101".
TEST_F(GuidedStepTest, ButtonsFormTheirOwnColumn) {
    TakeLog();
    Press(KeyEvent::KeycodeDpadRight);
    EXPECT_EQ(Focused(), "OK");
    Press(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(Focused(), "Cancel");
    Press(KeyEvent::KeycodeDpadCenter);
    Press(KeyEvent::KeycodeDpadLeft);
    EXPECT_EQ(Focused(), "Subtitles");
    const std::vector<std::string> expected{"click 101"};
    EXPECT_EQ(TakeLog(), expected);
}

// SetActions drops the old rows altogether, so id 1 is no longer found. Position 2 then refers to
// the new list, and the focus is read after a layout has built its rows.
TEST_F(GuidedStepTest, ReplacingTheListAndSelecting) {
    auto step = Step();
    step->SetActions({Make(50, "Alpha"), Make(51, "Beta"), Make(52, "Gamma")});
    harness.Layout();
    EXPECT_EQ(step->GetActions().size(), 3u);
    EXPECT_EQ(step->FindActionById(1), nullptr);
    step->SetSelectedActionPosition(2);
    harness.Layout();
    EXPECT_EQ(step->GetSelectedActionPosition(), 2);
    EXPECT_EQ(Focused(), "Gamma");
}

TEST_F(GuidedStepTest, StepsStackAndBackReturns) {
    auto first = Step();
    // Subtitles starts unchecked, so this mark tells kept actions from rebuilt ones when the test
    // returns to the step.
    first->FindActionById(1)->SetChecked(true);
    first->SetSelectedActionPosition(first->FindActionPositionById(9));
    harness.Layout();
    Press(KeyEvent::KeycodeDpadCenter);
    harness.Layout();
    auto activity = harness.TopActivity();
    auto second = Step();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetGuidance().Title, "From the first step");
    // The root step adds no back stack entry, so one pushed step makes the count 1. After one Back
    // the count is 0, and the next Back finishes the activity.
    EXPECT_EQ(activity->GetSupportFragmentManager().GetBackStackEntryCount(), 1);
    EXPECT_EQ(Focused(), "Only");
    EXPECT_FALSE(first->IsAdded());
    EXPECT_EQ(first->GetView(), nullptr);

    // Drops the "click 9" entry, so the comparison below covers just the return to the first step.
    TakeLog();
    Press(KeyEvent::KeycodeBack);
    harness.Layout();
    EXPECT_EQ(Step(), first);
    // Only the view is made again: the step's OnCreate and lists ran once.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"view"});
    EXPECT_EQ(activity->GetSupportFragmentManager().GetBackStackEntryCount(), 0);
    EXPECT_TRUE(first->FindActionById(1)->IsChecked());  // the step kept its actions
    EXPECT_EQ(first->GetActions().size(), 9u);
    EXPECT_FALSE(activity->IsFinishing());
    Press(KeyEvent::KeycodeBack);
    EXPECT_TRUE(activity->IsFinishing());
}

TEST_F(GuidedStepTest, AClickThatClosesItsOwnStepReturnsSafely) {
    auto first = Step();
    auto activity = harness.TopActivity();
    // The test keeps no pointer to the closing step, so nothing here prolongs its life through its
    // own click. RunUntilIdle then lets queued work finish before the stack is checked.
    GuidedStepSupportFragment::Add(activity->GetSupportFragmentManager(), std::make_shared<ClosingStep>());
    harness.Layout();
    ASSERT_NE(Step(), first);
    Press(KeyEvent::KeycodeDpadCenter);
    harness.RunUntilIdle();
    harness.Layout();
    EXPECT_EQ(Step(), first);
    EXPECT_EQ(activity->GetSupportFragmentManager().GetBackStackEntryCount(), 0);
}

TEST_F(GuidedStepTest, RecreationAddsNoSecondRoot) {
    auto activity = harness.TopActivity();
    // The old activity stays in a local pointer, which lets the test show that a different object
    // took its place. The new one must hold exactly one FirstStep, focused on its first row again.
    harness.GetPlatform().Activities().Recreate(*activity);
    harness.Layout();
    auto fresh = harness.TopActivity();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, activity);
    auto fragments = fresh->GetSupportFragmentManager().GetFragments();
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<FirstStep>(fragments[0]));
    EXPECT_EQ(Focused(), "Subtitles");
    // A second AddAsRoot on a host that shows a step does nothing.
    EXPECT_EQ(GuidedStepSupportFragment::AddAsRoot(*fresh, std::make_shared<SecondStep>(), Resources::IdContent), -1);
    harness.Layout();
    EXPECT_EQ(fresh->GetSupportFragmentManager().GetFragments().size(), 1u);
}

TEST_F(GuidedStepTest, RestartClearsTheStepsAndTheHost) {
    auto first = Step();
    // A step is pushed first so that the back stack holds an entry when the restart comes. Without
    // it, the final count of 0 would prove nothing.
    GuidedStepSupportFragment::Add(*first->GetParentFragmentManager(), SecondStep::Create("two"));
    harness.Layout();
    auto activity = harness.TopActivity();
    Intent restart(nullptr, "LauncherStandIn");
    restart.SetFlags(Intent::FlagActivityNewTask | Intent::FlagActivityClearTask);
    activity->StartActivity(restart);
    activity->Finish();
    harness.Layout();
    // The new instance is the only one left in the task. The local pointer keeps the old activity
    // alive so its destroyed state and emptied back stack can still be read.
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{"LauncherStandIn"});
    EXPECT_TRUE(activity->IsDestroyed());
    EXPECT_EQ(activity->GetSupportFragmentManager().GetBackStackEntryCount(), 0);
}

// Calling OnCreate directly is enough to fill the action lists. Clicks by id then apply the check
// rules on the actions alone: clicking 3 clears 2, and clicking 1 turns it on. With no view there
// is no row holder, so the lookup gives null.
TEST(GuidedStepModelTest, ActionsWorkWithoutViews) {
    auto step = std::make_shared<FirstStep>();
    step->OnCreate(nullptr);
    EXPECT_EQ(step->GetActions().size(), 9u);
    EXPECT_TRUE(step->ClickActionById(3));
    EXPECT_TRUE(step->FindActionById(3)->IsChecked());
    EXPECT_FALSE(step->FindActionById(2)->IsChecked());
    EXPECT_TRUE(step->ClickActionById(1));
    EXPECT_TRUE(step->FindActionById(1)->IsChecked());
    EXPECT_EQ(step->GetActionViewHolder(0), nullptr);
    // Built actions are independent of their builder.
    GuidedAction::Builder builder(nullptr);
    auto a = builder.Id(1).Title("a").Build();
    // Only the id is set again, so the title "a" carries over from the first build. The action
    // already built keeps id 1, which shows that a build does not share its values with later
    // changes to the builder.
    auto b = builder.Id(2).Build();
    EXPECT_EQ(a->GetId(), 1);
    EXPECT_EQ(b->GetId(), 2);
    EXPECT_EQ(b->GetTitle(), "a");
    EXPECT_FALSE(a->GetDescription().has_value());
}

}  // namespace
}  // namespace Tavro::Platform::Tests

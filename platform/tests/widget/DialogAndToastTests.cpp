/*
 * Drives alert dialogs, toasts and text fields with simulated keys and a manual clock, and checks
 * the order in which their callbacks arrive. Dialogs are built and shown over a plain activity,
 * and the loop is run until idle before keys are sent. Callbacks append to a string list in the
 * fixture, which the tests compare as a whole, so a missing, extra or misplaced call shows up.
 */
#include <gtest/gtest.h>

#include <Qt>

#include "platform/testing/PlatformHarness.h"
#include "platform/widget/Button.h"
#include "platform/widget/EditText.h"
#include "platform/widget/ListView.h"

namespace Tavro::Platform::Tests {
namespace {

using namespace std::chrono_literals;
using Testing::PlatformHarness;

// The single button fills the screen and counts its clicks, which reveals keys that slip past a
// dialog on top of it.
class PlainActivity : public Activity {
public:
    void OnCreate(const Bundle*) override {
        auto button = std::make_shared<Button>(this);
        button->SetText("Under");
        button->SetOnClickListener([this](View&) { ++underClicks; });
        SetContentView(button);
    }
    int underClicks = 0;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<PlainActivity>("PlainActivity");
        activity = harness.StartActivity<PlainActivity>(Intent(nullptr, "PlainActivity"));
    }
    PlatformHarness harness;
    std::shared_ptr<PlainActivity> activity;
    std::vector<std::string> order;
};

// The click runs the button's action and closes the dialog in the same call, while the dismiss
// listener is posted and waits for the next loop turn. Code in a button action can therefore count
// on running before the dismiss listener.
TEST_F(DialogTest, ButtonActionRunsBeforeThePostedDismissListener) {
    auto dialog = AlertDialog::Builder(*activity, 0x01030226)
                      .SetTitle("Title")
                      .SetMessage("Message")
                      .SetPositiveButton("OK", [&](DialogInterface&, int which) {
                          order.push_back("positive " + std::to_string(which));
                      })
                      .SetNegativeButton("Cancel")
                      .SetOnDismissListener([&](DialogInterface&) { order.push_back("dismissed"); })
                      .Show();
    harness.RunUntilIdle();
    ASSERT_EQ(harness.ShownDialog(), dialog);
    EXPECT_EQ(dialog->Title(), "Title");
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNegative), "Cancel");
    // A button that was never set has neither text nor view: the text is an empty optional and the
    // view a null pointer.
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNeutral), std::nullopt);
    ASSERT_TRUE(dialog->GetButton(DialogInterface::ButtonPositive));
    EXPECT_EQ(dialog->GetButton(DialogInterface::ButtonNeutral), nullptr);

    // Press the positive button with the remote.
    ASSERT_TRUE(dialog->GetButton(DialogInterface::ButtonPositive)->RequestFocus());
    // Key down alone must not click, so the dialog is still showing afterwards. The matching key
    // up goes straight to the button rather than through the harness, which keeps the loop from
    // turning and lets the test see the moment between the action and the posted listener.
    harness.KeyDown(KeyEvent::KeycodeDpadCenter);
    EXPECT_TRUE(dialog->IsShowing());
    dialog->GetButton(DialogInterface::ButtonPositive)->DispatchKeyEvent(KeyEvent(KeyEvent::ActionUp, KeyEvent::KeycodeDpadCenter));
    EXPECT_EQ(order, std::vector<std::string>{"positive -1"});  // dismiss listener not yet: it is posted
    EXPECT_FALSE(dialog->IsShowing());
    harness.RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"positive -1", "dismissed"}));
    EXPECT_EQ(harness.ShownDialog(), nullptr);
    EXPECT_EQ(activity->underClicks, 0);  // keys never reached the screen under the dialog
}

// The list starts at position 0, so one step down selects 1, and the callback gets that zero-based
// index. Unlike a single-choice list, choosing a plain item also closes the dialog. No separate
// run of the loop is needed here, as the posted dismiss listener has run by the time PressKey
// returns.
TEST_F(DialogTest, PlainItemsChooseThenDismiss) {
    auto dialog = AlertDialog::Builder(*activity)
                      .SetItems({"one", "two", "three"}, [&](DialogInterface&, int i) { order.push_back("item " + std::to_string(i)); })
                      .SetOnDismissListener([&](DialogInterface&) { order.push_back("dismissed"); })
                      .Show();
    harness.RunUntilIdle();
    harness.PressKey(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(dialog->GetListView()->GetSelectedItemPosition(), 1);
    harness.PressKey(KeyEvent::KeycodeEnter);
    EXPECT_EQ(order, (std::vector<std::string>{"item 1", "dismissed"}));
}

TEST_F(DialogTest, SingleChoiceChecksAndCallsBackWithoutDismissing) {
    struct Case {
        int checked;
        int expectedChecked;
    };
    // With three items the valid indexes are 0 to 2. A start value of 2 is kept, -1 means nothing
    // is checked, and 7 is out of range and also becomes -1.
    for (const Case c : {Case{-1, -1}, Case{2, 2}, Case{7, -1}}) {
        auto dialog = AlertDialog::Builder(*activity)
                          .SetTitle("Pick")
                          .SetSingleChoiceItems({"a", "b", "c"}, c.checked, [&](DialogInterface&, int i) { order.push_back("chose " + std::to_string(i)); })
                          .Show();
        harness.RunUntilIdle();
        EXPECT_TRUE(dialog->IsSingleChoice());
        EXPECT_EQ(dialog->CheckedItem(), c.expectedChecked);
        EXPECT_TRUE(dialog->ClickItem(0));
        EXPECT_EQ(dialog->CheckedItem(), 0);
        EXPECT_TRUE(dialog->IsShowing());
        EXPECT_EQ(dialog->GetListView()->GetCheckedItemPosition(), 0);
        // Choosing leaves the dialog open, so each round closes its own and drains the loop before
        // the next one is shown.
        dialog->Dismiss();
        harness.RunUntilIdle();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"chose 0", "chose 0", "chose 0"}));
}

TEST_F(DialogTest, BackCancelsUnlessTheDialogIsNotCancelable) {
    auto cancelable = AlertDialog::Builder(*activity)
                          .SetMessage("m")
                          .SetOnCancelListener([&](DialogInterface&) { order.push_back("cancel"); })
                          .SetOnDismissListener([&](DialogInterface&) { order.push_back("dismiss"); })
                          .Show();
    harness.RunUntilIdle();
    harness.PressKey(KeyEvent::KeycodeBack);
    EXPECT_FALSE(cancelable->IsShowing());
    EXPECT_EQ(order, (std::vector<std::string>{"cancel", "dismiss"}));
    // Back is used up by the dialog: the activity beneath it stays on the task stack.
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{"PlainActivity"});

    // When the dialog is not cancelable, Back leaves it showing.
    auto fixed = AlertDialog::Builder(*activity).SetMessage("m").SetCancelable(false).Show();
    harness.RunUntilIdle();
    harness.PressKey(KeyEvent::KeycodeBack);
    EXPECT_TRUE(fixed->IsShowing());
}

TEST_F(DialogTest, KeyListenerSeesKeysFirstAndMessageChangesWhileShown) {
    std::vector<int> seen;
    auto dialog = AlertDialog::Builder(*activity)
                      .SetMessage("first")
                      .SetPositiveButton("OK", [&](DialogInterface&, int) { order.push_back("ok"); })
                      .SetOnKeyListener([&](DialogInterface&, int code, const KeyEvent* e) {
                          seen.push_back(code);
                          // The event comes as a pointer and is tested for null before use.
                          // Returning true just for the key up lets the down pass and stops the
                          // click, so the listener hears two events and the button none.
                          return e && e->GetAction() == KeyEvent::ActionUp && code == KeyEvent::KeycodeDpadCenter;
                      })
                      .Show();
    harness.RunUntilIdle();
    harness.PressKey(KeyEvent::KeycodeDpadCenter);  // the up is swallowed by the listener
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(seen.size(), 2u);
    dialog->SetMessage("second");
    EXPECT_EQ(dialog->Message(), "second");
    // ClickButton does not go through key handling, so the listener that swallowed the remote's
    // key cannot block it.
    EXPECT_TRUE(dialog->ClickButton(DialogInterface::ButtonPositive));
    EXPECT_EQ(order, std::vector<std::string>{"ok"});
}

// The field receives focus when the dialog appears, so typing needs no extra step. Its input type
// drops the letter from "12a3" and leaves "123", reported as one change. The digit 4 fills the
// limit of four characters, and the 5 is refused without a change being reported.
TEST_F(DialogTest, CustomViewTakesTypedTextAndDialogsOverFinishedScreensStayHidden) {
    auto field = std::make_shared<EditText>(activity.get());
    field->SetInputType(0x12);
    field->SetMaxLength(4);
    std::vector<std::string> changes;
    field->AddTextChangedListener([&](const std::string& t) { changes.push_back(t); });
    auto dialog = AlertDialog::Builder(*activity).SetTitle("PIN").SetView(field).Show();
    harness.RunUntilIdle();
    EXPECT_TRUE(field->IsFocused());
    harness.TypeText("12a3");
    harness.PressKey(KeyEvent::Keycode0 + 4);
    harness.PressKey(KeyEvent::Keycode0 + 5);  // over the length filter
    EXPECT_EQ(field->GetText(), "1234");
    EXPECT_EQ(changes, (std::vector<std::string>{"123", "1234"}));
    EXPECT_TRUE(field->IsPasswordType());
    dialog->Dismiss();

    activity->Finish();
    harness.RunUntilIdle();
    // Show on a finished activity still returns a dialog object, but one that is not showing, so
    // callers have to ask IsShowing rather than test the pointer.
    auto late = AlertDialog::Builder(*activity).SetMessage("late").Show();
    EXPECT_FALSE(late->IsShowing());
    EXPECT_EQ(harness.ShownDialog(), nullptr);
}

// A short toast lasts 2000 ms and a long one 3500 ms. The second waits for the first and its time
// starts when it appears, so it goes 5500 ms after the start. Each boundary is checked from both
// sides, one millisecond before and exactly on it.
TEST_F(DialogTest, ToastsLastTwoOrThreeAndAHalfSecondsAndQueue) {
    auto shortToast = Toast::MakeText(activity.get(), "short", Toast::LengthShort);
    auto longToast = Toast::MakeText(activity.get(), "long", Toast::LengthLong);
    shortToast->Show();
    longToast->Show();
    harness.RunUntilIdle();
    EXPECT_EQ(harness.CurrentToast(), shortToast);
    harness.Advance(1999ms);
    EXPECT_EQ(harness.CurrentToast(), shortToast);
    harness.Advance(1ms);
    EXPECT_EQ(harness.CurrentToast(), longToast);
    harness.Advance(3499ms);
    EXPECT_EQ(harness.CurrentToast(), longToast);
    harness.Advance(1ms);
    EXPECT_EQ(harness.CurrentToast(), nullptr);
    const std::vector<ToastRecord> expected{{"short", Toast::LengthShort, 1}, {"long", Toast::LengthLong, 2}};
    EXPECT_EQ(harness.Toasts(), expected);
}

TEST_F(DialogTest, CancelledToastsGoAtOnceOrNeverShow) {
    auto first = Toast::MakeText(activity.get(), "first", Toast::LengthLong);
    auto second = Toast::MakeText(nullptr, "second", Toast::LengthShort);
    auto third = Toast::MakeText(nullptr, "third", Toast::LengthShort);
    first->Show();
    second->Show();
    third->Show();
    // The waiting toast is cancelled before the one ahead of it; the other way round, it could get
    // its turn first.
    second->Cancel();
    first->Cancel();
    harness.RunUntilIdle();
    EXPECT_EQ(harness.CurrentToast(), third);
    // Three toasts were shown but two records remain, with the third one last, so a cancelled
    // toast can leave no record at all. The assertion also guards the index below.
    ASSERT_EQ(harness.Toasts().size(), 2u);
    EXPECT_EQ(harness.Toasts()[1].Text, "third");
}

TEST_F(DialogTest, EnterInASingleLineFieldRaisesItsEditorAction) {
    auto field = std::make_shared<EditText>(activity.get());
    field->SetImeOptions(3);
    field->SetHint("Search");
    // Starts at -1 so that a listener that is never called cannot pass for one that received the
    // option value 3.
    int action = -1;
    field->SetOnEditorActionListener([&](TextView&, int id, const KeyEvent*) {
        action = id;
        return true;
    });
    activity->SetContentView(field);
    harness.RunUntilIdle();
    ASSERT_TRUE(field->RequestFocus());
    harness.PressKeyboard(Qt::Key_S, "s");
    harness.PressKeyboard(Qt::Key_Space, " ");
    harness.PressKeyboard(Qt::Key_M, "m");
    harness.PressKeyboard(Qt::Key_Backspace);
    // The space is kept as text and Backspace removes just the "m", which leaves "s" and a space.
    EXPECT_EQ(field->GetText(), "s ");
    harness.PressKey(KeyEvent::KeycodeEnter);
    EXPECT_EQ(action, 3);
}

}  // namespace
}  // namespace Tavro::Platform::Tests

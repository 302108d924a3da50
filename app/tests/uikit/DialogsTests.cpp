/*
 * Drives dialogs, choice rows and the item menu trigger through a simulated screen whose harness
 * moves the clock, sends keys, types text and reports the focus and the shown dialog. Most tests
 * open a dialog through Dialogs, act on it by key, button or list row, and then check what the
 * callback received and whether the dialog was still open when it ran. That last point differs
 * between the dialogs and is part of what callers may rely on. The key guard and the lock-out
 * countdown depend on time, so their tests advance the harness clock in steps around the limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/ChoiceListAdapter.h"
#include "app/uikit/DialogKeyGuard.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/ItemMenuTrigger.h"
#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/content/Resources.h"
#include "platform/leanback/Object.h"
#include "platform/widget/Button.h"
#include "platform/widget/EditText.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/ListView.h"
#include "platform/widget/TextView.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;
using Platform::AlertDialog;
using Platform::DialogInterface;
using Platform::KeyEvent;

class DialogsTest : public UiKitTest {
protected:
    // The input field is the dialog's custom view itself. The cast gives null when there is no
    // such view or it has another type.
    std::shared_ptr<Platform::EditText> FieldOf(const Dialogs::DialogPtr& dialog) {
        return std::dynamic_pointer_cast<Platform::EditText>(dialog->CustomView());
    }
    // Callbacks append here, so one comparison covers which of them ran, in what order and with
    // the dialog open or closed.
    std::vector<std::string> order;
};

// ---- key guard ----

TEST_F(DialogsTest, TheGuardSwallowsOnlyOkReleasesYoungerThan750Milliseconds) {
    struct Case {
        int keyCode;
        int action;
        int ageMillis;
        bool consumed;
    };
    std::vector<Case> cases;
    // Four keys, two actions and two ages make 16 cases. The Menu key is there as the control: it
    // must pass at either age.
    for (int code : {KeyEvent::KeycodeDpadCenter, KeyEvent::KeycodeEnter, KeyEvent::KeycodeNumpadEnter, KeyEvent::KeycodeMenu}) {
        for (int action : {KeyEvent::ActionDown, KeyEvent::ActionUp}) {
            for (int age : {749, 750}) {
                const bool ok = code != KeyEvent::KeycodeMenu;
                // Three conditions must hold together: an OK key, its release, and an age below
                // 750 ms. That makes three of the 16 cases consumed, one for each OK key at 749
                // ms.
                cases.push_back({code, action, age, ok && action == KeyEvent::ActionUp && age == 749});
            }
        }
    }
    auto dialog = std::make_shared<AlertDialog>(*activity);
    for (const auto& c : cases) {
        // The age runs from the construction of the guard, so each case needs a new one made
        // before the clock moves. A shared guard would add the ages up, and from the second case
        // on they would all be past the limit.
        const DialogKeyGuard guard;
        harness.Advance(std::chrono::milliseconds(c.ageMillis));
        const KeyEvent event(c.action, c.keyCode);
        EXPECT_EQ(guard.OnKey(*dialog, c.keyCode, &event), c.consumed)
            << "key " << c.keyCode << " action " << c.action << " age " << c.ageMillis;
    }
    const DialogKeyGuard guard;
    // Without an event there is no action to judge, so the key passes even though this guard is
    // brand new.
    EXPECT_FALSE(guard.OnKey(*dialog, KeyEvent::KeycodeEnter, nullptr));
}

TEST_F(DialogsTest, AnOkPressRightAfterOpeningDoesNotConfirm) {
    int confirmed = 0;
    Dialogs::ShowConfirm(activity.get(), "Delete", "Delete the entry?", "Delete", [&] { ++confirmed; });
    // A second press of OK right after the one that opened the dialog does not confirm it.
    harness.Advance(300ms);
    harness.PressKey(KeyEvent::KeycodeDpadCenter);
    EXPECT_EQ(confirmed, 0);
    ASSERT_TRUE(harness.ShownDialog());
    // 300 + 800 makes 1100 ms since opening, past the 750 ms limit, so the same key now confirms
    // and closes the dialog.
    harness.Advance(800ms);
    harness.PressKey(KeyEvent::KeycodeDpadCenter);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(harness.ShownDialog(), nullptr);
}

// ---- PIN ----

TEST_F(DialogsTest, PinDialogOutcomes) {
    enum class Act { TypeFourAndMore, TwoDigitsAndConfirm, ConfirmEmpty, Alternative, CancelButton, Back };
    struct Case {
        Act act;
        PinInputOutcome outcome;
        std::optional<std::string> pin;
    };
    // A confirmed PIN is reported as typed, even when it is short or empty, so the caller has to
    // check its length. An empty string therefore means confirmed with nothing typed, while
    // nullopt goes with the two outcomes that carry no PIN.
    const std::vector<Case> cases = {
        {Act::TypeFourAndMore, PinInputOutcome::Entered, "1234"},
        {Act::TwoDigitsAndConfirm, PinInputOutcome::Entered, "12"},
        {Act::ConfirmEmpty, PinInputOutcome::Entered, ""},
        {Act::Alternative, PinInputOutcome::Alternative, std::nullopt},
        {Act::CancelButton, PinInputOutcome::Cancelled, std::nullopt},
        {Act::Back, PinInputOutcome::Cancelled, std::nullopt},
    };
    for (const auto& c : cases) {
        int calls = 0;
        PinInputOutcome outcome{};
        std::optional<std::string> pin;
        // A starting value that the field can't hold here, so the later comparison with "" shows
        // that the callback ran and found the field already emptied.
        std::string fieldAtCallback = "unset";
        // Declared ahead of the dialog because the callback reads it. It is filled in only after
        // ShowPinInput returns, so the callback must not run during that call.
        std::shared_ptr<Platform::EditText> field;
        auto dialog = Dialogs::ShowPinInput(
            activity.get(), "PIN", "Enter the PIN",
            [&](PinInputOutcome o, std::optional<std::string> p) {
                ++calls;
                outcome = o;
                pin = std::move(p);
                fieldAtCallback = field->GetText();
            },
            "Forgot the PIN");
        field = FieldOf(dialog);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->GetInputType(), 0x12);
        EXPECT_EQ(field->GetMaxLength(), 4);
        // The field has the focus as soon as the dialog opens, so digits can be typed without
        // moving to it first.
        EXPECT_EQ(harness.FocusedView(), field.get());
        switch (c.act) {
            case Act::TypeFourAndMore:
                // Three digits leave the dialog open. The 4 that follows completes the PIN and
                // confirms it without a button, and the 5 is lost, so the result is "1234".
                harness.TypeText("123");
                EXPECT_TRUE(dialog->IsShowing());
                harness.TypeText("45");
                break;
            case Act::TwoDigitsAndConfirm:
                harness.TypeText("12");
                dialog->ClickButton(DialogInterface::ButtonPositive);
                break;
            case Act::ConfirmEmpty: dialog->ClickButton(DialogInterface::ButtonPositive); break;
            case Act::Alternative: dialog->ClickButton(DialogInterface::ButtonNeutral); break;
            case Act::CancelButton: dialog->ClickButton(DialogInterface::ButtonNegative); break;
            case Act::Back: harness.PressBack(); break;
        }
        // Lets queued work finish before the checks, so that a second, late callback would be
        // counted as well.
        harness.RunUntilIdle();
        EXPECT_FALSE(dialog->IsShowing());
        // Exactly one result per dialog, also for typing beyond the fourth digit and for Back,
        // which closes the dialog without a button.
        EXPECT_EQ(calls, 1) << static_cast<int>(c.act);
        EXPECT_EQ(outcome, c.outcome) << static_cast<int>(c.act);
        EXPECT_EQ(pin, c.pin) << static_cast<int>(c.act);
        // The digits are gone from the field before the callback gets them, whatever the outcome
        // was.
        EXPECT_EQ(fieldAtCallback, "") << static_cast<int>(c.act);
    }
}

TEST_F(DialogsTest, PinDialogButtonsAndTheirTexts) {
    // No title and no text for the alternative are given: the title stays unset and the neutral
    // button is left out, while the other two buttons get their standard texts.
    auto dialog = Dialogs::ShowPinInput(activity.get(), std::nullopt, "m", [](PinInputOutcome, std::optional<std::string>) {});
    EXPECT_EQ(dialog->Title(), std::nullopt);
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNegative), "Cancel");
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonPositive), "Confirm");
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNeutral), std::nullopt);
    EXPECT_EQ(FieldOf(dialog)->GetHint(), "Four-digit PIN");
    EXPECT_TRUE(dialog->IsCancelable());
    EXPECT_EQ(dialog->GetButton(DialogInterface::ButtonPositive)->GetBackground() != nullptr, true);
}

// ---- lock-out countdown ----

class CountdownTest : public DialogsTest {
protected:
    Dialogs::DialogPtr Open(std::optional<std::chrono::milliseconds> remaining, bool withFormat = true) {
        // Stays empty when withFormat is false, which stands for a caller that passes no format.
        Dialogs::LockoutFormat format;
        if (withFormat) {
            format = [this](std::int64_t seconds) {
                // Runs on each tick and writes to the fixture through this, so a countdown must
                // not outlive the test.
                asked.push_back(seconds);
                return "wait " + std::to_string(seconds);
            };
        }
        auto dialog = Dialogs::ShowPinInput(activity.get(), "PIN", "Enter the PIN",
                                            [](PinInputOutcome, std::optional<std::string>) {}, std::nullopt, remaining,
                                            format);
        harness.RunUntilIdle();
        return dialog;
    }
    std::vector<std::int64_t> asked;
};

TEST_F(CountdownTest, CountsWholeSecondsDownThenRestoresTheDialog) {
    // 1200 ms is rounded up and starts at 2. One second later 200 ms remain, shown as 1, and after
    // the next second the countdown is over.
    auto dialog = Open(1200ms);
    auto field = FieldOf(dialog);
    auto confirm = dialog->GetButton(DialogInterface::ButtonPositive);
    EXPECT_EQ(dialog->Message(), "wait 2");
    // Neither the field nor the confirm button can be used while the time runs; both come back
    // together with the original message.
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_FALSE(confirm->IsEnabled());
    harness.Advance(1000ms);
    EXPECT_EQ(dialog->Message(), "wait 1");
    harness.Advance(1000ms);
    EXPECT_EQ(dialog->Message(), "Enter the PIN");
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_TRUE(confirm->IsEnabled());
    // The focus has to be given back explicitly to the field, which could not be used until now.
    EXPECT_EQ(harness.FocusedView(), field.get());
    harness.Advance(5000ms);
    // Five more seconds add nothing: the ticks ended with the countdown, and zero was never asked
    // for.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{2, 1}));
}

TEST_F(CountdownTest, LessThanASecondShowsOneAndZeroIsNeverShown) {
    // 300 ms rounds up to 1, so a short rest doesn't appear as zero.
    auto dialog = Open(300ms);
    EXPECT_EQ(dialog->Message(), "wait 1");
    harness.Advance(1000ms);
    EXPECT_EQ(dialog->Message(), "Enter the PIN");
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});
}

TEST_F(CountdownTest, ClosingTheDialogStopsTheTicks) {
    auto dialog = Open(10s);
    harness.Advance(1000ms);
    dialog->Dismiss();
    harness.Advance(10s);
    // The opening asks for 10 and the first second for 9. After Dismiss, ten more seconds ask for
    // nothing.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{10, 9}));
    // Neither queued work nor a timer may remain, or it would later act on a closed dialog.
    EXPECT_EQ(harness.PendingCount(), 0u);
    EXPECT_EQ(harness.Clock().PendingTimers(), 0u);
}

TEST_F(CountdownTest, NoCountdownWithoutTimeLeftOrWithoutAFormat) {
    // Three ways to have no countdown: zero time left, time left but no format to show it with,
    // and no time given at all. In each of them the dialog can be used at once.
    for (auto [remaining, withFormat] : {std::pair{std::optional(0ms), true}, std::pair{std::optional(5000ms), false},
                                         std::pair{std::optional<std::chrono::milliseconds>(), true}}) {
        auto dialog = Open(remaining, withFormat);
        EXPECT_EQ(dialog->Message(), "Enter the PIN");
        EXPECT_TRUE(FieldOf(dialog)->IsEnabled());
        EXPECT_EQ(harness.FocusedView(), FieldOf(dialog).get());
        // Closed within the loop so that the next case opens on an empty screen and the focus
        // check can't meet the previous dialog.
        dialog->Dismiss();
        harness.RunUntilIdle();
    }
    EXPECT_TRUE(asked.empty());
}

// ---- password ----

TEST_F(DialogsTest, PasswordDialogReportsTheTextOnlyAfterConfirm) {
    struct Case {
        bool masked;
        std::string typed;
        int press;  // button, or 0 for Back
        std::optional<std::string> expected;
    };
    // Confirming an empty field reports an empty string, while Cancel and Back report nullopt. The
    // callback runs in these cases too, so a caller can tell an empty password from a cancelled
    // one.
    const std::vector<Case> cases = {
        {true, "secret", DialogInterface::ButtonPositive, "secret"},
        {false, "", DialogInterface::ButtonPositive, ""},
        {true, "secret", DialogInterface::ButtonNegative, std::nullopt},
        {true, "secret", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        int calls = 0;
        std::optional<std::string> entered;
        // As in the PIN test, a starting value that tells a callback that never ran from a field
        // that was emptied in time.
        std::string fieldAtCallback = "unset";
        std::shared_ptr<Platform::EditText> field;
        auto dialog = Dialogs::ShowPasswordInput(activity.get(), "Password", "Enter it", "Password", "Go", c.masked,
                                                 [&](std::optional<std::string> text) {
                                                     ++calls;
                                                     entered = std::move(text);
                                                     fieldAtCallback = field->GetText();
                                                 });
        field = FieldOf(dialog);
        ASSERT_TRUE(field);
        // Masking changes only the input type; the text is reported the same way in both modes.
        EXPECT_EQ(field->GetInputType(), c.masked ? 0x81 : 0x01);
        EXPECT_EQ(harness.FocusedView(), field.get());
        EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonPositive), "Go");
        if (!c.typed.empty()) harness.TypeText(c.typed);
        if (c.press == 0) {
            harness.PressBack();
        } else {
            dialog->ClickButton(c.press);
        }
        harness.RunUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(entered, c.expected);
        EXPECT_EQ(fieldAtCallback, "");
    }
}

// ---- the other dialogs ----

TEST_F(DialogsTest, ConfirmClosesBeforeItsCallbackAndFocusesAsAsked) {
    for (bool focusConfirm : {true, false}) {
        // Declared before the call because the callback asks it whether it is showing. The capture
        // is by reference, so the callback sees the pointer assigned once ShowConfirm has
        // returned.
        Dialogs::DialogPtr dialog;
        // Starts as true, so the check below also fails if the callback never runs.
        bool showingAtCallback = true;
        dialog = Dialogs::ShowConfirm(
            activity.get(), "Title", "Message", "Yes", [&] { showingAtCallback = dialog->IsShowing(); }, focusConfirm);
        EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNegative), "Cancel");
        // The flag picks the button that holds the focus at opening, and with it what a plain OK
        // press would do: confirm or cancel.
        auto focused = dialog->GetButton(focusConfirm ? DialogInterface::ButtonPositive : DialogInterface::ButtonNegative);
        EXPECT_EQ(harness.FocusedView(), focused.get());
        EXPECT_TRUE(focused->IsFocusable());
        dialog->ClickButton(DialogInterface::ButtonPositive);
        EXPECT_FALSE(showingAtCallback);
    }
    // The last argument replaces the standard text of the negative button.
    auto custom = Dialogs::ShowConfirm(activity.get(), std::nullopt, "m", "Yes", [] {}, true, "Keep");
    EXPECT_EQ(custom->ButtonText(DialogInterface::ButtonNegative), "Keep");
    int confirmed = 0;
    auto cancelled = Dialogs::ShowConfirm(activity.get(), std::nullopt, "m", "Yes", [&] { ++confirmed; });
    // Cancelling closes the dialog without telling the caller, since ShowConfirm has a callback
    // only for the positive button.
    cancelled->ClickButton(DialogInterface::ButtonNegative);
    EXPECT_FALSE(cancelled->IsShowing());
    EXPECT_EQ(confirmed, 0);
}

// The lists differ in when they close. ShowChoiceList is closed by the time its callback runs,
// while ShowSingleChoice and ShowTextList call back first and close afterwards. A callback that
// opens another dialog or looks at the shown one depends on this order.
TEST_F(DialogsTest, ChoiceListClosesFirstSingleChoiceCallsBackFirst) {
    Dialogs::DialogPtr list;
    list = Dialogs::ShowChoiceList(activity.get(), "Menu",
                                   {{Platform::Resources::DrawableIcMenuDelete, "Delete", false},
                                    {Platform::Resources::DrawableIcMenuSearch, "Search", true}},
                                   [&](int index) { order.push_back("list " + std::to_string(index) + (list->IsShowing() ? " open" : " closed")); });
    ASSERT_TRUE(list->ClickItem(1));
    Dialogs::DialogPtr single;
    single = Dialogs::ShowSingleChoice(activity.get(), "Speed", {"0.5", "1", "2"}, 1, [&](int index) {
        order.push_back("single " + std::to_string(index) + (single->IsShowing() ? " open" : " closed"));
    });
    // The checked row is the index passed in, counted from zero, so 1 marks the text "1" here, the
    // second of the three.
    EXPECT_EQ(single->CheckedItem(), 1);
    ASSERT_TRUE(single->ClickItem(2));
    // Open during the callback but closed by the time ClickItem returns: the callback doesn't have
    // to close it.
    EXPECT_FALSE(single->IsShowing());
    Dialogs::DialogPtr texts;
    texts = Dialogs::ShowTextList(activity.get(), std::nullopt, {"a", "b"}, [&](int index) {
        order.push_back("text " + std::to_string(index) + (texts->IsShowing() ? " open" : " closed"));
    });
    ASSERT_TRUE(texts->ClickItem(0));
    EXPECT_FALSE(texts->IsShowing());
    // Each entry was written inside its callback, so "open" and "closed" describe that moment and
    // not the end of the test.
    EXPECT_EQ(order, (std::vector<std::string>{"list 1 closed", "single 2 open", "text 0 open"}));
}

// The message is the first row of the list, so row numbers run one ahead of choice numbers. A
// click on row 2 has to arrive as choice 1.
TEST_F(DialogsTest, MessageWithChoicesSkipsItsHeaderRow) {
    std::vector<int> chosen;
    Dialogs::ShowMessageWithChoiceList(activity.get(), "Account", "Choose one",
                                       {{0, "First", false}, {0, "Second", false}}, [&](int index) { chosen.push_back(index); });
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNegative), "Close");
    auto list = std::dynamic_pointer_cast<Platform::ListView>(dialog->CustomView());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetHeaderViewsCount(), 1);
    EXPECT_FALSE(list->IsDividerEnabled());
    auto header = list->GetRowView(0);
    ASSERT_TRUE(header);
    auto text = header->FindViewById<Platform::TextView>(UiKitResources::MessageHeaderTextId());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), "Choose one");
    list->PerformItemClick(0);  // the header: closes, chooses nothing
    EXPECT_FALSE(dialog->IsShowing());
    // Opened again because the click on the header closed the first one.
    Dialogs::ShowMessageWithChoiceList(activity.get(), "Account", "Choose one",
                                       {{0, "First", false}, {0, "Second", false}}, [&](int index) { chosen.push_back(index); });
    dialog = harness.ShownDialog();
    std::dynamic_pointer_cast<Platform::ListView>(dialog->CustomView())->PerformItemClick(2);
    EXPECT_FALSE(dialog->IsShowing());
    // A single entry for both dialogs: the header click reported nothing, and row 2 minus the one
    // header row gave 1.
    EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_F(DialogsTest, MessageWithAnEmptyChoiceListIsAPlainMessage) {
    // The callback fails the test if it is ever called, since there is nothing to choose.
    Dialogs::ShowMessageWithChoiceList(activity.get(), "Account", "Nothing to choose", {}, [](int) { FAIL(); });
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Title(), "Account");
    EXPECT_EQ(dialog->Message(), "Nothing to choose");
    EXPECT_EQ(dialog->CustomView(), nullptr);
    // The plain message has its Close on the positive button, while the dialog with choices has it
    // on the negative one. Code that looks up the button has to know which form it got.
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonPositive), "Close");
}

TEST_F(DialogsTest, TwoActionsAddTheThirdButtonOnlyWithTextAndCallback) {
    int secondary = 0;
    // A text for the third button but no callback: the button is left out, as a click on it could
    // do nothing.
    Dialogs::ShowTwoActions(activity.get(), "Update", "A new version", "Install", [] {}, "Later", nullptr);
    auto two = harness.ShownDialog();
    EXPECT_EQ(two->ButtonText(DialogInterface::ButtonNeutral), std::nullopt);
    EXPECT_EQ(two->ButtonText(DialogInterface::ButtonNegative), "Close");
    // The focus starts on Close and not on Install, so a hasty OK does not run the main action.
    EXPECT_EQ(harness.FocusedView(), two->GetButton(DialogInterface::ButtonNegative).get());
    two->Dismiss();
    harness.RunUntilIdle();
    bool showingAtCallback = true;
    Dialogs::ShowTwoActions(activity.get(), "Update", "A new version", "Install", [] {}, "Later", [&] {
        ++secondary;
        // The harness is asked here, not the dialog, so this also shows that no other dialog is on
        // the screen when the callback runs.
        showingAtCallback = harness.ShownDialog() != nullptr;
    });
    auto three = harness.ShownDialog();
    EXPECT_EQ(three->ButtonText(DialogInterface::ButtonNeutral), "Later");
    three->ClickButton(DialogInterface::ButtonNeutral);
    EXPECT_EQ(secondary, 1);
    EXPECT_FALSE(showingAtCallback);
}

TEST_F(DialogsTest, MissingArgumentsAreNamed) {
    // Returns the name carried by the exception, or "no error" when nothing is thrown. A missing
    // check then appears as a readable mismatch and the remaining calls are still tried. Another
    // type of exception isn't caught here.
    auto name = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Core::ArgumentNullException& e) {
            return e.ParamName();
        }
        return std::string("no error");
    };
    Platform::Context* none = nullptr;
    auto* screen = activity.get();
    EXPECT_EQ(name([&] { Dialogs::ShowMessage(none, "t", "m"); }), "context");
    EXPECT_EQ(name([&] { Dialogs::ShowConfirm(none, "t", "m", "ok", [] {}); }), "context");
    EXPECT_EQ(name([&] { Dialogs::ShowConfirm(screen, "t", "m", "ok", nullptr); }), "onConfirm");
    EXPECT_EQ(name([&] { Dialogs::ShowTwoActions(screen, "t", "m", "ok", nullptr); }), "primary");
    EXPECT_EQ(name([&] { Dialogs::ShowChoiceList(none, "t", {}, [](int) {}); }), "context");
    EXPECT_EQ(name([&] { Dialogs::ShowChoiceList(screen, "t", {}, nullptr); }), "onChosen");
    // The callback is required even for an empty choice list, although the plain message shown in
    // that case would never call it.
    EXPECT_EQ(name([&] { Dialogs::ShowMessageWithChoiceList(screen, "t", "m", {}, nullptr); }), "onChosen");
    EXPECT_EQ(name([&] { Dialogs::ShowTextList(screen, "t", {"a"}, nullptr); }), "onChosen");
    EXPECT_EQ(name([&] { Dialogs::ShowSingleChoice(none, "t", {"a"}, 0, [](int) {}); }), "context");
    EXPECT_EQ(name([&] { Dialogs::ShowPasswordInput(screen, "t", "m", "h", "ok", true, nullptr); }), "onEntered");
    EXPECT_EQ(name([&] { Dialogs::ShowPinInput(screen, "t", "m", nullptr); }), "onResult");
    EXPECT_EQ(name([&] { ItemMenuTrigger::Attach(nullptr, [] { return nullptr; }, [](auto&, auto&) {}); }), "view");
    // The arguments are checked before anything is shown, so none of the failed calls leaves a
    // dialog behind.
    EXPECT_EQ(harness.ShownDialog(), nullptr);
}

TEST_F(DialogsTest, CzechCultureGivesCzechButtons) {
    // Only the UI culture is changed, and that is enough for the built-in texts: the buttons and
    // the PIN hint. Titles, messages and the confirm text come from the caller and are passed in
    // Czech already.
    Platform::Culture::SetCurrentUi("cs-CZ");
    auto confirm = Dialogs::ShowConfirm(activity.get(), "Smazat", "Smazat záznam?", "Smazat", [] {});
    EXPECT_EQ(confirm->ButtonText(DialogInterface::ButtonNegative), "Zrušit");
    // Each dialog is closed before the next one opens, so two are never stacked.
    confirm->Dismiss();
    auto message = Dialogs::ShowMessage(activity.get(), std::nullopt, "Hotovo");
    EXPECT_EQ(message->ButtonText(DialogInterface::ButtonPositive), "Zavřít");
    message->Dismiss();
    auto pin = Dialogs::ShowPinInput(activity.get(), "PIN", "Zadejte PIN", [](PinInputOutcome, std::optional<std::string>) {});
    EXPECT_EQ(pin->ButtonText(DialogInterface::ButtonPositive), "Potvrdit");
    EXPECT_EQ(pin->ButtonText(DialogInterface::ButtonNegative), "Zrušit");
    EXPECT_EQ(FieldOf(pin)->GetHint(), "Čtyřmístný PIN");
}

// ---- choice rows ----

TEST_F(DialogsTest, AReusedChoiceRowLosesItsTint) {
    // The first choice is highlighted and the second is not, which is the order needed to see a
    // tint left over in a reused row.
    ChoiceListAdapter adapter(activity.get(), {{Platform::Resources::DrawableIcMenuDelete, "Delete", true},
                                               {Platform::Resources::DrawableIcMenuSearch, "Search", false}});
    EXPECT_EQ(adapter.GetCount(), 2);
    EXPECT_EQ(adapter.GetItemId(1), 1);
    // Items are not handed out through GetItem, even for a valid position; callers work with the
    // index.
    EXPECT_FALSE(adapter.GetItem(1).has_value());
    auto parentView = std::make_shared<Platform::FrameLayout>(activity.get());
    auto& parent = *parentView;
    // A null row makes the adapter create one. The views found in it are kept, so that the same
    // objects can be checked after the row is reused.
    auto row = adapter.GetView(0, nullptr, parent);
    auto icon = row->FindViewById<Platform::ImageView>(UiKitResources::ChoiceIconId());
    auto label = row->FindViewById<Platform::TextView>(UiKitResources::ChoiceLabelId());
    ASSERT_TRUE(icon && label);
    EXPECT_EQ(icon->GetColorFilter(), ChoiceListAdapter::HighlightColor());
    EXPECT_EQ(label->GetCurrentTextColor(), ChoiceListAdapter::HighlightColor());
    EXPECT_TRUE(icon->GetDrawable());
    // The highlighted row is handed back for the plain second choice, as a list does when it
    // scrolls. The adapter must return this same row and undo what the first choice set; otherwise
    // "Search" would keep the highlight colour.
    auto reused = adapter.GetView(1, row, parent);
    EXPECT_EQ(reused, row);
    EXPECT_EQ(icon->GetColorFilter(), std::nullopt);
    // Opaque white is set back explicitly, since the text colour stays on a reused view until
    // something replaces it.
    EXPECT_EQ(label->GetCurrentTextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(label->GetText(), "Search");
}

// ---- item menus ----

TEST_F(DialogsTest, ItemMenuOpensOnLongClickOrMenuDownWhenTheCardHasAnItem) {
    struct Card : Platform::Object {};
    auto item = std::make_shared<Card>();
    // The trigger doesn't get the item but a function that reads this variable, so a later change
    // takes effect without attaching again.
    std::shared_ptr<Platform::Object> bound = item;
    int menus = 0;
    auto viewPtr = std::make_shared<Platform::View>(activity.get());
    auto& view = *viewPtr;
    ItemMenuTrigger::Attach(&view, [&] { return bound; }, [&](const std::shared_ptr<Platform::Object>& chosen, Platform::View& v) {
        EXPECT_EQ(chosen, item);
        EXPECT_EQ(&v, &view);
        ++menus;
    });
    // The return value says whether the event was handled. A long click and the Menu key going
    // down each open the menu, which makes two; the release of Menu and any other key tried here
    // are left to others, so one press of Menu doesn't open it twice.
    EXPECT_TRUE(view.PerformLongClick());
    EXPECT_TRUE(view.DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeMenu)));
    EXPECT_FALSE(view.DispatchKeyEvent(KeyEvent(KeyEvent::ActionUp, KeyEvent::KeycodeMenu)));
    EXPECT_FALSE(view.DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeDpadLeft)));
    EXPECT_EQ(menus, 2);
    // With no item bound, both ways report the event as not handled and the count stays at two, so
    // someone else can still use the key.
    bound = nullptr;
    EXPECT_FALSE(view.PerformLongClick());
    EXPECT_FALSE(view.DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeMenu)));
    EXPECT_EQ(menus, 2);
}

}  // namespace
}  // namespace Tavro::App::Tests

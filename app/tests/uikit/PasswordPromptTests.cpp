/*
 * Runs the password dialog through the harness and checks what its task yields. AskAsync returns a
 * task at once, and the dialog is looked up after the harness loop has run, so each test calls
 * RunUntilIdle before ShownDialog. The viewer's action, or a cancellation token, then completes
 * the task with a text, with no value or with a cancellation. Title, message and button texts are
 * compared as whole strings.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/PasswordPrompt.h"
#include "core/Errors.h"
#include "platform/widget/EditText.h"

namespace Tavro::App::Tests {
namespace {

using Platform::DialogInterface;

class PasswordPromptTest : public UiKitTest {};

// A confirmed empty field yields an empty string, which differs from the missing value of Cancel
// and Back. A caller can so tell an empty password from a refusal to enter one.
TEST_F(PasswordPromptTest, YieldsWhatTheViewerConfirmsOrNone) {
    enum class Act { TypeAndConfirm, ConfirmEmpty, Cancel, Back };
    struct Case {
        Act act;
        std::optional<std::string> expected;
    };
    for (const auto& c : {Case{Act::TypeAndConfirm, "s3cret"}, Case{Act::ConfirmEmpty, ""}, Case{Act::Cancel, std::nullopt},
                          Case{Act::Back, std::nullopt}}) {
        auto task = PasswordPrompt::AskAsync(activity.get(), false, {}, std::nullopt);
        harness.RunUntilIdle();
        auto dialog = harness.ShownDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->Title(), "Password-protected file");
        EXPECT_EQ(dialog->Message(), "Enter the password of this file to play it.");
        EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonPositive), "Continue");
        // The custom view is handed out as a general view, and the cast fails the test if the
        // dialog holds anything but a text field.
        auto field = std::dynamic_pointer_cast<Platform::EditText>(dialog->CustomView());
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->IsPasswordType());
        EXPECT_EQ(field->GetHint(), "Password");
        switch (c.act) {
            case Act::TypeAndConfirm:
                harness.TypeText("s3cret");
                dialog->ClickButton(DialogInterface::ButtonPositive);
                break;
            case Act::ConfirmEmpty: dialog->ClickButton(DialogInterface::ButtonPositive); break;
            case Act::Cancel: dialog->ClickButton(DialogInterface::ButtonNegative); break;
            case Act::Back: harness.PressBack(); break;
        }
        // Awaiting the task comes before the dialog check, so the action has been fully handled by
        // then.
        EXPECT_EQ(Await(task), c.expected) << static_cast<int>(c.act);
        EXPECT_FALSE(dialog->IsShowing());
    }
}

TEST_F(PasswordPromptTest, ARetryExplainsTheRefusalAndTheConfirmTextCanBeGiven) {
    auto task = PasswordPrompt::AskAsync(activity.get(), true, {}, "Download");
    harness.RunUntilIdle();
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(), "The password was not accepted. Please enter it again.");
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonPositive), "Download");
    dialog->Cancel();
    EXPECT_EQ(Await(task), std::nullopt);
}

TEST_F(PasswordPromptTest, TheSourcesReasonShowsUnderTheExplanation) {
    auto task = PasswordPrompt::AskAsync(activity.get(), true, {}, std::nullopt, "The file was deleted.");
    harness.RunUntilIdle();
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    // The reason follows the explanation after a blank line.
    EXPECT_EQ(dialog->Message(), "The password was not accepted. Please enter it again.\n\nThe file was deleted.");
    dialog->Cancel();
    EXPECT_EQ(Await(task), std::nullopt);
    // An empty reason adds nothing.
    auto plain = PasswordPrompt::AskAsync(activity.get(), false, {}, std::nullopt, std::string());
    harness.RunUntilIdle();
    // Stops the test here if there is no dialog, since the next lines dereference it.
    ASSERT_TRUE(harness.ShownDialog());
    EXPECT_EQ(harness.ShownDialog()->Message(), "Enter the password of this file to play it.");
    harness.ShownDialog()->Cancel();
    EXPECT_EQ(Await(plain), std::nullopt);
}

// Cancellation wins over a half-typed password: the task throws instead of yielding "half" or no
// value.
TEST_F(PasswordPromptTest, ATokenThatFiresFirstCancelsAndClosesTheDialog) {
    Core::CancellationTokenSource source;
    auto task = PasswordPrompt::AskAsync(activity.get(), false, source.Token(), std::nullopt);
    harness.RunUntilIdle();
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    harness.TypeText("half");
    // From another thread, as a job's cancellation would.
    std::thread([&] { source.Cancel(); }).join();
    // Cancel was called off the main thread, so the loop gets a turn before the dialog is expected
    // to be closed.
    harness.RunUntilIdle();
    EXPECT_FALSE(dialog->IsShowing());
    EXPECT_THROW(Await(task), Core::OperationCanceledException);

    Core::CancellationTokenSource early;
    early.Cancel();
    auto already = PasswordPrompt::AskAsync(activity.get(), false, early.Token(), std::nullopt);
    harness.RunUntilIdle();
    // A token cancelled beforehand must not bring up a dialog at all.
    EXPECT_EQ(harness.ShownDialog(), nullptr);
    EXPECT_THROW(Await(already), Core::OperationCanceledException);
}

// The call stands outside the try block, so the error has to arrive through the task. Catching it
// by hand gives access to the parameter name, and ADD_FAILURE covers a Result that returns
// normally.
TEST_F(PasswordPromptTest, AMissingActivityIsNamed) {
    auto task = PasswordPrompt::AskAsync(nullptr, false, {}, std::nullopt);
    try {
        task.Result();
        ADD_FAILURE();
    } catch (const Core::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "activity");
    }
}

}  // namespace
}  // namespace Tavro::App::Tests

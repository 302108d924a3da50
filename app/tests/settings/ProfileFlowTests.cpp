/*
 * Runs the profile flows in SetupFlows on a bare host activity: unlocking, switching, setting a
 * PIN and proving a forgotten one. Each flow returns a task that stays open while its dialogs wait
 * for input, so a test starts the flow, answers or cancels the dialogs in order and only then
 * calls Finish for the result. The checks cover the outcome as well as the number and text of the
 * dialogs, the failure counter, the toasts and what reached the store and the log.
 */
#include <gtest/gtest.h>

#include "app/settings/SetupFlows.h"
#include "app/settings/ProfileNameStep.h"
#include "app/uikit/TextFormat.h"
#include "platform/widget/Toast.h"
#include "security/openssl/Pbkdf2PinHasher.h"
#include "ProfileTestSupport.h"

namespace Tavro::App::Tests {
namespace {

using Platform::DialogInterface;
using Resources::UiTexts;
using namespace std::chrono_literals;

class ProfileFlowTest : public ProfileScreenTest {
protected:
    // The base set-up runs first, since opening the host and adding a profile use what it
    // provides. MakeRoot is static and is cleared before the host opens, so no root set elsewhere
    // is used.
    void SetUp() override {
        ProfileScreenTest::SetUp();
        StepHostActivity::MakeRoot = nullptr;
        activity = Open(StepHostActivity::ClassName);
        kid = AddProfile("Kid", "1234");
    }
    // A profile without a PIN state gives -1, which keeps it apart from a PIN with no failed
    // attempts, 0.
    std::int32_t Failures(const std::string& id) {
        auto state = profiles->GetPinStateAsync(id).Result();
        return state ? state->FailedAttempts : -1;
    }
    // Returns the running task without waiting, because the dialog has to be answered before it
    // can finish.
    Core::Task<bool> Unlock(const Core::UserProfile& profile, ProfileUnlockPurpose purpose = ProfileUnlockPurpose::Enter) {
        return SetupFlows::UnlockProfileAsync(activity, profile, purpose);
    }

    std::shared_ptr<Platform::Activity> activity;
    // A copy from the moment of creation. Whether the PIN is still set has to be read with
    // Profile(kid.Id).
    Core::UserProfile kid;
};

TEST_F(ProfileFlowTest, AProfileWithoutAPinOpensWithoutADialog) {
    auto task = Unlock(DefaultProfile());
    EXPECT_EQ(Finish(task), true);
    EXPECT_TRUE(harness.DialogLog().empty());
}

TEST_F(ProfileFlowTest, TheRightPinUnlocksAndTheMessageFollowsThePurpose) {
    const struct {
        ProfileUnlockPurpose purpose;
        std::string message;
    } cases[] = {{ProfileUnlockPurpose::Enter, UiTexts::ProfileUnlockEnterMessage()},
                 {ProfileUnlockPurpose::OpenSettings, UiTexts::ProfileUnlockSettingsMessage()}};
    // Both purposes use the same title and the same forgotten-PIN button; only the message
    // differs.
    for (const auto& c : cases) {
        auto task = Unlock(kid, c.purpose);
        auto dialog = AwaitDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->Message(), c.message);
        EXPECT_EQ(dialog->Title(), TextFormat::Format(UiTexts::ProfileUnlockTitle(), std::string("Kid")));
        EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNeutral), UiTexts::ProfileForgotPin());
        Answer("1234");
        EXPECT_EQ(Finish(task), true);
    }
}

// \"12\" is turned down for its form before any check, so the counter stays at 0. \"9999\" has a
// valid form, is checked and raises it to 1.
TEST_F(ProfileFlowTest, ABadFormIsNotCheckedAndAWrongPinIsCounted) {
    auto task = Unlock(kid);
    Answer("12");
    EXPECT_EQ(MessageAfterCheck(), UiTexts::ProfileInvalidPin());
    EXPECT_EQ(Failures(kid.Id), 0);
    Answer("9999");
    EXPECT_EQ(MessageAfterCheck(), UiTexts::ProfileWrongPin());
    EXPECT_EQ(Failures(kid.Id), 1);
    CancelDialog();
    EXPECT_EQ(Finish(task), false);
}

TEST_F(ProfileFlowTest, TheFifthWrongPinCountsDownWithTheWrongPinTextThenAsksAgain) {
    auto task = Unlock(kid);
    // Five wrong entries go into one dialog: the first four leave it open for another try and the
    // fifth starts the lock-out.
    for (int i = 0; i < 5; ++i) Answer("9999");
    auto dialog = AwaitDialog();
    ASSERT_TRUE(dialog);
    // This is the alternative text, used when the lock-out follows a wrong entry in this dialog. A
    // lock-out found on opening uses FormatLockoutSeconds instead.
    EXPECT_EQ(dialog->Message(), SetupFlows::FormatLockoutSecondsAlt(30));
    EXPECT_FALSE(FieldOf(dialog)->IsEnabled());
    // Moves the harness time by the full 30 seconds. The same dialog object must then return to
    // its first message and accept input again.
    harness.Advance(30s);
    EXPECT_EQ(dialog->Message(), UiTexts::ProfileUnlockEnterMessage());
    EXPECT_TRUE(FieldOf(dialog)->IsEnabled());
    Answer("1234");
    EXPECT_EQ(Finish(task), true);
    // A correct PIN sets the counter back, so the five failures do not carry over to the next
    // unlock.
    EXPECT_EQ(Failures(kid.Id), 0);
}

TEST_F(ProfileFlowTest, ALockOutStoredEarlierCountsDownWhenTheDialogOpens) {
    // The failures go straight to the PIN service, so the lock-out is already stored when the
    // dialog opens.
    for (int i = 0; i < 5; ++i) pins->VerifyPinAsync(kid.Id, "9999").Wait();
    auto task = Unlock(kid);
    auto dialog = AwaitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(), SetupFlows::FormatLockoutSeconds(30));
    CancelDialog();
    EXPECT_EQ(Finish(task), false);
}

TEST_F(ProfileFlowTest, ThePinRemovedMeanwhileEndsTheUnlockAsWithoutAPin) {
    auto task = Unlock(kid);
    AwaitDialog();
    // The PIN goes away while the dialog is open. What is typed afterwards no longer matters: even
    // \"9999\" ends the unlock with true, as for a profile that had no PIN from the start.
    pins->RemovePinAsync(kid.Id).Wait();
    Answer("9999");
    EXPECT_EQ(Finish(task), true);
}

TEST_F(ProfileFlowTest, AFailedForgottenPinProofReturnsToTheDialogWithItsMessage) {
    auto task = Unlock(kid);
    // Gives the dialog a message that differs from the initial one, so the check below can tell
    // that it is restored after the failed proof.
    Answer("12");
    PressDialogButton(DialogInterface::ButtonNeutral);
    // No account is signed in: a toast, then the same dialog again.
    EXPECT_EQ(MessageAfterCheck(), UiTexts::ProfileInvalidPin());
    EXPECT_EQ(LastToast(), UiTexts::ProfileNoAccount());
    CancelDialog();
    EXPECT_EQ(Finish(task), false);
    EXPECT_TRUE(Profile(kid.Id).HasPin);
}

// ---- switching ----

TEST_F(ProfileFlowTest, SwitchingAsksTheDialogsTheProfilesCallFor) {
    // The four targets combine the two properties that decide the questions, a PIN and an age
    // limit: Parent has only a PIN, Child only a limit, Teen both and the default profile neither.
    const auto parent = AddProfile("Parent", "5678");
    const auto child = AddProfile("Child", std::nullopt, 12);
    const auto teen = AddProfile("Teen", "4321", 15);
    const auto plain = DefaultProfile();
    const std::string authorizer = UiTexts::ProfileAuthorizerTitle();
    const std::string parentUnlock = TextFormat::Format(UiTexts::ProfileUnlockTitle(), std::string("Parent"));
    const std::string teenUnlock = TextFormat::Format(UiTexts::ProfileUnlockTitle(), std::string("Teen"));
    // An authorizer is asked for when a limited profile is left, unless the target is an unlimited
    // profile with its own PIN, whose prompt is enough. The target's PIN comes after that. Child
    // to Teen therefore asks twice, Child to Parent once, and Teen to itself asks only for Teen's
    // PIN.
    const struct {
        const char* label;
        std::optional<Core::UserProfile> current;
        Core::UserProfile target;
        std::vector<std::pair<std::string, std::string>> answers;  // dialog title, PIN typed
    } cases[] = {
        {"unrestricted to PIN", plain, parent, {{parentUnlock, "5678"}}},
        {"unrestricted to no PIN", plain, child, {}},
        {"restricted to an unrestricted PIN", child, parent, {{parentUnlock, "5678"}}},
        {"restricted to no PIN", child, plain, {{authorizer, "5678"}}},
        {"restricted to restricted with PIN", child, teen, {{authorizer, "5678"}, {teenUnlock, "4321"}}},
        {"restricted to itself", teen, teen, {{teenUnlock, "4321"}}},
        {"no current profile", std::nullopt, plain, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = harness.DialogLog().size();
        auto task = SetupFlows::SwitchProfileAsync(activity, c.current, c.target);
        for (const auto& [title, pin] : c.answers) {
            auto dialog = AwaitDialog();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->Title(), title);
            Answer(pin);
        }
        EXPECT_EQ(Finish(task), true);
        // Counts the dialogs of this case alone, so a question beyond the listed ones fails even
        // though the switch succeeds.
        EXPECT_EQ(harness.DialogLog().size() - before, c.answers.size());
    }
}

TEST_F(ProfileFlowTest, LeavingARestrictedProfileWithoutAnyAuthorizerAsksNothing) {
    // Kid is the one profile with a PIN here. Without it nobody could authorize the change, and
    // the flow lets the viewer leave instead of locking them in.
    pins->RemovePinAsync(kid.Id).Wait();
    const auto child = AddProfile("Child", std::nullopt, 6);
    auto task = SetupFlows::SwitchProfileAsync(activity, child, DefaultProfile());
    EXPECT_EQ(Finish(task), true);
    EXPECT_TRUE(harness.DialogLog().empty());
}

TEST_F(ProfileFlowTest, AWrongAuthorizerPinAsksAgainAndCancelStops) {
    const auto child = AddProfile("Child", std::nullopt, 6);
    auto task = SetupFlows::VerifyLeavingRestrictedAsync(activity, child);
    auto dialog = AwaitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(), TextFormat::Format(UiTexts::ProfileLeavingMessage(), std::string("Child")));
    // The authorizer dialog offers no forgotten-PIN button, unlike the unlock dialog.
    EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNeutral), std::nullopt);
    Answer("0000");
    EXPECT_EQ(MessageAfterCheck(), UiTexts::ProfileWrongPin());
    // The failure counts against the restricted profile.
    EXPECT_EQ(Failures(child.Id), 1);
    CancelDialog();
    EXPECT_EQ(Finish(task), false);
    // An empty last argument and a null activity are both refused, and the exception surfaces when
    // Result is read.
    EXPECT_THROW(SetupFlows::VerifyAuthorizerPinAsync(activity, child, std::string()).Result(), Core::ArgumentException);
    EXPECT_THROW(SetupFlows::UnlockProfileAsync(nullptr, child, ProfileUnlockPurpose::Enter).Result(),
                 Core::ArgumentNullException);
}

// ---- setting a PIN ----

TEST_F(ProfileFlowTest, SettingAPinAsksTwiceAndStoresOnlyAMatchingValidPin) {
    const struct {
        const char* label;
        std::vector<std::string> entries;  // "" cancels
        bool result;
        std::string toast;
    } cases[] = {
        {"cancel", {""}, false, ""},
        {"bad form", {"12"}, false, UiTexts::ProfileInvalidPin()},
        {"second cancelled", {"2468", ""}, false, ""},
        {"differing entries", {"2468", "8642"}, false, UiTexts::ProfilePinsDiffer()},
        {"ok", {"2468", "2468"}, true, UiTexts::ProfilePinSet()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh profile, so a PIN stored by one cannot affect the next. The
        // successful case comes last, and the final check relies on that when it takes the last
        // profile in the list.
        const auto plain = AddProfile(std::string("Plain ") + c.label);
        harness.Toasts();
        const auto toastsBefore = Toasts().size();
        auto task = SetupFlows::SetPinAsync(activity, plain);
        for (const auto& entry : c.entries) {
            // An empty entry stands for cancelling. {\"2468\", \"\"} types the first PIN and
            // cancels the repeat, which must store nothing and show no toast.
            if (entry.empty()) {
                CancelDialog();
            } else {
                Answer(entry);
            }
        }
        EXPECT_EQ(Finish(task), c.result);
        EXPECT_EQ(Profile(plain.Id).HasPin, c.result);
        const auto& toasts = Toasts();
        if (c.toast.empty()) {
            EXPECT_EQ(toasts.size(), toastsBefore);
        } else {
            ASSERT_EQ(toasts.size(), toastsBefore + 1);
            EXPECT_EQ(toasts.back().Text, c.toast);
        }
    }
    // The new PIN unlocks.
    EXPECT_EQ(pins->VerifyPinAsync(profiles->GetProfilesAsync().Result().back().Id, "2468").Result().Status,
              Core::PinCheckResult::Accepted);
}

// ---- forgotten PIN ----

class ForgottenPinTest : public ProfileFlowTest {
protected:
    // Has to run before a flow that proves the account password. The account must exist before
    // SignInAsync, and its session goes into AppServiceCache, which is shared and not passed to
    // the flow.
    void SignIn() {
        memorySource->AddAccount("viewer", "secret");
        AppServiceCache::SetSession(memorySource->SignInAsync({"viewer", "secret"}).Result().Session);
    }
};

TEST_F(ForgottenPinTest, WithoutAnAccountTheToastShowsAndNoPasswordIsAsked) {
    auto task = SetupFlows::WebshareLoginAsync(activity, kid);
    EXPECT_EQ(Finish(task), false);
    EXPECT_TRUE(harness.DialogLog().empty());
    EXPECT_EQ(LastToast(), UiTexts::ProfileNoAccount());
}

TEST_F(ForgottenPinTest, CancelAndARefusedPasswordKeepThePin) {
    SignIn();
    auto cancelled = SetupFlows::WebshareLoginAsync(activity, kid);
    auto dialog = AwaitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Message(),
              TextFormat::Format(UiTexts::ProfileAccountPasswordMessage(), std::string("viewer"), std::string("Kid")));
    CancelDialog();
    EXPECT_EQ(Finish(cancelled), false);

    auto refused = SetupFlows::WebshareLoginAsync(activity, kid);
    // A refused password ends the flow with false after one try, where a wrong PIN in the unlock
    // dialog asks again.
    Answer("wrong-password");
    EXPECT_EQ(Finish(refused), false);
    EXPECT_EQ(LastToast(), UiTexts::ProfileResetFailed());
    EXPECT_TRUE(Profile(kid.Id).HasPin);
    // The log names the profile and the error's type, never the password.
    bool logged = false;
    // Looks only at records about the forgotten PIN and requires at least one, since the loop
    // would also pass on an empty log. None of them may carry the exception's message.
    for (const auto& record : logs->Records()) {
        if (record.Message.find("forgotten PIN") == std::string::npos) continue;
        logged = true;
        EXPECT_FALSE(record.ExceptionMessage.has_value());
    }
    EXPECT_TRUE(logged);
    // NeverLogged must be false here: the profile id and the error type are expected in the log.
    EXPECT_FALSE(NeverLogged(kid.Id));
    EXPECT_FALSE(NeverLogged("InvalidOperationException"));
    EXPECT_TRUE(NeverLogged("wrong-password"));
}

// Takes the whole way through the unlock dialog: its neutral button leads to the password
// question, the accepted password removes the PIN, and the unlock then ends with true without a
// PIN being typed.
TEST_F(ForgottenPinTest, TheAccountPasswordRemovesThePinThroughTheUnlockDialog) {
    SignIn();
    auto task = Unlock(kid);
    PressDialogButton(DialogInterface::ButtonNeutral);
    Answer("secret");
    EXPECT_EQ(Finish(task), true);
    EXPECT_FALSE(Profile(kid.Id).HasPin);
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::ProfilePinRemovedFormat(), std::string("Kid")));
    EXPECT_TRUE(NeverLogged("secret"));
}

// ---- the stored form ----

TEST_F(ProfileFlowTest, WithTheRealHasherNoPinIsStoredOrLoggedInTheClear) {
    // Swapped in before this test sets its PIN. Kid's PIN was stored during set-up with the
    // earlier hasher, so a new profile is used.
    UseHasher(std::make_shared<Security::OpenSsl::Pbkdf2PinHasher>(Security::OpenSsl::Pbkdf2PinHasher::MinimumIterations));
    const auto plain = AddProfile("Plain");
    auto setting = SetupFlows::SetPinAsync(activity, plain);
    Answer("8024");
    Answer("8024");
    ASSERT_EQ(Finish(setting), true);
    // Read again because the first copy dates from before the PIN was set.
    auto unlocking = Unlock(Profile(plain.Id));
    // A wrong PIN is typed as well, so that the search below also covers a rejected entry.
    Answer("8025");
    Answer("8024");
    ASSERT_EQ(Finish(unlocking), true);
    // Searches each stored value for both PINs as plain text, whatever key it is kept under.
    for (const auto& [key, value] : settings->Snapshot()) {
        EXPECT_EQ(value.find("8024"), std::string::npos) << key;
        EXPECT_EQ(value.find("8025"), std::string::npos) << key;
    }
    EXPECT_TRUE(NeverLogged("8024"));
    EXPECT_TRUE(NeverLogged("8025"));
}

}  // namespace
}  // namespace Tavro::App::Tests

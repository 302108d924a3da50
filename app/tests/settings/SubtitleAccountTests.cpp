/*
 * Checks the settings form that holds a subtitle account of three values: key, user name and
 * password. A fixture puts a counting in-memory store and a scripted HTTP client behind the form,
 * opens it from the services page, and then drives it by direct calls, clicks or key presses.
 * Results are read back from the store, the toasts, the started intents and the log. Values pass
 * from the rows through a save to the store, and from the store back into the rows when the form
 * is opened, so a test that needs an existing account must store it before opening.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "app/settings/MaintenanceStep.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/SettingsMenuStep.h"
#include "app/settings/SubtitleAccountStep.h"
#include "app/uikit/TextFormat.h"
#include "core/library/StorageError.h"
#include "platform/app/Intent.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/EditText.h"
#include "subtitles/opensubtitles/OpenSubtitlesAccountSettings.h"
#include "subtitles/opensubtitles/OpenSubtitlesProvider.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Platform::KeyEvent;
using Resources::UiTexts;
using Subtitles::OpenSubtitles::OpenSubtitlesProvider;
using Subtitles::OpenSubtitles::SubtitleApiKeySetting;
using Subtitles::OpenSubtitles::SubtitlePasswordSetting;
using Subtitles::OpenSubtitles::SubtitleUserNameSetting;

// One value serves as the typed password and as the text searched for in the log, so a leak in any
// of the tests that call NeverLogged is found by a plain text search.
constexpr const char* Password = "os-password-5813";

// A credential store that counts its writes and can fail from a given write on.
class CountingStore : public Core::InMemorySettingsStore {
public:
    // Counts attempts, not successes: a write that is made to fail is counted too. Values put in
    // through the fixture's Store are not counted.
    std::atomic<int> Writes{0};
    // Counted from one and inclusive. With 2, the first write goes through, and the second and
    // later ones fail.
    int FailFromWrite = 0;  // 0: never
    bool FailRemovals = false;
    Core::Task<> SetValueAsync(std::string key, std::string value, Core::CancellationToken ct) override {
        // The counter is raised before the check, so the first write sees 1 and can be compared
        // directly with FailFromWrite.
        const int write = ++Writes;
        if (FailFromWrite != 0 && write >= FailFromWrite) {
            // The failure travels in the returned task instead of being thrown by the call, so the
            // code under test meets it where it awaits the write. Nothing reaches the base store,
            // so a failed write leaves the old value in place.
            return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("disk full")));
        }
        return InMemorySettingsStore::SetValueAsync(std::move(key), std::move(value), ct);
    }
    Core::Task<> RemoveValueAsync(std::string key, Core::CancellationToken ct) override {
        // Uses another exception type and message than the write failure, so the toast of a failed
        // removal can be told from that of a failed save.
        if (FailRemovals) return Core::Task<>::FromException(std::make_exception_ptr(Core::IOException("read-only")));
        return InMemorySettingsStore::RemoveValueAsync(std::move(key), ct);
    }
};

class SubtitleAccountTest : public SettingsPageTest {
protected:
    // The order matters: the base fixture is set up first, then the logger and the store are put
    // in place, and then the services are built. A store swapped in after BuildServices would come
    // too late for services that have already taken the old one, and the counts and failures would
    // not be seen.
    void SetUp() override {
        SettingsPageTest::SetUp();
        Core::LoggerFactory::SetDefault(loggers);
        store = counting;
        BuildServices();
        OpenSubtitlesProvider::UseAccountTestClient(http);
    }
    // The default logger is process-wide, so it is cleared before the base fixture goes away;
    // otherwise the next test could start with this test's loggers.
    void TearDown() override {
        Core::LoggerFactory::SetDefault(nullptr);
        SettingsPageTest::TearDown();
    }

    std::shared_ptr<SubtitleAccountStep> OpenAccount() {
        // Over a page, so that closing the step shows the page.
        OpenPage(SettingsMenuEntry::Services);
        // Goes through the row of the services page, as a viewer would, so the form lies on top of
        // a page that can show again. The result can be null, which is why the callers assert it
        // first.
        Click(MaintenanceStep::SubtitleAccountRowId);
        return Step<SubtitleAccountStep>();
    }
    void Store(std::string_view key, const std::string& value) {
        // The qualified call skips the override in CountingStore. Preparing a test therefore
        // neither raises Writes nor runs into FailFromWrite, and a later check for zero writes
        // speaks about the form alone.
        counting->InMemorySettingsStore::SetValueAsync(std::string(key), value, {}).Wait();
    }
    std::optional<std::string> Stored(std::string_view key) const {
        // Reads through the same store as the services. A key without a value gives nullopt, which
        // the tests tell apart from an empty string.
        return store->GetValueAsync(std::string(key)).Result();
    }
    static std::vector<std::int64_t> ButtonIds(const std::shared_ptr<SubtitleAccountStep>& step) {
        // Keeps the order in which the step lists its buttons, so comparing the result checks the
        // order as well as the set.
        std::vector<std::int64_t> ids;
        for (const auto& button : step->GetButtonActions()) ids.push_back(button->GetId());
        return ids;
    }
    // Edits a row as the viewer finishes typing into it.
    void Edit(const std::shared_ptr<SubtitleAccountStep>& step, std::int64_t id, const std::string& text) {
        // ASSERT_TRUE leaves this helper only, not the calling test. With an unknown id the
        // failure is recorded, and the test goes on with the row unedited.
        auto action = step->FindActionById(id);
        ASSERT_TRUE(action);
        // The text is set before the callback runs, so the step finds the row already changed when
        // it is told that the edit has ended.
        action->SetDescription(text);
        step->OnGuidedActionEditedAndProceed(action);
    }
    // Types into a row by keys (the form opens the next row's field after Enter by itself).
    void TypeInto(const std::shared_ptr<SubtitleAccountStep>& step, std::int64_t id, const std::string& text) {
        const int position = step->FindActionPositionById(id);
        // A focused text field means that Enter in the row before has already opened this one.
        // Without one, usually on the first call, the selection has to be moved to the row and the
        // row opened with the centre key.
        if (!dynamic_cast<Platform::EditText*>(harness.FocusedView())) {
            // Ten presses are the limit, so a selection that gets stuck ends in the failed
            // assertion below and not in an endless loop. It moves down only, so rows have to be
            // filled from top to bottom.
            for (int i = 0; i < 10 && step->GetSelectedActionPosition() < position; ++i) Press(KeyEvent::KeycodeDpadDown);
            Press(KeyEvent::KeycodeDpadCenter);
        }
        // Proves that the focused field belongs to the wanted row before anything is typed;
        // otherwise the text could land in a neighbouring row unnoticed.
        ASSERT_EQ(step->GetSelectedActionPosition(), position);
        auto* field = dynamic_cast<Platform::EditText*>(harness.FocusedView());
        ASSERT_NE(field, nullptr);
        // A stored value may already be in the field, and typing would add to it instead of
        // replacing it.
        field->Clear();
        harness.TypeText(text);
        Press(KeyEvent::KeycodeEnter);
    }
    // Lets the harness run until the task has ended. False means that it did not end, so callers
    // assert the result before they look at what the task did.
    bool Finished(const Core::Task<>& task) { return RunUntil([&] { return task.IsCompleted(); }); }

    // The same object as the inherited store, held by its own type so that tests can reach the
    // counter and the failure switches. The test framework builds a new fixture for each test, so
    // the count starts at zero every time.
    std::shared_ptr<CountingStore> counting = std::make_shared<CountingStore>();
};

TEST_F(SubtitleAccountTest, TheRowsShowWhatIsStoredAndOnlyAFullAccountCanBeRemoved) {
    struct Case {
        int Stored;  // how many of the three values
        bool Remove;
    };
    // The middle case is the telling one: with two of three values the rows are filled, but the
    // account is not complete and cannot be removed.
    for (const auto& c : std::vector<Case>{{0, false}, {2, false}, {3, true}}) {
        // All rounds share one store, so the values of the round before are taken out first.
        // Without this, the outcome would depend on the order of the cases.
        counting->RemoveValueAsync(std::string(SubtitleApiKeySetting), {}).Wait();
        counting->RemoveValueAsync(std::string(SubtitleUserNameSetting), {}).Wait();
        counting->RemoveValueAsync(std::string(SubtitlePasswordSetting), {}).Wait();
        // The thresholds add up: 2 stores the key and the user name but no password, and 3 stores
        // all of them.
        if (c.Stored >= 1) Store(SubtitleApiKeySetting, "key-1");
        if (c.Stored >= 2) Store(SubtitleUserNameSetting, "viewer");
        if (c.Stored >= 3) Store(SubtitlePasswordSetting, Password);
        auto step = OpenAccount();
        ASSERT_TRUE(step) << c.Stored;
        std::vector<std::int64_t> ids;
        for (const auto& action : step->GetActions()) ids.push_back(action->GetId());
        EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3})) << c.Stored;
        EXPECT_EQ(step->FindActionById(1)->GetDescription().value_or(""), c.Stored >= 1 ? "key-1" : "") << c.Stored;
        EXPECT_EQ(step->FindActionById(2)->GetDescription().value_or(""), c.Stored >= 2 ? "viewer" : "") << c.Stored;
        // The expected list is in display order, not number order: the remove button, 102, comes
        // after 103 when it is there at all.
        std::vector<std::int64_t> buttons{100, 101, 103};
        if (c.Remove) buttons.push_back(102);
        EXPECT_EQ(ButtonIds(step), buttons) << c.Stored;
        EXPECT_EQ(step->IsAccountComplete(), c.Remove) << c.Stored;
        // Closes the form's activity and lets the close finish, so that the next round opens a new
        // form which reads the changed store.
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SubtitleAccountTest, ThePasswordRowShowsBulletsAndTheOthersPlainText) {
    Store(SubtitleApiKeySetting, "key-1");
    Store(SubtitleUserNameSetting, "viewer");
    Store(SubtitlePasswordSetting, Password);
    auto step = OpenAccount();
    ASSERT_TRUE(step);
    auto password = step->FindActionById(SubtitleAccountStep::PasswordActionId);
    EXPECT_EQ(password->GetDescriptionEditInputType(), 0x81);
    // The row's description holds the real password, while the text meant for the screen must not
    // contain it. Looking for a bullet as well rules out that the row passes by showing nothing.
    EXPECT_EQ(password->DisplayDescription().find(Password), std::string::npos);
    EXPECT_NE(password->DisplayDescription().find("\u2022"), std::string::npos);
    for (const auto id : {SubtitleAccountStep::KeyActionId, SubtitleAccountStep::UserNameActionId}) {
        auto row = step->FindActionById(id);
        EXPECT_EQ(row->GetDescriptionEditInputType(), 0x80001);
        EXPECT_TRUE(row->IsDescriptionEditable());
        // For these two rows the shown text and the held text are the same, so nothing is masked.
        EXPECT_EQ(row->DisplayDescription(), row->GetDescription().value_or(""));
    }
}

TEST_F(SubtitleAccountTest, EditedValuesAreSavedTrimmedOneAfterTheOther) {
    auto step = OpenAccount();
    ASSERT_TRUE(step);
    // The three edits cover blanks on both sides, a leading tab and trailing blanks. For example,
    // the first is typed with two blanks before it and one after, and is stored as "key-1".
    Edit(step, 1, "  key-1 ");
    Edit(step, 2, "\tviewer");
    Edit(step, 3, Password + std::string("  "));
    // Calls the save directly instead of clicking the button, so the test holds the task and can
    // wait for its end.
    auto saving = step->SaveAccountAsync();
    ASSERT_TRUE(Finished(saving));
    EXPECT_EQ(Stored(SubtitleApiKeySetting), std::optional<std::string>("key-1"));
    EXPECT_EQ(Stored(SubtitleUserNameSetting), std::optional<std::string>("viewer"));
    EXPECT_EQ(Stored(SubtitlePasswordSetting), std::optional<std::string>(Password));
    EXPECT_EQ(LastToast(), UiTexts::SubtitleAccountSaved());
    // The step stays as it was built: no remove button until it is opened again.
    EXPECT_EQ(ButtonIds(step), (std::vector<std::int64_t>{100, 101, 103}));
    EXPECT_TRUE(NeverLogged(Password));
}

TEST_F(SubtitleAccountTest, ABlankValueIsNeitherTestedNorSaved) {
    struct Case {
        std::string Key, User, Pass;
    };
    // Each case leaves another one of the three values blank. The user name of three spaces shows
    // that blank is judged after trimming, not by length.
    for (const auto& c : std::vector<Case>{{"", "viewer", Password}, {"key", "   ", Password}, {"key", "viewer", ""}}) {
        auto step = OpenAccount();
        ASSERT_TRUE(step);
        Edit(step, 1, c.Key);
        Edit(step, 2, c.User);
        Edit(step, 3, c.Pass);
        // The count is taken after the form has opened, so requests made earlier do not matter;
        // what counts is that neither the test nor the save adds one.
        const int requests = http->Requests;
        auto testing = step->TestAccountAsync();
        ASSERT_TRUE(Finished(testing));
        EXPECT_EQ(LastToast(), UiTexts::SubtitleAccountAllRequired());
        auto saving = step->SaveAccountAsync();
        ASSERT_TRUE(Finished(saving));
        EXPECT_EQ(LastToast(), UiTexts::SubtitleAccountAllRequired());
        // Can be compared with zero in every round, because none of the rounds may write.
        EXPECT_EQ(counting->Writes, 0);
        EXPECT_EQ(http->Requests, requests);
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SubtitleAccountTest, EachOutcomeHasItsText) {
    struct Case {
        std::int32_t Outcome;
        std::string Text;
    };
    // 0 and 1 have texts of their own. 2, 3 and -1 share one, so a code outside the expected range
    // reads as not checked instead of failing or passing for accepted.
    for (const auto& c : std::vector<Case>{{0, UiTexts::SubtitleAccountAccepted()},
                                           {1, UiTexts::SubtitleAccountRefused()},
                                           {2, UiTexts::SubtitleAccountNotChecked()},
                                           {3, UiTexts::SubtitleAccountNotChecked()},
                                           {-1, UiTexts::SubtitleAccountNotChecked()}}) {
        EXPECT_EQ(SubtitleAccountStep::OutcomeText(c.Outcome), c.Text) << c.Outcome;
    }
}

TEST_F(SubtitleAccountTest, ATestShowsItsOutcomeAndATestThatThrowsReadsAsNotChecked) {
    struct Case {
        const char* Name;
        std::function<Core::HttpResponse(const Core::HttpRequest&)> Answer;
        std::string Text;
    };
    // The first answer is a proper refusal by the service, the second an exception that is not a
    // network error. The second shows that even an unexpected failure ends in a toast and does not
    // escape from the task.
    const std::vector<Case> cases{
        {"refused",
         [](const Core::HttpRequest&) {
             Core::HttpResponse response;
             response.StatusCode = 403;
             response.Body = R"({"message":"You cannot consume this service"})";
             response.Headers.Add("Content-Type", "application/json");
             return response;
         },
         UiTexts::SubtitleAccountRefused()},
        {"throws", [](const Core::HttpRequest&) -> Core::HttpResponse { throw std::logic_error("broken client"); },
         UiTexts::SubtitleAccountNotChecked()},
    };
    // One form serves both cases, so the second round also proves that a finished test leaves the
    // form ready for another.
    auto step = OpenAccount();
    ASSERT_TRUE(step);
    Edit(step, 1, "key-1");
    Edit(step, 2, "viewer");
    Edit(step, 3, Password);
    for (const auto& c : cases) {
        http->Answer = c.Answer;
        FlushToasts();
        // Toasts are counted relative to this point, since those of the round before may still be
        // in the list.
        const auto before = harness.Toasts().size();
        auto testing = step->TestAccountAsync();
        // The service's log-in pacing waits on the test clock.
        ASSERT_TRUE(RunUntil([&] {
            // Moves the clock in half-second steps and only while the test is pending, so a delay
            // inside the service passes without real waiting.
            if (!testing.IsCompleted()) harness.Advance(std::chrono::milliseconds(500));
            return testing.IsCompleted();
        })) << c.Name;
        const auto& toasts = Toasts();
        // Exactly two toasts are expected: the notice that testing has begun, at index before, and
        // the outcome, which is the last.
        ASSERT_EQ(toasts.size(), before + 2) << c.Name;
        EXPECT_EQ(toasts[before].Text, UiTexts::SubtitleAccountTesting()) << c.Name;
        EXPECT_EQ(toasts.back().Text, c.Text) << c.Name;
        auto button = step->FindButtonActionById(SubtitleAccountStep::TestActionId);
        // After either outcome the button must be usable and carry its usual title again; a
        // failure that skipped this would leave the viewer unable to retry.
        EXPECT_TRUE(button->IsEnabled()) << c.Name;
        EXPECT_EQ(button->GetTitle(), UiTexts::SubtitleAccountTest()) << c.Name;
    }
    EXPECT_EQ(counting->Writes, 0);  // the test stores nothing
    EXPECT_TRUE(NeverLogged(Password));
}

TEST_F(SubtitleAccountTest, ASecondWriteThatFailsShowsItsMessageAndKeepsTheFirst) {
    // The key is the first write and succeeds. The next write fails, so the user name and the
    // password must both be missing afterwards.
    counting->FailFromWrite = 2;
    auto step = OpenAccount();
    ASSERT_TRUE(step);
    Edit(step, 1, "key-1");
    Edit(step, 2, "viewer");
    Edit(step, 3, Password);
    auto saving = step->SaveAccountAsync();
    ASSERT_TRUE(Finished(saving));
    // The exception's own message is put into the toast, so the viewer learns the cause.
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::SubtitleAccountSaveFailed(), std::string("disk full")));
    // A save is not all or nothing: what was written before the failure stays, and nothing is
    // rolled back.
    EXPECT_EQ(Stored(SubtitleApiKeySetting), std::optional<std::string>("key-1"));
    EXPECT_EQ(Stored(SubtitleUserNameSetting), std::nullopt);
    EXPECT_EQ(Stored(SubtitlePasswordSetting), std::nullopt);
}

TEST_F(SubtitleAccountTest, RemovingDeletesTheAccountAndClosesTheStepOrSaysWhyNot) {
    Store(SubtitleApiKeySetting, "key-1");
    Store(SubtitleUserNameSetting, "viewer");
    Store(SubtitlePasswordSetting, Password);
    counting->FailRemovals = true;
    auto step = OpenAccount();
    ASSERT_TRUE(step);
    Click(SubtitleAccountStep::RemoveActionId);
    // The removal runs on after the click, so the first toast is the sign that it has failed. No
    // toast has been shown before it in this test.
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::SubtitleAccountRemoveFailed(), std::string("read-only")));
    // The same form object must still be in front: after a failed removal the viewer stays there
    // and can try again.
    EXPECT_EQ(Step<SubtitleAccountStep>(), step);

    counting->FailRemovals = false;
    Click(SubtitleAccountStep::RemoveActionId);
    // Success is recognised by the page beneath coming to the front, which means that the form has
    // closed itself.
    ASSERT_TRUE(RunUntil([&] { return Step<MaintenanceStep>() != nullptr; }));
    EXPECT_EQ(LastToast(), UiTexts::SubtitleAccountRemoved());
    EXPECT_EQ(Stored(SubtitleApiKeySetting), std::nullopt);
    EXPECT_EQ(Stored(SubtitleUserNameSetting), std::nullopt);
    EXPECT_EQ(Stored(SubtitlePasswordSetting), std::nullopt);
    // The page was opened while the account was still stored, so this shows that its row is
    // brought up to date when it comes back.
    EXPECT_EQ(Description(Step<MaintenanceStep>(), MaintenanceStep::SubtitleAccountRowId),
              UiTexts::SettingsSubtitleAccountMissing());
}

TEST_F(SubtitleAccountTest, TheWebPageOpensInANewTaskOrAToastSaysItCannot) {
    auto step = OpenAccount();
    ASSERT_TRUE(step);
    // Remembers the point in the list of started intents, so that those from opening the form are
    // not counted.
    const auto mark = Mark();
    Click(SubtitleAccountStep::WebPageActionId);
    const auto started = StartedSince(mark);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].GetAction(), std::optional<std::string>(Platform::Intent::ActionView));
    EXPECT_EQ(started[0].GetFlags(), 0x10000000);
    ASSERT_TRUE(started[0].GetData());
    EXPECT_EQ(started[0].GetData()->ToString(), SubtitleAccountStep::WebAddress);
    // A toast belongs to the failing case alone; a successful opening stays silent.
    EXPECT_TRUE(Toasts().empty());

    // From here the harness refuses to open anything outside the app, as on a device without a
    // browser. The form must then stay open.
    harness.SetExternalOpenSucceeds(false);
    Click(SubtitleAccountStep::WebPageActionId);
    EXPECT_EQ(LastToast(), UiTexts::SubtitleAccountNoBrowser());
    EXPECT_EQ(Step<SubtitleAccountStep>(), step);
}

TEST_F(SubtitleAccountTest, ByKeysFromTheMenuTheAccountIsTypedSavedAndThePageSaysSo) {
    harness.StartActivity(Platform::Intent(nullptr, SettingsHostActivity::ClassName));
    // Layout runs before the first key press, so that the views are in place to take focus.
    harness.Layout();
    auto menu = Step<SettingsMenuStep>();
    ASSERT_TRUE(menu);
    // A menu entry's id is the first entry's id plus the number of its enum value, so the test
    // follows along if entries are reordered.
    const int services =
        menu->FindActionPositionById(SettingsMenuStep::FirstEntryActionId + static_cast<int>(SettingsMenuEntry::Services));
    for (int i = 0; i < 10 && menu->GetSelectedActionPosition() < services; ++i) Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadCenter);
    auto page = Step<MaintenanceStep>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->Entry(), SettingsMenuEntry::Services);
    EXPECT_EQ(Description(page, MaintenanceStep::SubtitleAccountRowId), UiTexts::SettingsSubtitleAccountMissing());
    const int row = page->FindActionPositionById(MaintenanceStep::SubtitleAccountRowId);
    for (int i = 0; i < 10 && page->GetSelectedActionPosition() < row; ++i) Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadCenter);
    auto step = Step<SubtitleAccountStep>();
    ASSERT_TRUE(step);
    // The first call opens its row by itself; the next two find their field already open after
    // Enter. The calls must therefore stay in the order of the rows.
    TypeInto(step, SubtitleAccountStep::KeyActionId, "key-1");
    TypeInto(step, SubtitleAccountStep::UserNameActionId, "viewer");
    TypeInto(step, SubtitleAccountStep::PasswordActionId, Password);
    // Over to the buttons and down to Save.
    Press(KeyEvent::KeycodeDpadRight);
    const int save = step->FindButtonActionPositionById(SubtitleAccountStep::SaveActionId);
    for (int i = 0; i < 10 && step->GetSelectedButtonActionPosition() < save; ++i) Press(KeyEvent::KeycodeDpadDown);
    ASSERT_EQ(step->GetSelectedButtonActionPosition(), save);
    // Checks what the form holds before saving, so that a typing fault is not mistaken for a
    // storage fault.
    EXPECT_EQ(std::get<0>(step->CurrentValues()), "key-1");
    EXPECT_EQ(std::get<1>(step->CurrentValues()), "viewer");
    EXPECT_EQ(std::get<2>(step->CurrentValues()), Password);
    Press(KeyEvent::KeycodeDpadCenter);
    // The click gives no task to wait for, so the stored password serves as the sign that the save
    // is done. The other two values must be there by then.
    ASSERT_TRUE(RunUntil([&] { return Stored(SubtitlePasswordSetting).has_value(); }));
    EXPECT_EQ(Stored(SubtitleApiKeySetting), std::optional<std::string>("key-1"));
    EXPECT_EQ(Stored(SubtitleUserNameSetting), std::optional<std::string>("viewer"));
    EXPECT_EQ(Stored(SubtitlePasswordSetting), std::optional<std::string>(Password));
    Press(KeyEvent::KeycodeBack);
    // Compares objects, not just types: Back must return to the page that was left, whose row then
    // has to show the new state.
    ASSERT_EQ(Step<MaintenanceStep>(), page);
    EXPECT_EQ(Description(page, MaintenanceStep::SubtitleAccountRowId), UiTexts::SettingsSubtitleAccountSet());
    EXPECT_TRUE(NeverLogged(Password));
}

}  // namespace
}  // namespace Tavro::App::Tests

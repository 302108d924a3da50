/*
 * Exercises the step where a TMDb key is typed, tested, saved and removed, and the wizard steps
 * that lead to it. Text goes in through key presses and buttons are clicked by id; results are
 * read from the toasts, the credential store, the count of HTTP requests and the number of cache
 * clears. The fixture puts a store that can be told to fail into the services and hands the test's
 * HTTP object to the key check. A test can script the HTTP answer and also hold it back, which
 * makes the time between a click and its outcome observable. Steps stay on a back stack, so the
 * wizard tests compare instances to tell a return from a newly created step.
 */
#include <gtest/gtest.h>

#include "app/settings/MetadataKeyStep.h"
#include "app/settings/SetupWizardSteps.h"
#include "app/uikit/TextFormat.h"
#include "core/library/StorageError.h"
#include "metadata/fake/DemoMetadataProvider.h"
#include "metadata/tmdb/TmdbMetadataProvider.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/EditText.h"
#include "SettingsTestSupport.h"

namespace Tavro::App::Tests {
namespace {

using Metadata::Tmdb::TmdbApiKeySetting;
using Metadata::Tmdb::TmdbMetadataProvider;
using Platform::KeyEvent;
using Resources::UiTexts;

// A well-formed key of 32 hexadecimal digits. The malformed cases include the same text one digit
// shorter.
const std::string GoodKey = "0123456789abcdef0123456789abcdef";

// A credential store whose writes and removals can fail.
class FailingStore : public Core::InMemorySettingsStore {
public:
    // Affects writes and removals only. Reads still reach the base class, so a test can look at
    // what is stored while the store is failing.
    bool Fail = false;
    Core::Task<> SetValueAsync(std::string key, std::string value, Core::CancellationToken ct) override {
        if (Fail) return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("disk full")));
        return InMemorySettingsStore::SetValueAsync(std::move(key), std::move(value), ct);
    }
    Core::Task<> RemoveValueAsync(std::string key, Core::CancellationToken ct) override {
        if (Fail) return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("disk full")));
        return InMemorySettingsStore::RemoveValueAsync(std::move(key), ct);
    }
};

class MetadataKeyTest : public SettingsScreenTest {
protected:
    // The store must be replaced before BuildServices, or the steps would work on another store
    // than the one the tests switch to failing.
    void SetUp() override {
        SettingsScreenTest::SetUp();
        store = failing;
        BuildServices();
        // The key check gets its HTTP client through this static call and not from the container.
        // With it, scripted answers and the request count apply to the check.
        TmdbMetadataProvider::UseKeyTestClient(http);
    }

    // Opens a new step on each call, so buttons that depend on the stored key are worked out
    // afresh. The result can be null if another kind of step is on top, which some tests assert
    // first.
    std::shared_ptr<MetadataKeyStep> OpenKeyStep() {
        OpenStep([] { return std::make_shared<MetadataKeyStep>(); });
        return Step<MetadataKeyStep>();
    }
    void StoreKey(const std::string& key) { store->SetValueAsync(std::string(TmdbApiKeySetting), key).Wait(); }
    std::optional<std::string> StoredKey() const { return store->GetValueAsync(std::string(TmdbApiKeySetting)).Result(); }
    // Keeps the order in which the step lists its buttons, so a comparison also covers their
    // positions.
    std::vector<std::int64_t> ButtonIds(const std::shared_ptr<MetadataKeyStep>& step) const {
        std::vector<std::int64_t> ids;
        for (const auto& button : step->GetButtonActions()) ids.push_back(button->GetId());
        return ids;
    }
    int CacheClears() const {
        // The cast is unchecked and holds only while metadata is the fake provider. A test that
        // puts another provider there must not call this.
        return std::static_pointer_cast<Core::Testing::FakeMetadataProvider>(metadata)->CallCount("ClearCacheAsync");
    }
    // Types the key into its row by keys.
    void TypeKey(const std::shared_ptr<MetadataKeyStep>& step, const std::string& text) {
        // The centre key acts on the selected row, so the row is selected and laid out first.
        // After the key press the focused view should be the row's text field.
        step->SetSelectedActionPosition(step->FindActionPositionById(MetadataKeyStep::KeyActionId));
        harness.Layout();
        Press(KeyEvent::KeycodeDpadCenter);
        auto* field = dynamic_cast<Platform::EditText*>(harness.FocusedView());
        // On failure this returns from the helper only, and the calling test goes on.
        ASSERT_NE(field, nullptr);
        // Without this, a key already shown in the row would stay in front of the typed text.
        field->Clear();
        harness.TypeText(text);
        Press(KeyEvent::KeycodeEnter);
    }

    std::shared_ptr<FailingStore> failing = std::make_shared<FailingStore>();
};

TEST_F(MetadataKeyTest, TheDemonstrationNoteShowsOnlyWithTheDemonstrationProvider) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Core::IMetadataProvider>()> make;
        bool note;
    };
    // The demonstration provider must produce the note and the TMDb provider must not. The key row
    // has to be there in both cases.
    const std::vector<Case> cases = {
        {"demonstration", [] { return std::make_shared<Metadata::Fake::DemoMetadataProvider>(); }, true},
        {"TMDb", [this] { return std::make_shared<TmdbMetadataProvider>(store, std::nullopt, http); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        metadata = c.make();
        BuildServices();
        auto step = OpenKeyStep();
        ASSERT_TRUE(step);
        auto note = step->FindActionById(MetadataKeyStep::DemoNoteActionId);
        EXPECT_EQ(note != nullptr, c.note);
        if (note) {
            // The note is the first row but takes no focus, so moving through the step by keys
            // passes over it.
            EXPECT_EQ(step->FindActionPositionById(MetadataKeyStep::DemoNoteActionId), 0);
            EXPECT_FALSE(note->IsFocusable());
            EXPECT_FALSE(note->IsEnabled());
            EXPECT_TRUE(note->HasMultilineDescription());
        }
        ASSERT_TRUE(step->FindActionById(MetadataKeyStep::KeyActionId));
    }
    TmdbMetadataProvider::UseKeyTestClient(http);
}

TEST_F(MetadataKeyTest, TheRemoveButtonNeedsAStoredKey) {
    using Ids = std::vector<std::int64_t>;
    struct Case {
        std::optional<std::string> stored;
        Ids buttons;
    };
    // An empty stored string counts as no key. Only a real key adds button 102, and it comes last,
    // after 103.
    const std::vector<Case> cases = {
        {std::nullopt, Ids{100, 101, 103}},
        {std::string(), Ids{100, 101, 103}},
        {GoodKey, Ids{100, 101, 103, 102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        // The cases share one store, so each starts by removing what the one before it left.
        store->RemoveValueAsync(std::string(TmdbApiKeySetting)).Wait();
        if (c.stored) StoreKey(*c.stored);
        auto step = OpenKeyStep();
        EXPECT_EQ(ButtonIds(step), c.buttons);
        // A row without a description would read "?", which matches none of the cases. The nullopt
        // and empty cases both expect a description that is present but empty.
        EXPECT_EQ(step->FindActionById(MetadataKeyStep::KeyActionId)->GetDescription().value_or("?"), c.stored.value_or(""));
    }
}

TEST_F(MetadataKeyTest, ABlankOrMalformedKeyIsNeitherTestedNorSaved) {
    struct Case {
        const char* typed;
        std::string toast;
    };
    // Three spaces are trimmed to nothing and count as missing, while "not-a-key" and a key of 31
    // digits have the wrong form. Test and save must both give the same toast.
    const std::vector<Case> cases = {{"   ", UiTexts::MetadataKeyMissing()}, {"not-a-key", UiTexts::MetadataKeyWrongForm()},
                                     {"0123456789abcdef0123456789abcde", UiTexts::MetadataKeyWrongForm()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto step = OpenKeyStep();
        TypeKey(step, c.typed);
        for (const auto id : {MetadataKeyStep::TestActionId, MetadataKeyStep::SaveActionId}) {
            Click(id);
            EXPECT_EQ(LastToast(), c.toast);
        }
    }
    // Checked after all cases: neither button may have sent a request, written a key or cleared
    // the cache.
    EXPECT_EQ(http->Requests, 0);
    EXPECT_FALSE(StoredKey());
    EXPECT_EQ(CacheClears(), 0);
}

TEST_F(MetadataKeyTest, EachTestOutcomeHasItsTextAndTheButtonComesBack) {
    struct Case {
        const char* name;
        std::function<Core::HttpResponse(const Core::HttpRequest&)> answer;
        std::string text;
    };
    // Makes a handler that answers each request with the given status. It captures copies, because
    // the handlers outlive this call.
    const auto status = [](int code, std::string body = {}) {
        return [code, body](const Core::HttpRequest&) {
            Core::HttpResponse response;
            response.StatusCode = code;
            response.Body = body;
            return response;
        };
    };
    // Only 200 with success and 401 say something about the key. A 503 and an exception thrown
    // during the request both end as "not checked", so a failing service does not make the key
    // look wrong.
    const std::vector<Case> cases = {
        {"accepted", status(200, R"({"success": true})"), UiTexts::MetadataKeyAccepted()},
        {"refused", status(401), UiTexts::MetadataKeyRefused()},
        {"service failing", status(503), UiTexts::MetadataKeyNotChecked()},
        {"the test itself fails", [](const Core::HttpRequest&) -> Core::HttpResponse { throw std::runtime_error("broken"); },
         UiTexts::MetadataKeyNotChecked()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http->Answer = c.answer;
        auto step = OpenKeyStep();
        // The surrounding spaces must be removed before the form is checked, or the key would be
        // turned down without a request.
        TypeKey(step, "  " + GoodKey + " ");
        const auto before = Toasts().size();
        Click(MetadataKeyStep::TestActionId);
        // A test shows two toasts, one when it starts and one with its outcome. Earlier cases
        // leave theirs in the list, so the pair is found at before and before + 1.
        ASSERT_TRUE(RunUntil([&] { return Toasts().size() >= before + 2; }));
        EXPECT_EQ(Toasts()[before].Text, UiTexts::MetadataKeyTesting());
        EXPECT_EQ(Toasts()[before + 1].Text, c.text);
        auto button = step->FindButtonActionById(MetadataKeyStep::TestActionId);
        EXPECT_TRUE(button->IsEnabled());
        EXPECT_EQ(button->GetTitle(), UiTexts::MetadataKeyTest());
    }
    EXPECT_FALSE(StoredKey());  // testing stores nothing
    EXPECT_TRUE(NeverLogged(GoodKey));
    // Outcome values outside the known range fall back to "not checked", above it as well as
    // below.
    EXPECT_EQ(MetadataKeyStep::OutcomeText(3), UiTexts::MetadataKeyNotChecked());
    EXPECT_EQ(MetadataKeyStep::OutcomeText(-1), UiTexts::MetadataKeyNotChecked());
}

TEST_F(MetadataKeyTest, WhileATestRunsItsButtonIsBusy) {
    // With Hold set, the answer waits until SetResult is called. This keeps the test running long
    // enough to look at the busy button.
    http->Hold.emplace();
    http->Answer = [](const Core::HttpRequest&) {
        Core::HttpResponse response;
        response.StatusCode = 401;
        return response;
    };
    auto step = OpenKeyStep();
    TypeKey(step, GoodKey);
    Click(MetadataKeyStep::TestActionId);
    auto button = step->FindButtonActionById(MetadataKeyStep::TestActionId);
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_EQ(button->GetTitle(), UiTexts::MetadataKeyTestBusy());
    EXPECT_FALSE(step->ClickActionById(MetadataKeyStep::TestActionId));  // takes no click
    http->Hold->SetResult();
    ASSERT_TRUE(RunUntil([&] { return button->IsEnabled(); }));
    EXPECT_EQ(button->GetTitle(), UiTexts::MetadataKeyTest());
    EXPECT_EQ(LastToast(), UiTexts::MetadataKeyRefused());
    // Shows that the click made while the button was busy sent no second request.
    EXPECT_EQ(http->Requests, 1);
}

TEST_F(MetadataKeyTest, LeavingWhileATestRunsShowsNothingWhenItEnds) {
    http->Hold.emplace();
    http->Answer = [](const Core::HttpRequest&) {
        Core::HttpResponse response;
        response.StatusCode = 200;
        return response;
    };
    auto step = OpenKeyStep();
    auto screen = harness.TopActivity();
    TypeKey(step, GoodKey);
    Click(MetadataKeyStep::TestActionId);
    const auto shown = Toasts().size();  // the testing toast
    Press(KeyEvent::KeycodeBack);
    ASSERT_TRUE(screen->IsFinishing());
    http->Hold->SetResult();
    // The local pointer keeps the step alive after its screen has closed. Waiting for the button
    // shows that the held test has run to its end; comparing the toasts before that would prove
    // nothing.
    EXPECT_TRUE(RunUntil([&] { return step->FindButtonActionById(MetadataKeyStep::TestActionId)->IsEnabled(); }));
    EXPECT_EQ(Toasts().size(), shown);
}

TEST_F(MetadataKeyTest, SavingWritesTheTrimmedKeyThenClearsTheCache) {
    auto step = OpenKeyStep();
    TypeKey(step, "  " + GoodKey + "\t");
    Click(MetadataKeyStep::SaveActionId);
    // The wait is for the "saved" toast, after which the key is in the store and the cache has
    // been cleared once.
    ASSERT_TRUE(RunUntil([&] { return LastToast() == UiTexts::MetadataKeySaved(); }));
    EXPECT_EQ(StoredKey(), GoodKey);
    EXPECT_EQ(CacheClears(), 1);
    // The buttons stay as they were until the step is opened again.
    EXPECT_EQ(ButtonIds(step), (std::vector<std::int64_t>{100, 101, 103}));
    EXPECT_EQ(ButtonIds(OpenKeyStep()), (std::vector<std::int64_t>{100, 101, 103, 102}));

    // A failing write: its own toast, and the cache is left alone.
    failing->Fail = true;
    // No key is typed here. The reopened step starts with the stored key, so the click passes the
    // form check and reaches the failing write.
    auto again = OpenKeyStep();
    Click(MetadataKeyStep::SaveActionId);
    ASSERT_TRUE(RunUntil([&] { return LastToast() == TextFormat::Format(UiTexts::MetadataKeySaveFailed(), "disk full"); }));
    // Still the single clear from the first save: a write that fails must not empty the cache.
    EXPECT_EQ(CacheClears(), 1);
    EXPECT_TRUE(NeverLogged(GoodKey));
}

TEST_F(MetadataKeyTest, RemovingDeletesTheKeyAndClosesTheStep) {
    StoreKey(GoodKey);
    // Opened through the choice step, so that there is a step below to return to when the removal
    // closes this one.
    OpenStep([] { return std::make_shared<SetupChoiceStep>(); });
    Click(SetupChoiceStep::DirectActionId);
    auto step = Step<MetadataKeyStep>();
    ASSERT_TRUE(step);
    auto activity = harness.TopActivity();
    EXPECT_EQ(activity->GetSupportFragmentManager().GetBackStackEntryCount(), 1);

    failing->Fail = true;
    // A removal that fails reports the store's message and leaves the step open, so that the
    // second click can try again on the same step.
    Click(MetadataKeyStep::RemoveActionId);
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::MetadataKeyRemoveFailed(), "disk full"));
    EXPECT_EQ(Step<MetadataKeyStep>(), step);  // stays open

    failing->Fail = false;
    Click(MetadataKeyStep::RemoveActionId);
    EXPECT_EQ(LastToast(), UiTexts::MetadataKeyRemoved());
    EXPECT_FALSE(StoredKey());
    // One clear for two clicks: only the removal that succeeded clears the cache.
    EXPECT_EQ(CacheClears(), 1);
    EXPECT_TRUE(Step<SetupChoiceStep>());
    EXPECT_EQ(activity->GetSupportFragmentManager().GetBackStackEntryCount(), 0);
}

TEST_F(MetadataKeyTest, HelpLeadsThroughTheWizardToASecondKeyStepAndBackOut) {
    auto first = OpenKeyStep();
    Click(MetadataKeyStep::HelpActionId);
    auto intro = Step<SetupIntroStep>();
    ASSERT_TRUE(intro);
    // The information rows take neither focus nor clicks.
    for (const auto& row : intro->GetActions()) {
        // Checks both ways in: a row that cannot be selected is out of reach by keys, and a direct
        // click by id must be refused as well.
        EXPECT_FALSE(row->IsSelectable());
        EXPECT_FALSE(intro->ClickActionById(row->GetId()));
    }
    EXPECT_EQ(intro->GetActions().size(), 4u);
    Click(SetupIntroStep::ForwardActionId);
    auto info = Step<SetupInfoStep>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetActions().size(), 3u);
    Click(SetupInfoStep::ForwardActionId);
    auto second = Step<MetadataKeyStep>();
    ASSERT_TRUE(second);
    // The wizard puts a new key step on top and does not go back to the first, which waits at the
    // bottom of the stack.
    EXPECT_NE(second, first);

    Press(KeyEvent::KeycodeBack);
    // Going back must show the same instances as on the way in, in reverse order, and not new
    // copies of them.
    EXPECT_EQ(Step<SetupInfoStep>(), info);
    Press(KeyEvent::KeycodeBack);
    EXPECT_EQ(Step<SetupIntroStep>(), intro);
    // The back button does what Back does.
    Click(SetupIntroStep::BackActionId);
    EXPECT_EQ(Step<MetadataKeyStep>(), first);
}

TEST_F(MetadataKeyTest, TheChoiceGoesStraightToTheKeyOrThroughTheExplanationsOrBack) {
    // The wizard's first step on top of another step, as the maintenance page opens it.
    auto activity = OpenStep([] { return std::make_shared<MetadataKeyStep>(); });
    auto below = Step<MetadataKeyStep>();
    // Adds the step to the running activity's own fragment manager. The pending work and the
    // layout have to be done before the new step can be found and clicked.
    Platform::GuidedStepSupportFragment::Add(activity->GetSupportFragmentManager(), std::make_shared<SetupChoiceStep>());
    harness.RunUntilIdle();
    harness.Layout();
    auto choice = Step<SetupChoiceStep>();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->GetActions().size(), 3u);
    Click(SetupChoiceStep::DirectActionId);
    ASSERT_TRUE(Step<MetadataKeyStep>());
    // Both steps have the same type, so only comparing the pointers shows that a new one was
    // opened above the old.
    EXPECT_NE(Step<MetadataKeyStep>(), below);
    Press(KeyEvent::KeycodeBack);
    EXPECT_EQ(Step<SetupChoiceStep>(), choice);
    Click(SetupChoiceStep::GuideActionId);
    EXPECT_TRUE(Step<SetupIntroStep>());
    Press(KeyEvent::KeycodeBack);
    EXPECT_EQ(Step<SetupChoiceStep>(), choice);
    Click(SetupChoiceStep::LeaveActionId);
    // Leaving the wizard uncovers the step it was put on, as the same instance.
    EXPECT_EQ(Step<MetadataKeyStep>(), below);
}

}  // namespace
}  // namespace Tavro::App::Tests

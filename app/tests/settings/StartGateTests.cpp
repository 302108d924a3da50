/*
 * These tests drive the sign-in gate from key presses to its outcome: what the form shows, which
 * input it refuses, how failures are worded, and where a successful sign-in leads. The usual path
 * opens the gate, types an account known to the in-memory source, clicks the button and runs the
 * loop until the gate finishes or a toast appears. A mark taken just before the click separates
 * the starts it causes from earlier ones. The last two tests call the gate's static routines from
 * a bare host activity, covering the record notice and the handover back to the gate.
 */
#include <gtest/gtest.h>

#include "app/backend/BackendRecordActivity.h"
#include "app/browse/MainBrowseActivity.h"
#include "app/host/AppService.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/StartGateActivity.h"
#include "app/settings/StartGateStep.h"
#include "app/uikit/TextFormat.h"
#include "backend/contracts/BackendRecord.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/settings/PreferenceKeys.h"
#include "platform/widget/EditText.h"
#include "platform/widget/Toast.h"
#include "sources/webshare/WebshareApiException.h"
#include "SettingsTestSupport.h"

namespace Tavro::App::Tests {
namespace {

using Platform::KeyEvent;
using Resources::UiTexts;

// Expected flag words are compared whole with GetFlags, so an extra flag fails a test as surely as
// a missing one.
constexpr std::int32_t BringToTop = 0x24000000;
constexpr std::int32_t ClearTask = 0x10008000;

// A source whose sign-ins wait until the test lets them through.
class HeldSource : public Core::IStreamSource {
public:
    explicit HeldSource(std::shared_ptr<Core::Testing::InMemoryStreamSource> inner) : m_inner(std::move(inner)) {}
    void Release() { m_gate.TrySetResult(); }
    int SignIns = 0;

    std::string Id() const override { return m_inner->Id(); }
    Core::Task<Core::StreamSourceLoginResult> SignInAsync(Core::StreamSourceLogin login, Core::CancellationToken) override {
        ++SignIns;
        return Later(m_inner, m_gate.GetTask(), std::move(login));
    }
    Core::Task<std::shared_ptr<Core::IStreamSourceSession>> OpenSessionAsync(std::optional<std::string> token,
                                                                            Core::CancellationToken ct) override {
        return m_inner->OpenSessionAsync(std::move(token), ct);
    }
    Core::Task<Core::StreamSourceSearchResult> SearchAsync(std::string query, std::int32_t offset, std::int32_t limit,
                                                           std::optional<std::string> filter, Core::CancellationToken ct) override {
        return m_inner->SearchAsync(std::move(query), offset, limit, std::move(filter), ct);
    }
    Core::Task<std::vector<std::shared_ptr<const Core::ISearchSuggestion>>> SuggestAsync(std::string query,
                                                                                        Core::CancellationToken ct) override {
        return m_inner->SuggestAsync(std::move(query), ct);
    }
    Core::Task<Core::ResolvedLink> ResolveProtectedLinkAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                             std::optional<std::string> password,
                                                             Core::CancellationToken ct) override {
        return m_inner->ResolveProtectedLinkAsync(std::move(item), std::move(password), ct);
    }

private:
    // Static, with the inner source passed as a shared pointer, so the suspended coroutine keeps
    // what it needs alive without relying on the wrapper.
    static Core::Task<Core::StreamSourceLoginResult> Later(std::shared_ptr<Core::Testing::InMemoryStreamSource> inner,
                                                           Core::Task<> gate, Core::StreamSourceLogin login) {
        co_await gate;
        auto signingIn = inner->SignInAsync(std::move(login));
        co_return co_await signingIn;
    }
    std::shared_ptr<Core::Testing::InMemoryStreamSource> m_inner;
    Core::TaskCompletionSource<> m_gate;
};

class StartGateTest : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        // The one account most tests sign in with; another password for it makes the source
        // refuse.
        memorySource->AddAccount("viewer", "secret");
    }

    // Starts a new gate on every call, so looped cases begin with a fresh form on top of the
    // earlier ones. A wrong step is recorded as a failure but still returned as null, so a caller
    // that goes on to use the pointer depends on the gate having opened.
    std::shared_ptr<StartGateStep> OpenGate() {
        Open(StartGateActivity::ClassName);
        auto step = Step<StartGateStep>();
        EXPECT_TRUE(step);
        return step;
    }
    void Select(std::int64_t id) {
        auto step = Step();
        // The list selects by position, not by id, so the id is translated first. The layout that
        // follows lets the selection take effect before a key is sent.
        step->SetSelectedActionPosition(step->FindActionPositionById(id));
        harness.Layout();
    }
    // Opens the row's field with the centre key, types and confirms with Enter.
    void Type(std::int64_t id, const std::string& text) {
        Select(id);
        Press(KeyEvent::KeycodeDpadCenter);
        // Proves that the centre key opened an editor; without one, the typed text would go
        // nowhere useful.
        ASSERT_TRUE(dynamic_cast<Platform::EditText*>(harness.FocusedView()));
        harness.TypeText(text);
        Press(KeyEvent::KeycodeEnter);
    }
    // Types both values by keys (Enter in the e-mail field goes on into the password field).
    void TypeBoth(const std::string& email, const std::string& password) {
        Type(StartGateStep::EmailActionId, email);
        // The password goes in without selecting its row, which works because Enter has already
        // moved the focus there. The final Enter ends the editing but does not sign in, so tests
        // still click the button.
        ASSERT_TRUE(dynamic_cast<Platform::EditText*>(harness.FocusedView()));
        harness.TypeText(password);
        Press(KeyEvent::KeycodeEnter);
    }
    bool GateOnTop() const {
        // A finishing gate does not count, so this tells a form that stays open from one that is
        // about to close.
        auto top = harness.TopActivity();
        return top && top->GetComponentName() == StartGateActivity::ClassName && !top->IsFinishing();
    }
    std::optional<std::string> StoredToken() const { return store->GetValueAsync(AppService::SourceCredentialsKey).Result(); }
};

TEST_F(StartGateTest, TheFormHasTheAccountRowsAndTheSignInButton) {
    auto step = OpenGate();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetGuidance().Title, UiTexts::StartGateTitle());
    EXPECT_EQ(step->GetGuidance().Description, "");
    EXPECT_EQ(step->GetGuidance().Breadcrumb, UiTexts::AppName());
    EXPECT_TRUE(step->GetGuidance().Icon);
    ASSERT_EQ(step->GetActions().size(), 2u);
    // The e-mail row comes first and the password row second, and the differing input types keep
    // the two fields from being swapped unnoticed.
    EXPECT_EQ(step->GetActions()[0]->GetDescriptionEditInputType(), 0x21);
    EXPECT_EQ(step->GetActions()[1]->GetDescriptionEditInputType(), 0x80081);
    ASSERT_EQ(step->GetButtonActions().size(), 1u);
    EXPECT_EQ(step->GetButtonActions()[0]->GetId(), StartGateStep::SignInActionId);
    // Without its activity the form cannot be built.
    auto detached = std::make_shared<StartGateStep>();
    EXPECT_THROW(detached->OnCreate(nullptr), Core::InvalidOperationException);
}

TEST_F(StartGateTest, ThePasswordShowsOneBulletPerCharacterUpToTwelve) {
    struct Case {
        std::size_t length;
        std::size_t bullets;
    };
    // The cases cover nothing typed, a short value, the exact limit and a value above it: 20
    // characters still give 12 bullets, so the row does not reveal the length of a long password.
    for (const auto& c : std::vector<Case>{{0, 0}, {3, 3}, {12, 12}, {20, 12}}) {
        SCOPED_TRACE(c.length);
        auto step = OpenGate();
        const std::string password(c.length, 'p');
        Type(StartGateStep::PasswordActionId, password);
        std::string expected;
        for (std::size_t i = 0; i < c.bullets; ++i) expected += "\u2022";
        auto row = step->FindActionById(StartGateStep::PasswordActionId);
        // The fallback "?" separates a missing description from an empty one. For length 0 the row
        // must hold an empty text, not no text.
        EXPECT_EQ(row->GetDescription().value_or("?"), expected);
        EXPECT_EQ(row->DisplayDescription(), expected);
    }
    // Characters, not bytes.
    EXPECT_EQ(StartGateStep::MaskPassword("\u011b\u0161\u010d"), "\u2022\u2022\u2022");
}

TEST_F(StartGateTest, BlankValuesAskForBothBeforeAnySignIn) {
    struct Case {
        const char* email;
        const char* password;
    };
    // Each case blanks one value and keeps the other valid, so either one alone must stop the
    // sign-in. Whitespace counts as blank for the password too, although a password that is not
    // blank keeps its spaces.
    for (const auto& c : std::vector<Case>{{"", "secret"}, {"   ", "secret"}, {"viewer", ""}, {"viewer", " \t "}}) {
        SCOPED_TRACE(std::string(c.email) + "/" + c.password);
        auto step = OpenGate();
        // Setting the descriptions directly skips the editors, so the check has to work on what
        // the rows hold.
        step->FindActionById(StartGateStep::EmailActionId)->SetDescription(std::string(c.email));
        step->FindActionById(StartGateStep::PasswordActionId)->SetDescription(std::string(c.password));
        // Reading the count also flushes earlier toasts, so exactly one more after the click
        // belongs to this press.
        const auto before = Toasts().size();
        Click(StartGateStep::SignInActionId);
        ASSERT_EQ(Toasts().size(), before + 1);
        EXPECT_EQ(Toasts().back().Text, UiTexts::StartGateValuesMissing());
        EXPECT_EQ(Toasts().back().Duration, Platform::Toast::LengthLong);
        EXPECT_TRUE(GateOnTop());
    }
    // Checked after the loop, so a sign-in started by any of the four cases would show here.
    EXPECT_EQ(memorySource->SignInCount(), 0);
}

TEST_F(StartGateTest, EachFailureKindHasItsPrefixAndNothingIsKept) {
    using Operation = Core::Testing::InMemoryStreamSource::Operation;
    struct Case {
        const char* name;
        std::exception_ptr failure;  // none: the source refuses the password
        Resources::UiFormatText<1> prefix;
    };
    // The first two cases expect the same prefix: the provider's own exception and the general
    // source exception are reported alike. The last has no exception at all, and there the source
    // gets a wrong password and yields no session.
    const std::vector<Case> cases = {
        {"source error", std::make_exception_ptr(Sources::Webshare::WebshareApiException("login", "FATAL", "LOGIN_FATAL_1", "Bad login")),
         UiTexts::StartGateSourceRefused()},
        {"core source error", std::make_exception_ptr(Core::StreamSourceException("refused")), UiTexts::StartGateSourceRefused()},
        {"network", std::make_exception_ptr(Core::HttpRequestException("offline")), UiTexts::StartGateNetworkFailed()},
        {"argument", std::make_exception_ptr(Core::ArgumentException("bad value", "login")), UiTexts::StartGateInputRefused()},
        {"no session", nullptr, UiTexts::StartGateNoSession()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass, because the same source serves all the cases. The null of the last
        // case leaves the outcome to the password check.
        memorySource->SetFailure(Operation::SignIn, c.failure);
        OpenGate();
        TypeBoth("viewer", c.failure ? "secret" : "wrong-pass");
        Click(StartGateStep::SignInActionId);
        // Used when nothing was thrown and there is no exception text to show. Otherwise the
        // expected message is the exception's own what(), rethrown here because an exception_ptr
        // cannot be read directly.
        std::string message = "The sign-in gave no session.";
        if (c.failure) {
            try {
                std::rethrow_exception(c.failure);
            } catch (const std::exception& error) {
                message = error.what();
            }
        }
        EXPECT_EQ(LastToast(), TextFormat::Format(c.prefix, message));
        EXPECT_EQ(Toasts().back().Duration, Platform::Toast::LengthLong);
        EXPECT_TRUE(GateOnTop());
        EXPECT_FALSE(StoredToken());
        // A failed attempt must not count as a completed startup; the successful sign-ins tested
        // further on turn this result to true.
        EXPECT_FALSE(MainApplication::StartupTask().Result());
    }
    // Run after the loop, so the records of all five failures are searched, including exception
    // messages and properties. The user name must stay out of the log as well as the passwords.
    EXPECT_TRUE(NeverLogged("secret"));
    EXPECT_TRUE(NeverLogged("wrong-pass"));
    EXPECT_TRUE(NeverLogged("viewer"));
}

TEST_F(StartGateTest, ASecondPressWhileASignInRunsIsIgnored) {
    auto held = std::make_shared<HeldSource>(memorySource);
    source = held;
    // The gate resolves its source from the provider, so the wrapper has to be registered before
    // the form opens.
    BuildServices();
    auto step = OpenGate();
    TypeBoth("viewer", "secret");
    Click(StartGateStep::SignInActionId);
    // Click runs the loop until idle, yet the sign-in is still pending because the gate is held.
    // That makes the second press certain to land during the first sign-in, with no timing
    // involved.
    EXPECT_TRUE(step->IsSigningIn());
    Click(StartGateStep::SignInActionId);
    held->Release();
    ASSERT_TRUE(RunUntil([&] { return !step->IsSigningIn(); }));
    // One arrival at the wrapper shows that the form itself dropped the second press. The inner
    // count confirms that the first went through after the release.
    EXPECT_EQ(held->SignIns, 1);
    EXPECT_EQ(memorySource->SignInCount(), 1);
}

TEST_F(StartGateTest, ASignInKeepsTheSessionAndRoutesOn) {
    struct Case {
        const char* name;
        bool updateOffered, updateFails, setupNeeded;
        std::optional<std::string> opened;  // none: nothing
        std::int32_t flags;
    };
    // Set-up is needed in the first and last cases as well, yet neither opens it: an offered
    // update ends the routing early, and a failing update check falls back to the catalogue. A
    // failure in routing therefore does not undo the sign-in.
    const std::vector<Case> cases = {
        {"update offer takes over", true, false, true, std::nullopt, 0},
        {"metadata set-up", false, false, true, std::string(MetadataSetupActivity::ClassName), 0},
        {"catalogue", false, false, false, std::string(MainBrowseActivity::ClassName), BringToTop},
        {"routing fails", false, true, true, std::string(MainBrowseActivity::ClassName), BringToTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        updateOffered = c.updateOffered;
        updateFails = c.updateFails;
        setupNeeded = c.setupNeeded;
        // Stored before every pass so that its removal at the end is the work of this sign-in.
        settings->SetAsync(std::string(Core::PreferenceKeys::AccountReminderShownKey), std::string("1:2030-01-01")).Wait();
        // The startup result and the cached session are reset because the previous pass left both
        // in the signed-in state, which would let the later checks pass on old values.
        MainApplication::SetStartupFailed();
        AppServiceCache::SetSession(nullptr);
        OpenGate();
        // Kept by pointer because routing may put another activity on top, and the gate's
        // finishing is what marks the end.
        auto gate = harness.TopActivity();
        TypeBoth("viewer", "secret");
        const auto mark = Mark();
        Click(StartGateStep::SignInActionId);
        ASSERT_TRUE(RunUntil([&] { return gate->IsFinishing(); }));
        const auto started = StartedSince(mark);
        if (c.opened) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].GetComponent().value_or(""), *c.opened);
            EXPECT_EQ(started[0].GetFlags(), c.flags);
            if (*c.opened == MainBrowseActivity::ClassName) {
                EXPECT_EQ(started[0].GetStringExtra(MainBrowseActivity::ExtraText), "viewer");
            }
        } else {
            // With an update offer the gate closes without starting anything itself.
            EXPECT_TRUE(started.empty());
        }
        EXPECT_TRUE(MainApplication::StartupTask().Result());
        EXPECT_EQ(MainApplication::LastStartupOutcome(), MainApplication::StartupOutcome::Restored);
        ASSERT_TRUE(AppServiceCache::Session());
        EXPECT_EQ(AppServiceCache::Session()->UserName(), "viewer");
        EXPECT_TRUE(StoredToken());
        EXPECT_FALSE(settings->GetAsync(std::string(Core::PreferenceKeys::AccountReminderShownKey)).Result());
    }
    // The second and third cases make one call each. The first stops at the offer and the fourth
    // fails before reaching the check, so four sign-ins give 2.
    EXPECT_EQ(setupChecks, 2);  // not after an update offer, nor after a failed routing
    EXPECT_TRUE(logs->Contains("routing after the sign-in failed"));
    EXPECT_TRUE(NeverLogged("secret"));
}

TEST_F(StartGateTest, AutofilledValuesCountAndOnlyTheEmailIsTrimmed) {
    // The password's spaces are part of the account, so trimming it would make the source refuse.
    // The e-mail is the opposite: the row holds "  second \t" and must arrive as "second".
    memorySource->AddAccount("second", "  spaced pass ");
    auto step = OpenGate();
    // Filled without an edit, as autofill does.
    step->FindActionById(StartGateStep::EmailActionId)->SetDescription(std::string("  second \t"));
    step->FindActionById(StartGateStep::PasswordActionId)->SetDescription(std::string("  spaced pass "));
    auto gate = harness.TopActivity();
    Click(StartGateStep::SignInActionId);
    ASSERT_TRUE(RunUntil([&] { return gate->IsFinishing(); }));
    EXPECT_EQ(memorySource->SignInCount(), 1);
    ASSERT_TRUE(AppServiceCache::Session());
    // The session's name shows which account was matched, and with it that the e-mail was trimmed
    // before the sign-in.
    EXPECT_EQ(AppServiceCache::Session()->UserName(), "second");
}

TEST_F(StartGateTest, TabInTheEmailFieldMovesToThePasswordElsewhereItIsLeftAlone) {
    auto step = OpenGate();
    Select(StartGateStep::EmailActionId);
    Press(KeyEvent::KeycodeDpadCenter);
    harness.TypeText("viewer");
    // Key down and key up are sent apart because the focus moves between them: the press happens
    // in the e-mail field and the release arrives in the password field, which must not treat it
    // as a new TAB.
    EXPECT_TRUE(harness.KeyDown(KeyEvent::KeycodeTab));
    harness.RunUntilIdle();
    auto* field = dynamic_cast<Platform::EditText*>(harness.FocusedView());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsPasswordType());
    EXPECT_TRUE(harness.KeyUp(KeyEvent::KeycodeTab));  // swallowed in the next field
    // Leaving the field with TAB must store the typed text just as Enter does.
    EXPECT_EQ(step->FindActionById(StartGateStep::EmailActionId)->GetDescription().value_or(""), "viewer");
    harness.TypeText("secret");
    Press(KeyEvent::KeycodeEnter);
    // Out of the fields TAB keeps the platform's meaning: the gate does not take it.
    Platform::View* before = harness.FocusedView();
    // The next check means something only if no editor has the focus, so this is fatal.
    ASSERT_FALSE(dynamic_cast<Platform::EditText*>(before));
    Press(KeyEvent::KeycodeTab);
    EXPECT_EQ(harness.FocusedView(), before);
    EXPECT_FALSE(step->IsEditing());
    // The row shows the mask, six bullets for "secret", and the later TAB has not disturbed it.
    EXPECT_EQ(step->FindActionById(StartGateStep::PasswordActionId)->GetDescription(), StartGateStep::MaskPassword("secret"));
}

TEST_F(StartGateTest, TheRecordCheckOpensTheNoticeOnlyWhenItIsNew) {
    namespace Contracts = BackendServices::Contracts;
    struct Case {
        const char* name;
        std::optional<std::string> acknowledged;
        bool takesOver;
    };
    // The notice is skipped when the acknowledged key equals the current one, whatever its letter
    // case. A missing key or a different one opens it.
    const std::vector<Case> cases = {
        {"never acknowledged", std::nullopt, true},
        {"acknowledged", Contracts::BackendRecord::DefaultKey(), false},
        {"acknowledged in capitals", std::string(), false},
        {"an older notice acknowledged", std::string("0123abcd"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> stored = c.acknowledged;
        if (stored && stored->empty()) {
            stored = Contracts::BackendRecord::DefaultKey();
            // The cast to unsigned char is required because std::toupper is undefined for negative
            // values other than EOF, which a plain char can hold.
            for (auto& ch : *stored) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        // Written on every pass, including the case without a value, so that the acknowledgement
        // of one pass does not carry over into the next.
        settings->SetAsync(std::string(Core::PreferenceKeys::BackendRecordAcknowledgedKey), stored).Wait();
        // No root step is wanted, since the caller is there just to be finished or left open.
        StepHostActivity::MakeRoot = nullptr;
        auto caller = Open(StepHostActivity::ClassName);
        const auto mark = Mark();
        auto refresh = StartGateStep::RefreshAsync(caller);
        ASSERT_TRUE(RunUntil([&] { return refresh.IsCompleted(); }));
        // The result tells the caller whether to stop: true goes together with a finished caller
        // and one started notice, false with an open caller and no start.
        EXPECT_EQ(refresh.Result(), c.takesOver);
        EXPECT_EQ(caller->IsFinishing(), c.takesOver);
        const auto started = StartedSince(mark);
        if (c.takesOver) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].GetComponent().value_or(""), BackendRecordActivity::ClassName);
            EXPECT_EQ(started[0].GetFlags(), ClearTask);
            EXPECT_EQ(started[0].GetStringExtra(BackendRecordActivity::ExtraKey), Contracts::BackendRecord::DefaultKey());
            EXPECT_EQ(started[0].GetStringExtra(BackendRecordActivity::ExtraText), Contracts::BackendRecord::DefaultText());
        } else {
            EXPECT_TRUE(started.empty());
        }
    }
    // The call stands outside the EXPECT_THROW, so the null caller must be reported through the
    // task, not thrown by the call itself.
    auto missing = StartGateStep::RefreshAsync(nullptr);
    EXPECT_THROW(missing.Result(), Core::ArgumentNullException);
}

TEST_F(StartGateTest, HandingOverRemovesTheTokenAndOpensTheGate) {
    // An existing token makes the removal visible; with an empty store the later check would pass
    // without any work being done.
    store->SetValueAsync(AppService::SourceCredentialsKey, "old-token").Wait();
    StepHostActivity::MakeRoot = nullptr;
    auto caller = Open(StepHostActivity::ClassName);
    const auto mark = Mark();
    auto handing = StartGateActivity::RunAsync(caller);
    ASSERT_TRUE(RunUntil([&] { return handing.IsCompleted(); }));
    // Rethrows a failure of the handover, which completion alone would not reveal.
    handing.Wait();
    EXPECT_FALSE(StoredToken());
    EXPECT_TRUE(caller->IsFinishing());
    const auto started = StartedSince(mark);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].GetComponent().value_or(""), StartGateActivity::ClassName);
    // The gate starts without flags and the caller closes itself, unlike the record notice, whose
    // start carries ClearTask.
    EXPECT_EQ(started[0].GetFlags(), 0);
    EXPECT_TRUE(GateOnTop());
    // As with the record check, the null caller surfaces when the task is waited on.
    auto missing = StartGateActivity::RunAsync(nullptr);
    EXPECT_THROW(missing.Wait(), Core::ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::App::Tests

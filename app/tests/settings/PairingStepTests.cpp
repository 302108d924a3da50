/*
 * Exercises phone pairing from its helper functions up to the whole settings step. The first tests
 * call static functions for the QR bitmap, the link escaping, the remaining time and the restart
 * choice. The later ones open the step in an activity harness, where a scripted HTTP stub plays
 * the backend and the test moves the clock by hand. Opening the step creates a session, polls then
 * take answers from the script one by one, and a delivered payload leads to a dialog, changed
 * settings and a toast. Script, payload and base address have to be set before the step that uses
 * them is opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/backend/BackendClient.h"
#include "app/host/LauncherActivity.h"
#include "app/settings/PairingQrStep.h"
#include "app/settings/QrCodeImage.h"
#include "app/settings/StartGateStep.h"
#include "app/uikit/TextFormat.h"
#include "backend/contracts/PairingProtocol.h"
#include "backend/contracts/PairingValueDefinition.h"
#include "core/Errors.h"
#include "core/library/StorageError.h"
#include "core/settings/PreferenceKeys.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QrCode.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/ImageView.h"
#include "SettingsTestSupport.h"

namespace Tavro::App::Tests {
namespace {

namespace Contracts = BackendServices::Contracts;
using Contracts::PairingNames;
using Contracts::PairingPayload;
using Resources::UiTexts;
using namespace std::chrono_literals;

// The stub hands out this same id for each session and also seals the delivery with it, so the
// step can open the payload with the id from its ticket.
constexpr const char* SessionId = "s3ss10n-0123456789";
// An https address. The tests further down show that a plain http address leaves pairing
// unavailable even though a client is registered.
constexpr const char* BackendBase = "https://backend.example.com/";
// Registered for the memory source's account and sent in the delivered credentials, so the sign-in
// succeeds. It is also the text searched for in the log.
constexpr const char* SourcePassword = "source-password-42";

// "YYYY-MM-DDTHH:MM:SSZ"
std::string IsoText(std::chrono::system_clock::time_point at) {
    // Flooring to days gives midnight UTC, and what is left after subtracting it is the time of
    // day. Fractions of a second are dropped, so 10:00:05.900 is written as 10:00:05Z.
    const auto day = std::chrono::floor<std::chrono::days>(at);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(at - day)};
    // The text takes 20 characters plus the terminator for a four-digit year, so 32 bytes leave
    // room.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return text;
}

// ---- the QR picture and the texts ----

TEST(PairingQrImage, SizesFollowTheDensityAndTheModules) {
    // The side is 220 units times the density: 220 * 2.0 = 440 and 220 * 1.5 = 330.
    EXPECT_EQ(PairingQrStep::QrSizePixels(2.0f), 440);
    EXPECT_EQ(PairingQrStep::QrSizePixels(1.5f), 330);
    // The division drops the rest: 440 / 33 = 13.3 gives 13. Whole pixels keep the modules equally
    // large.
    EXPECT_EQ(QrCodeImage::ModulePixels(440, 33), 13);
    // 20 / 33 would give 0 and an empty picture, hence the lower limit of one pixel.
    EXPECT_EQ(QrCodeImage::ModulePixels(20, 33), 1);  // never below one pixel
}

// The exception is caught by hand because the name of the rejected parameter matters too, not just
// the type.
TEST(PairingQrImage, AnEmptyTextIsAnArgumentError) {
    try {
        (void)QrCodeImage::Create("", 440);
        // Reached only when Create returns normally. An exception of another type leaves the try
        // block and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const Core::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "text");
    }
}

// Escaping has to leave a finished link as it is, or the phone would open a different address. A
// percent sign followed by two hex digits therefore passes through, while the one at the end of
// "100%" becomes %25.
TEST(PairingQrImage, CharactersOutsideTheUriSetsArePercentEncoded) {
    struct Case {
        std::string Text;
        std::string Escaped;
    };
    // The last row holds reserved and unreserved URI characters, which keep their meaning only if
    // they stay unescaped.
    const std::vector<Case> cases{
        {"https://backend.example.com/pair?code=AB12-CD34", "https://backend.example.com/pair?code=AB12-CD34"},
        {"a b", "a%20b"},
        {"x<y>\"z\"", "x%3Cy%3E%22z%22"},
        {"\xC3\xBC", "%C3%BC"},                      // UTF-8, byte by byte
        {"code=a%20b%2Fc", "code=a%20b%2Fc"},        // an escaped link is not escaped twice
        {"100%", "100%25"},                          // a lone percent sign is
        {"!$&'()*+,;=:@[]#~._-", "!$&'()*+,;=:@[]#~._-"},
    };
    for (const auto& c : cases) EXPECT_EQ(QrCodeImage::EscapeText(c.Text), c.Escaped) << c.Text;
}

// The expected modules come from encoding the escaped link separately. The space in the link makes
// the raw and the escaped text differ, so a bitmap drawn from the raw text would not match.
TEST(PairingQrImage, TheBitmapDrawsTheEscapedTextsModulesWithTheQuietZone) {
    const std::string link = "https://backend.example.com/pair?code=AB12 CD34";
    const auto code = Platform::QrCode::Encode(QrCodeImage::EscapeText(link));
    ASSERT_TRUE(code);
    const auto bitmap = QrCodeImage::Create(link, 440);
    ASSERT_TRUE(bitmap);
    // The requested 440 pixels are divided by the code's own modules, without the quiet zone. The
    // finished bitmap is therefore one module size times SideModules(), not necessarily 440.
    const int module = QrCodeImage::ModulePixels(440, code->ModuleCount());
    ASSERT_EQ(bitmap->GetWidth(), module * code->SideModules());
    ASSERT_EQ(bitmap->GetHeight(), bitmap->GetWidth());
    const int quiet = Platform::QrCode::QuietZoneModules;
    // Starts at -quiet so the border is compared too; IsDark has to answer for coordinates outside
    // the code as well.
    for (int y = -quiet; y < code->ModuleCount() + quiet; ++y) {
        for (int x = -quiet; x < code->ModuleCount() + quiet; ++x) {
            // Samples the middle of each module. Adding quiet moves the code's coordinates to the
            // bitmap's origin: with 13-pixel modules, x = -quiet reads column 6 and x = -quiet + 1
            // reads column 19.
            const auto pixel = bitmap->GetPixel((x + quiet) * module + module / 2, (y + quiet) * module + module / 2);
            const bool dark = pixel == Platform::Color::Black;
            ASSERT_EQ(dark, code->IsDark(x, y)) << x << "," << y;
        }
    }
}

// A started minute counts as a whole one, so 61 s reads as 2 minutes and 1 s still as 1. At zero
// or below the text is empty instead of showing 0 or a negative number.
TEST(PairingTexts, RemainingMinutesRoundUp) {
    Platform::Culture::SetCurrent("en-US");
    // Adding 0s turns the day-precision time into one with seconds. The fixed date keeps the cases
    // independent of the real clock.
    const auto now = std::chrono::sys_days{std::chrono::year{2026} / 1 / 1} + 0s;
    struct Case {
        std::chrono::seconds Left;
        std::string Text;
    };
    const std::vector<Case> cases{
        {60s, TextFormat::Format(UiTexts::PairingRemaining(), 1)},
        {61s, TextFormat::Format(UiTexts::PairingRemaining(), 2)},
        {1s, TextFormat::Format(UiTexts::PairingRemaining(), 1)},
        {600s, TextFormat::Format(UiTexts::PairingRemaining(), 10)},
        {0s, ""},
        {-30s, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PairingQrStep::FormatRemaining(now + c.Left, now), c.Text) << c.Left.count();
}

// Both conditions are needed: the step was opened from the start gate, and the sign-in succeeded.
// An empty SignedIn means there was no sign-in result, and it counts like a refused one.
TEST(PairingRestart, OnlyTheStartGatesStepAfterASignInRestarts) {
    struct Case {
        bool Flag;
        std::optional<bool> SignedIn;
        bool Restart;
    };
    const std::vector<Case> cases{
        {true, true, true}, {true, false, false}, {true, std::nullopt, false},
        {false, true, false}, {false, false, false}, {false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The first number is the same in each case, so only the flag and the sign-in result can
        // change the outcome. The message prints has_value() last, because a refused and an absent
        // sign-in both print 0 before it.
        EXPECT_EQ(PairingQrStep::ShouldRestart(c.Flag, BackendSetup{3, c.SignedIn}), c.Restart)
            << c.Flag << c.SignedIn.value_or(false) << c.SignedIn.has_value();
    }
}

// ---- the step against a scripted backend ----

enum class Poll { Pending, Delivered, NotFound, Null, ServerError };

// A step that is not the root, so that closing it shows the step below.
class PairingStepTest : public SettingsScreenTest {
protected:
    // The logger factory, the account and the extra registration are set before BuildServices,
    // which needs them in place. The HTTP answer can follow, since no step has sent a request yet.
    void SetUp() override {
        SettingsScreenTest::SetUp();
        Core::LoggerFactory::SetDefault(loggers);
        memorySource->AddAccount("account", SourcePassword);
        // Reads base when the services are built, not when the lambda is made. A test can
        // therefore change base and call BuildServices again; with an empty base no client is
        // registered at all.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            if (base) services.AddSingleton<BackendClient>(std::make_shared<BackendClient>(http, *base, loggers));
        };
        BuildServices();
        http->Answer = [this](const Core::HttpRequest& request) { return Answer(request); };
    }
    // The default logger factory is shared by the whole process, so it is cleared before the base
    // class takes the fixture down. Otherwise later tests would keep logging into this one's.
    void TearDown() override {
        Core::LoggerFactory::SetDefault(nullptr);
        SettingsScreenTest::TearDown();
    }

    // Plays the backend. A URL ending in /pairing/sessions creates a session, and any other
    // request counts as a poll and uses up one script entry.
    Core::HttpResponse Answer(const Core::HttpRequest& request) {
        Core::HttpResponse response;
        if (request.Url.ends_with("/pairing/sessions")) {
            ++sessions;
            // Kept so a test can see which restart flag the step sent. A request without the field
            // throws here instead of passing unnoticed.
            restartSent = nlohmann::json::parse(request.Content->Data).at("restart").get<bool>();
            // Uses the harness clock, so advancing it brings the expiry closer. With the default
            // lifetime the session ends 600 s after this request.
            const auto expires = harness.Clock().WallNow() + lifetime;
            response.StatusCode = 200;
            response.Body =
                nlohmann::json{{"session", {{"id", SessionId}, {"expiresAt", IsoText(expires)}}}}.dump();
            return response;
        }
        ++polls;
        // An exhausted script answers Pending. A test that scripts one answer thus sees the
        // polling settle back to waiting afterwards.
        const Poll next = script.empty() ? Poll::Pending : script.front();
        if (!script.empty()) script.pop_front();
        switch (next) {
            case Poll::Pending: response.StatusCode = 204; break;
            case Poll::NotFound: response.StatusCode = 404; break;
            case Poll::ServerError: response.StatusCode = 500; break;
            // A successful status with a JSON null as its body: valid JSON, but no delivery in it.
            case Poll::Null:
                response.StatusCode = 200;
                response.Body = "null";
                break;
            case Poll::Delivered: {
                // The key arrives with the poll itself, so the payload can be sealed for exactly
                // the step that is asking. Payload is read at this moment, not when the script was
                // filled.
                const std::string clientKey = nlohmann::json::parse(request.Content->Data).at("clientKey");
                response.StatusCode = 200;
                response.Body = Contracts::PairingProtocol::Seal(payload.ToJson(), SessionId, clientKey).ToJson();
                break;
            }
        }
        return response;
    }

    // The start gate with the pairing step on top (from its button when fromGate is set).
    std::shared_ptr<PairingQrStep> OpenPairing(bool fromGate) {
        // The gate becomes the root and the pairing step lies above it, so closing the step can be
        // told apart from closing the screen.
        OpenStep([] { return std::make_shared<StartGateStep>(); });
        if (fromGate) {
            // Going through the button sets the step's restart flag; the direct way below leaves
            // it false.
            Click(StartGateStep::PairingActionId);
        } else {
            Platform::GuidedStepSupportFragment::Add(harness.TopActivity()->GetSupportFragmentManager(),
                                                     std::make_shared<PairingQrStep>());
            // Runs the queued work that adds the step, then lays the screen out, so the rows and
            // the icon can be read right away.
            harness.RunUntilIdle();
            harness.Layout();
        }
        return Step<PairingQrStep>();
    }
    // Runs until the step has polled that many times and handled the last answer: the run ended
    // or waits for its next poll.
    bool PolledTimes(int count) {
        // The step is looked up once before waiting, so the check below still works if it leaves
        // the screen meanwhile.
        auto step = Step<PairingQrStep>();
        if (!step) return false;
        return RunUntil([&] {
            // The count alone is not enough: it rises while the request is being answered, before
            // the step has changed its rows.
            if (polls < count) return false;
            if (!step->IsRunning()) return true;
            // A timer due exactly one poll interval from now means the loop has handled the answer
            // and just begun to wait. Any other due time keeps the harness running.
            const auto due = harness.Clock().NextDue();
            return due && *due == harness.Clock().SteadyNow() + PairingQrStep::PollInterval;
        });
    }
    // Waits until the next poll is due, then lets it run.
    void NextPoll() {
        // Taken before the clock moves, because advancing it may already send the poll.
        const int before = polls;
        harness.Advance(PairingQrStep::PollInterval);
        ASSERT_TRUE(PolledTimes(before + 1));
    }

    // A missing row gives "<no row>", so it cannot be mistaken for a row whose title is empty,
    // which some cases expect.
    std::string Title(const std::shared_ptr<PairingQrStep>& step, std::int64_t id) const {
        auto action = step->FindActionById(id);
        return action ? action->GetTitle() : std::string("<no row>");
    }
    std::string Description(const std::shared_ptr<PairingQrStep>& step, std::int64_t id) const {
        auto action = step->FindActionById(id);
        return action ? action->GetDescription().value_or(std::string()) : std::string("<no row>");
    }
    // The icon view can also hold another picture, so the QR code is recognised by its content
    // description rather than by the presence of an icon.
    static bool ShowsQr(const std::shared_ptr<PairingQrStep>& step) {
        auto* icon = step->GetGuidanceStylist() ? step->GetGuidanceStylist()->GetIconView() : nullptr;
        return icon && icon->GetContentDescription() == std::optional<std::string>(UiTexts::PairingQrDescription());
    }
    // Only the distance to the expiry matters to the text, so any current time does as the base.
    std::string Remaining(std::chrono::seconds left) {
        const auto now = harness.Clock().WallNow();
        return PairingQrStep::FormatRemaining(now + left, now);
    }

    // Empty means that no backend client is registered. A change takes effect at the next
    // BuildServices.
    std::optional<std::string> base = std::string(BackendBase);
    std::chrono::seconds lifetime = 600s;
    // One entry is used per poll, from the front.
    std::deque<Poll> script;
    // One setting and two credentials, which the success toast counts as three entries.
    PairingPayload payload{{{"ui.language", "cs"}},
                           {{std::string(PairingNames::SourceUserNameSetting), "account"},
                            {std::string(PairingNames::SourcePasswordSetting), SourcePassword}}};
    // Counts the sessions created in the whole test, so a test that opens several steps sees the
    // sum. The poll counter below is set back by the tests that loop over cases.
    int sessions = 0;
    int polls = 0;
    // The flag from the latest session request; empty until one was sent.
    std::optional<bool> restartSent;
};

// A server error is treated as passing: the code stays and polling goes on. An unknown session, an
// unreadable answer and a delivery end the loop, and only the delivery keeps the QR code.
TEST_F(PairingStepTest, EachPollAnswerSetsTheRowsTheQrCodeAndWhetherPollingGoesOn) {
    struct Case {
        Poll Answer;
        std::string CodeTitle;  // "" = the ticket's code
        std::string StatusTitle;
        bool Qr;
        bool Running;
    };
    const std::vector<Case> cases{
        {Poll::Pending, "", UiTexts::PairingWaiting(), true, true},
        {Poll::ServerError, "", UiTexts::PairingConnectionProblem(), true, true},
        {Poll::NotFound, UiTexts::PairingCodeExpired(), UiTexts::PairingRequestNewCode(), false, false},
        {Poll::Null, UiTexts::PairingInvalidAnswer(), "", false, false},
        {Poll::Delivered, "", UiTexts::PairingWaiting(), true, false},
    };
    for (const auto& c : cases) {
        const int name = static_cast<int>(c.Answer);
        // Set before the step opens, since the first poll follows the session without waiting for
        // an interval.
        script = {c.Answer};
        polls = 0;
        auto step = OpenPairing(false);
        ASSERT_TRUE(step) << name;
        ASSERT_TRUE(PolledTimes(1)) << name;
        ASSERT_TRUE(step->Ticket()) << name;
        EXPECT_EQ(Title(step, PairingQrStep::CodeRowId), c.CodeTitle.empty() ? step->Ticket()->UserCode : c.CodeTitle) << name;
        EXPECT_EQ(Title(step, PairingQrStep::StatusRowId), c.StatusTitle) << name;
        EXPECT_EQ(ShowsQr(step), c.Qr) << name;
        EXPECT_EQ(step->IsRunning(), c.Running) << name;
        EXPECT_EQ(step->Delivered(), c.Answer == Poll::Delivered) << name;
        if (c.Running) {
            // The rounding up hides the fraction lost in the expiry text: 599.5 s left still reads
            // as 10 minutes.
            EXPECT_EQ(Description(step, PairingQrStep::StatusRowId), Remaining(600s)) << name;
            // The script is empty now, so this poll is Pending. After a server error it also shows
            // that the problem text goes away again.
            NextPoll();  // the loop goes on
            EXPECT_EQ(Title(step, PairingQrStep::StatusRowId), UiTexts::PairingWaiting()) << name;
        } else {
            // Three intervals would allow three more polls, so a loop that kept running would show
            // up in the count.
            harness.Advance(PairingQrStep::PollInterval * 3);
            harness.RunUntilIdle();
            EXPECT_EQ(polls, 1) << name;  // the loop ended
        }
        if (c.Answer == Poll::Delivered) {
            ASSERT_TRUE(harness.ShownDialog()) << name;
            EXPECT_EQ(harness.ShownDialog()->Title(), std::optional<std::string>(UiTexts::PairingApplyQuestion()));
            // Dismissed without confirming, so nothing is applied and no dialog is left over for
            // the next case.
            harness.ShownDialog()->Dismiss();
        } else if (c.Qr) {
            // The address is shown without its scheme, so it is shorter to type by hand.
            EXPECT_EQ(Description(step, PairingQrStep::CodeRowId),
                      TextFormat::Format(UiTexts::PairingOpenAddress(), std::string("backend.example.com/pair")));
        }
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(PairingStepTest, ACodeThatExpiresWhilePendingEndsAtTheNextPoll) {
    // Lies between the second poll at 3 s and the third at 6 s.
    lifetime = 5s;
    auto step = OpenPairing(false);
    ASSERT_TRUE(PolledTimes(1));
    EXPECT_TRUE(step->IsRunning());
    NextPoll();  // 3 s: still before the expiry
    EXPECT_TRUE(step->IsRunning());
    NextPoll();  // 6 s: past it
    EXPECT_FALSE(step->IsRunning());
    EXPECT_EQ(Title(step, PairingQrStep::CodeRowId), UiTexts::PairingCodeExpired());
    EXPECT_EQ(Title(step, PairingQrStep::StatusRowId), UiTexts::PairingRequestNewCode());
    EXPECT_FALSE(ShowsQr(step));
    harness.Advance(PairingQrStep::PollInterval * 3);
    harness.RunUntilIdle();
    // Polls went out at 0, 3 and 6 s. The third was still sent, and the step ended after its
    // Pending answer because the 5 s were over.
    EXPECT_EQ(polls, 3);
}

TEST_F(PairingStepTest, LeavingAndComingBackStartsANewCodeUnlessADeliveryCame) {
    auto step = OpenPairing(false);
    ASSERT_TRUE(PolledTimes(1));
    // A copy, because coming back replaces the ticket.
    const std::string first = step->Ticket()->UserCode;
    auto activity = harness.TopActivity();
    step->OnPause();
    EXPECT_FALSE(step->IsRunning());
    harness.Advance(PairingQrStep::PollInterval * 2);
    harness.RunUntilIdle();
    EXPECT_EQ(polls, 1);  // nothing polls while away
    step->OnResume();
    ASSERT_TRUE(PolledTimes(2));
    EXPECT_EQ(sessions, 2);
    // The stub returns the same session id both times and sends no user code, so the new code
    // comes from the step's side.
    EXPECT_NE(step->Ticket()->UserCode, first);
    EXPECT_TRUE(ShowsQr(step));
    EXPECT_EQ(restartSent, std::optional<bool>(false));

    // The step is waiting for its next poll here, so that poll gets the delivery.
    script = {Poll::Delivered};
    NextPoll();
    ASSERT_TRUE(step->Delivered());
    harness.ShownDialog()->Dismiss();
    // Delivered stays set through pause and resume. Without that, coming back would replace a
    // received delivery with a new session.
    step->OnPause();
    step->OnResume();
    harness.RunUntilIdle();
    EXPECT_EQ(sessions, 2);
    // Only the button asks for another code then.
    Click(PairingQrStep::NewCodeActionId);
    ASSERT_TRUE(RunUntil([&] { return sessions == 3; }));
}

TEST_F(PairingStepTest, WithoutAConfiguredClientPairingIsUnavailable) {
    // The first case has no client at all. The second registers one with an http address, which
    // has to count as not configured too.
    for (const auto& address : std::vector<std::optional<std::string>>{std::nullopt, std::string("http://backend.example.com/")}) {
        base = address;
        BuildServices();
        auto step = OpenPairing(false);
        ASSERT_TRUE(step);
        harness.RunUntilIdle();
        EXPECT_EQ(Title(step, PairingQrStep::CodeRowId), UiTexts::PairingUnavailable());
        EXPECT_EQ(Title(step, PairingQrStep::StatusRowId), "");
        EXPECT_FALSE(ShowsQr(step));
        // The step gives up before contacting the backend, not after a failed request.
        EXPECT_EQ(http->Requests, 0);
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(PairingStepTest, TheStartGateOffersPairingOnlyWithAConfiguredClient) {
    for (const auto& address : std::vector<std::optional<std::string>>{std::nullopt, std::string("http://backend.example.com/"),
                                                                       std::string(BackendBase)}) {
        base = address;
        BuildServices();
        OpenStep([] { return std::make_shared<StartGateStep>(); });
        auto gate = Step<StartGateStep>();
        ASSERT_TRUE(gate);
        // Only the https address may bring the button; signing in is offered in all three cases.
        const bool offered = address == std::optional<std::string>(BackendBase);
        EXPECT_EQ(gate->FindButtonActionById(StartGateStep::PairingActionId) != nullptr, offered) << address.value_or("none");
        EXPECT_TRUE(gate->FindButtonActionById(StartGateStep::SignInActionId));
        if (offered) {
            Click(StartGateStep::PairingActionId);
            auto step = Step<PairingQrStep>();
            ASSERT_TRUE(step);
            EXPECT_TRUE(step->RestartFlag());
            ASSERT_TRUE(PolledTimes(1));
            EXPECT_TRUE(ShowsQr(step));
            // The two cases before this one must not have created a session either, since the
            // counter is not set back.
            EXPECT_EQ(sessions, 1);
            EXPECT_EQ(restartSent, std::optional<bool>(true));
        }
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

// The settings are applied in each case, even when the sign-in is refused. After that a signed-in
// gate restarts the app, a refused sign-in leaves the step open, and the other cases close it.
TEST_F(PairingStepTest, ConfirmingTheDeliveryAppliesItThenRestartsOrCloses) {
    struct Case {
        const char* Name;
        bool FromGate;
        bool WithAccount;
        std::string Password;
        bool Restart;
        bool Closed;
    };
    const std::vector<Case> cases{
        {"gate, signed in", true, true, SourcePassword, true, false},
        {"gate, sign-in refused", true, true, "wrong", false, false},
        {"gate, no account", true, false, "", false, true},
        {"settings, signed in", false, true, SourcePassword, false, true},
    };
    for (const auto& c : cases) {
        // Set back each time, so "cs" further down proves that this case wrote it.
        settings->SetAsync("ui.language", "en").Wait();
        payload = PairingPayload{{{"ui.language", "cs"}}, {}};
        if (c.WithAccount) {
            payload.Credentials = {{std::string(PairingNames::SourceUserNameSetting), "account"},
                                   {std::string(PairingNames::SourcePasswordSetting), c.Password}};
        }
        script = {Poll::Delivered};
        polls = 0;
        auto step = OpenPairing(c.FromGate);
        ASSERT_TRUE(step) << c.Name;
        ASSERT_TRUE(PolledTimes(1)) << c.Name;
        auto dialog = harness.ShownDialog();
        ASSERT_TRUE(dialog) << c.Name;
        // The question names the language for a reader, "Czech", instead of the stored value "cs".
        EXPECT_NE(dialog->Message().value_or("").find(std::string(PairingQrStep::EntrySeparator) + "Czech"), std::string::npos)
            << c.Name;
        // Both marks are taken before the click, so starts and toasts from earlier do not count.
        const auto mark = Mark();
        const auto toasts = Toasts().size();
        dialog->ClickButton(Platform::AlertDialog::ButtonPositive);
        ASSERT_TRUE(RunUntil([&] { return Toasts().size() > toasts; })) << c.Name;
        EXPECT_EQ(settings->GetAsync("ui.language").Result(), std::optional<std::string>("cs")) << c.Name;
        bool restarted = false;
        for (const auto& intent : StartedSince(mark)) {
            // The flags are compared exactly, because the restart has to replace the old task and
            // not add a screen to it.
            restarted |= intent.GetComponent() == std::optional<std::string>(LauncherActivity::ClassName) &&
                         intent.GetFlags() == (Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
        }
        EXPECT_EQ(restarted, c.Restart) << c.Name;
        if (!c.Restart) {
            EXPECT_EQ(Step<PairingQrStep>() == nullptr, c.Closed) << c.Name;
            // Three entries are one language plus user name and password; without an account only
            // the language remains.
            EXPECT_EQ(LastToast(), c.Password == "wrong"
                                       ? UiTexts::PairingSignInFailed()
                                       : TextFormat::Format(UiTexts::PairingApplied(), c.WithAccount ? 3 : 1))
                << c.Name;
        }
        EXPECT_TRUE(NeverLogged(SourcePassword)) << c.Name;
        // After a restart there may be no activity left to finish.
        if (harness.TopActivity()) harness.TopActivity()->Finish();
        harness.RunUntilIdle();
        // Empties the toasts, so the next case waits for its own one.
        FlushToasts();
    }
}

// The backend must not be able to overwrite values that belong to the device, such as the profile
// list or the update check. Such entries are skipped one by one, and the language in the same
// payload is still applied.
TEST_F(PairingStepTest, APayloadNamingDeviceWideBookkeepingLeavesItUnchanged) {
    using K = Core::PreferenceKeys;
    const std::vector<std::string_view> guarded{K::ProfilesListKey, K::CurrentProfileKey, K::UpdateLastCheckKey,
                                                K::UpdateDeclinedVersionKey};
    for (const auto key : guarded) settings->SetAsync(std::string(key), "kept").Wait();
    payload = PairingPayload{{}, {}};
    for (const auto key : guarded) payload.Settings.push_back({std::string(key), "forged"});
    payload.Settings.push_back({"ui.language", "cs"});
    auto step = OpenPairing(false);
    ASSERT_TRUE(step);
    // Called directly, without the poll and the question, so only the applying is tested.
    auto applying = step->ApplyDeliveryAsync(payload);
    ASSERT_TRUE(RunUntil([&] { return applying.IsCompleted(); }));
    // The task is already complete; this rethrows an exception that it may hold.
    applying.Wait();
    for (const auto key : guarded) {
        EXPECT_EQ(settings->GetAsync(std::string(key)).Result(), std::optional<std::string>("kept")) << key;
    }
    EXPECT_EQ(settings->GetAsync("ui.language").Result(), std::optional<std::string>("cs"));
}

TEST_F(PairingStepTest, AStoreFailureWhileApplyingShowsTheCouldNotApplyToast) {
    auto step = OpenPairing(false);
    ASSERT_TRUE(step);
    // A settings service whose writes fail.
    class FailingSettings : public Core::InMemoryAppSettings {
    public:
        // Returns a task that has already failed instead of throwing, so the error appears where
        // the caller awaits the write.
        Core::Task<> SetAsync(std::string, std::optional<std::string>, Core::CancellationToken) override {
            return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("disk full")));
        }
    };
    // Exchanged only after the step has opened with working settings, so the failure falls into
    // the applying alone. The step has to take its settings from the rebuilt services for this to
    // work.
    settings = std::make_shared<FailingSettings>();
    BuildServices();
    auto applying = step->ApplyDeliveryAsync(PairingPayload{{{"ui.language", "cs"}}, {}});
    ASSERT_TRUE(RunUntil([&] { return applying.IsCompleted(); }));
    EXPECT_EQ(LastToast(), UiTexts::PairingCouldNotApply());
    // The step stays open after the failure instead of closing as it does after a success.
    EXPECT_TRUE(Step<PairingQrStep>());
}

}  // namespace
}  // namespace Tavro::App::Tests

/*
 * Checks the two dialogs the host can show on its screen: the reminder about the account's
 * subscription and the offer to report a crash. The fixture starts a screen, and a test then
 * prepares the state a dialog depends on, which is the cached session or a stored crash report. It
 * triggers the dialog, compares its title, message and buttons, and presses or dismisses it. Both
 * dialogs are triggered a second time to show that they do not come back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/host/AppService.h"
#include "app/host/GlobalErrorHandler.h"
#include "app/settings/SettingsHostActivity.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "core/diagnostics/CrashReport.h"
#include "core/settingobjects/AccountReminder.h"
#include "core/settings/IAppSettings.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"
#include "HostScreenFixture.h"

namespace Tavro::App {
namespace {

using namespace std::chrono_literals;
using Platform::DialogInterface;
using Resources::UiTexts;

// A session whose answers are fixed at construction, so a case can choose activity and expiry
// freely. An expiry of nullopt means that no end date is known.
class AccountSession : public Core::IStreamSourceSession {
public:
    AccountSession(bool active, std::optional<std::chrono::system_clock::time_point> expiresAt)
        : m_active(active), m_expiresAt(expiresAt) {}
    std::string UserName() const override { return "viewer"; }
    bool IsActive() const override { return m_active; }
    std::optional<std::chrono::system_clock::time_point> ExpiresAt() const override { return m_expiresAt; }

private:
    bool m_active;
    std::optional<std::chrono::system_clock::time_point> m_expiresAt;
};

class HostDialogsTest : public TestSupport::HostScreenFixture {
protected:
    void SetUp() override {
        // The base fixture has to be set up before the screen is started, and the tests pass that
        // screen to the code they call.
        HostScreenFixture::SetUp();
        StartWithScreen();
    }
    std::chrono::system_clock::time_point Now() const { return Core::Clock::Current()->WallNow(); }
    // The result tells whether a reminder was shown, which the tests check against the presence of
    // a dialog.
    bool Remind() { return Await(AppService::ShowAccountReminderAsync(screen.get())); }
};

TEST_F(HostDialogsTest, TheAccountReminderOfEachKind) {
    struct Case {
        const char* name;
        bool active;
        std::optional<std::chrono::hours> expiresIn;
        std::optional<std::string> title;
        bool confirm;
    };
    // The expiry picks the text for an active account: 72 hours ahead gives the "soon" title and
    // 12 hours the "tomorrow" one. An inactive account needs no expiry and gets a dialog with two
    // buttons.
    const std::vector<Case> cases = {
        {"no reminder", true, std::nullopt, std::nullopt, false},
        {"within a week", true, 72h, UiTexts::AccountReminderSoonTitle(), false},
        {"within a day", true, 12h, UiTexts::AccountReminderTomorrowTitle(), false},
        {"not active", false, std::nullopt, UiTexts::AccountReminderInactiveTitle(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::chrono::system_clock::time_point> expiresAt;
        if (c.expiresIn) expiresAt = Now() + *c.expiresIn;
        // The session cache is static, so each case replaces the session left by the one before.
        AppServiceCache::SetSession(std::make_shared<AccountSession>(c.active, expiresAt));
        const auto dialogsBefore = DialogCount();
        EXPECT_EQ(Remind(), c.title.has_value());
        if (!c.title) {
            EXPECT_EQ(DialogCount(), dialogsBefore);
            continue;
        }
        auto dialog = Dialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->Title(), *c.title);
        if (c.confirm) {
            EXPECT_EQ(*dialog->Message(), "Your account has no running subscription right now. " +
                                              UiTexts::AccountReminderAdvice());
            EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonPositive), UiTexts::AccountReminderStop());
            EXPECT_EQ(dialog->ButtonText(DialogInterface::ButtonNegative), UiTexts::Close());
            Snap("account-reminder-inactive");
            ASSERT_TRUE(dialog->ClickButton(DialogInterface::ButtonPositive));
            auto settings = Services()->GetRequiredService<Core::IAppSettings>();
            // The button's handler stores the suppression key asynchronously, so the loop runs
            // until the key can be read.
            RunUntil([&] {
                return settings->GetAsync(std::string(Core::AccountReminder::SuppressedKey)).Result().has_value();
            });
        } else {
            // Dereferencing expiresAt is valid here because the cases that reach this branch have
            // both a title and an expiry. The date is formatted for en-US, as the English message
            // expects.
            const std::string date = Platform::Culture::FormatDateTime(*expiresAt, 'd', "en-US");
            EXPECT_EQ(*dialog->Message(),
                      "Your account's subscription is valid until " + date + ". " + UiTexts::AccountReminderAdvice());
            if (c.expiresIn == 72h) Snap("account-reminder-soon");
            dialog->Dismiss();
            // Lets the work that follows the dismissal finish before the reminder is asked for
            // again.
            harness->RunUntilIdle();
        }
        // The same reminder is not shown twice.
        EXPECT_FALSE(Remind());
    }
}

TEST_F(HostDialogsTest, WithoutASessionThereIsNoReminder) {
    // Without a session the answer is a plain false, whereas a null screen is an error and throws.
    AppServiceCache::SetSession(nullptr);
    EXPECT_FALSE(Remind());
    EXPECT_EQ(DialogCount(), 0u);
    EXPECT_THROW(Await(AppService::ShowAccountReminderAsync(nullptr)), Core::ArgumentNullException);
}

TEST_F(HostDialogsTest, ACrashIsOfferedOnceAndSendingOpensTheProblemReport) {
    auto store = GlobalErrorHandler::CreateCrashStore(screen.get());
    // The crash is dated an hour back, and the dialog must show that time rather than the moment
    // of the offer.
    const auto report = Core::CrashReport::Create(std::runtime_error("the tuner vanished"), "1.2.3", Now() - 1h);
    store->Write(report);

    GlobalErrorHandler::ShowPendingCrashReport(screen.get());
    auto offer = Dialog();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->Title(), UiTexts::CrashReportTitle());
    const std::string when = Platform::Culture::FormatDateTime(report.OccurredAt, 'g', "en-US");
    EXPECT_EQ(*offer->Message(), "An error ended the application last time (" + when + "). Would you like to report it?");
    EXPECT_EQ(offer->ButtonText(DialogInterface::ButtonPositive), UiTexts::CrashReportSend());
    // The stored report is removed as soon as it is offered. If the application ended while the
    // dialog was open, the next start would not offer the same crash again.
    EXPECT_FALSE(store->ReadPending()) << "cleared before the viewer answers";
    Snap("crash-offer");

    ASSERT_TRUE(offer->ClickButton(DialogInterface::ButtonPositive));
    harness->RunUntilIdle();
    const auto activities = StartsOf("activity");
    // back() on an empty list would be undefined, so the test stops here if no activity was
    // started.
    ASSERT_FALSE(activities.empty());
    const auto& feedback = activities.back().Request;
    EXPECT_EQ(feedback.GetComponent(), std::string(SettingsHostActivity::ClassName));
    // The report travels to the settings activity as a text extra. It comes from the copy held by
    // the dialog, since the store is already empty.
    EXPECT_EQ(feedback.GetStringExtra(SettingsHostActivity::ExtraFeedbackText), Core::CrashReport::FormatForReport(report));

    // Counting dialogs before and after shows that no new one appears, even though the first offer
    // is part of the count.
    const auto dialogsBefore = DialogCount();
    GlobalErrorHandler::ShowPendingCrashReport(screen.get());
    EXPECT_EQ(DialogCount(), dialogsBefore) << "offered once";
}

TEST_F(HostDialogsTest, WithoutACrashNothingIsOffered) {
    GlobalErrorHandler::ShowPendingCrashReport(screen.get());
    EXPECT_EQ(DialogCount(), 0u);
    EXPECT_THROW(GlobalErrorHandler::ShowPendingCrashReport(nullptr), Core::ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::App

/*
 * Tests the about page: which account and period lines it shows for a session, where its version
 * text comes from, and how it refreshes. The line texts are checked through static functions with
 * a fixed time, while the page tests open the step from the account settings and read its rows.
 * The refresh depends on two things that tests set beforehand, the process-wide cached session and
 * the stored token. The order matters, because the page shows the cached session first and
 * rewrites its lines once a refresh succeeds.
 */
#include <gtest/gtest.h>

#include "app/host/AppService.h"
#include "app/host/HostNames.h"
#include "app/settings/AccountStatusStep.h"
#include "app/settings/MaintenanceStep.h"
#include "app/uikit/TextFormat.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "platform/os/Build.h"
#include "platform/os/Culture.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using namespace std::chrono_literals;

// Answers from its two constructor values, so the table below can pair either active state with
// any end, including pairs such as inactive with a future end.
class AboutSession : public Core::IStreamSourceSession {
public:
    AboutSession(bool active, std::optional<std::chrono::system_clock::time_point> end) : m_active(active), m_end(end) {}
    std::string UserName() const override { return "viewer"; }
    bool IsActive() const override { return m_active; }
    std::optional<std::chrono::system_clock::time_point> ExpiresAt() const override { return m_end; }

private:
    bool m_active;
    std::optional<std::chrono::system_clock::time_point> m_end;
};

// A fixed noon keeps the table independent of the running clock. The future end below is 40 days
// later, noon on 11 July 2026.
const auto Now = std::chrono::sys_days{std::chrono::year{2026} / 6 / 1} + 12h;

// Formats the date with the current culture, so the expected line holds whatever language the test
// machine uses.
std::string Until(std::chrono::system_clock::time_point end) {
    return TextFormat::Format(UiTexts::AboutActiveUntil(), Platform::Culture::FormatDateTime(end, 'd', Platform::Culture::Current()));
}

class AccountStatusTest : public SettingsPageTest {};

TEST_F(AccountStatusTest, ThePeriodLineFollowsTheSession) {
    struct Case {
        const char* Name;
        std::shared_ptr<Core::IStreamSourceSession> Session;
        std::string Line;
    };
    const auto future = Now + 24h * 40;
    // Two rules show in the rows. A session that is not active reads as inactive even with its end
    // ahead. The end itself is exclusive: an end equal to Now already counts as passed, just like
    // one an hour earlier.
    const std::vector<Case> cases{
        {"no session", nullptr, ""},
        {"inactive with an end", std::make_shared<AboutSession>(false, future), UiTexts::AboutInactive()},
        {"inactive without an end", std::make_shared<AboutSession>(false, std::nullopt), UiTexts::AboutInactive()},
        {"active, end ahead", std::make_shared<AboutSession>(true, future), Until(future)},
        {"active, end passed", std::make_shared<AboutSession>(true, Now - 1h), UiTexts::AboutInactive()},
        {"active, end now", std::make_shared<AboutSession>(true, Now), UiTexts::AboutInactive()},
        {"active without an end", std::make_shared<AboutSession>(true, std::nullopt), UiTexts::AboutActiveNoEnd()},
    };
    for (const auto& c : cases) EXPECT_EQ(AccountStatusStep::PeriodLine(c.Session, Now), c.Line) << c.Name;
    EXPECT_EQ(AccountStatusStep::AccountLine(nullptr), UiTexts::AboutNotSignedIn());
    EXPECT_EQ(AccountStatusStep::AccountLine(std::make_shared<AboutSession>(true, std::nullopt)),
              TextFormat::Format(UiTexts::AboutSignedIn(), std::string("viewer")));
}

TEST_F(AccountStatusTest, TheVersionComesFromThePackageAndFallsBackWithoutAnActivity) {
    // Overrides the version for the whole process, so it is reset further down. The parts 3, 14
    // and 15 must come out joined with dots.
    Platform::Build::SetVersionForTesting(3, 14, 15);
    OpenPage(SettingsMenuEntry::Account);
    Click(MaintenanceStep::AboutRowId);
    auto step = Step<AccountStatusStep>();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->VersionName(), "3.14.15");
    EXPECT_EQ(step->GetGuidance().Title, UiTexts::AppName());
    EXPECT_EQ(step->GetGuidance().Description, TextFormat::Format(UiTexts::AboutVersion(), std::string("3.14.15")) +
                                                   AccountStatusStep::AboutSeparator + UiTexts::AboutText());
    EXPECT_EQ(step->GetGuidance().Breadcrumb, UiTexts::AboutTitle());
    Platform::Build::ResetForTesting();

    // Never placed on a page, so it has no activity to take a version from.
    AccountStatusStep detached;
    EXPECT_EQ(detached.VersionName(), HostNames::VersionFallback);
}

TEST_F(AccountStatusTest, TheLinesShowTheCachedSessionThenTheRefreshedOneAndCloseGoesBack) {
    // An active account without an end date, which is why the period line later reads as active
    // with no end.
    memorySource->AddAccount("viewer", "pw", true, std::nullopt);
    // Signing in here only obtains a token. It is not stored yet, so the page opened first has
    // nothing to refresh with.
    const auto login = memorySource->SignInAsync({"viewer", "pw"}).Result();
    ASSERT_TRUE(login.SessionToken);
    // The cache outlives a single test, so a session left by another one has to be cleared.
    AppServiceCache::SetSession(nullptr);
    // No stored token: the refresh keeps the cached (missing) session.
    auto page = OpenPage(SettingsMenuEntry::Account);
    Click(MaintenanceStep::AboutRowId);
    auto step = Step<AccountStatusStep>();
    ASSERT_TRUE(step);
    harness.RunUntilIdle();
    auto line = step->FindActionById(AccountStatusStep::AccountActionId);
    ASSERT_TRUE(line);
    // The row only informs, so keys must pass over it.
    EXPECT_FALSE(line->IsFocusable());
    EXPECT_EQ(line->GetTitle(), UiTexts::AboutNotSignedIn());
    EXPECT_EQ(line->GetDescription().value_or(""), "");
    Click(AccountStatusStep::CloseActionId);
    // Compares with the step opened at the start, so closing has to return to that same object and
    // not to a new copy.
    EXPECT_EQ(Step<MaintenanceStep>(), page);

    // With a stored token the refresh opens the session and rewrites the lines.
    store->SetValueAsync(AppService::SourceCredentialsKey, *login.SessionToken).Wait();
    Click(MaintenanceStep::AboutRowId);
    step = Step<AccountStatusStep>();
    ASSERT_TRUE(step);
    // The row is looked up again on each round, because the refresh may replace the action and not
    // just its text.
    ASSERT_TRUE(RunUntil([&] {
        return step->FindActionById(AccountStatusStep::AccountActionId)->GetTitle() ==
               TextFormat::Format(UiTexts::AboutSignedIn(), std::string("viewer"));
    }));
    EXPECT_EQ(step->FindActionById(AccountStatusStep::AccountActionId)->GetDescription().value_or(""),
              UiTexts::AboutActiveNoEnd());
    // The refresh must also fill the cache, since the last part of the test relies on it after the
    // source starts failing.
    ASSERT_TRUE(AppServiceCache::Session());

    // A refresh that fails keeps the cached session on show.
    memorySource->SetFailure(Core::Testing::InMemoryStreamSource::Operation::OpenSession,
                             std::make_exception_ptr(Core::InvalidOperationException("source down")));
    // The failure is limited to opening a session. Leaving and entering the page again starts a
    // new refresh, which now fails and must leave the signed-in line standing.
    Click(AccountStatusStep::CloseActionId);
    Click(MaintenanceStep::AboutRowId);
    step = Step<AccountStatusStep>();
    ASSERT_TRUE(step);
    harness.RunUntilIdle();
    EXPECT_EQ(step->FindActionById(AccountStatusStep::AccountActionId)->GetTitle(),
              TextFormat::Format(UiTexts::AboutSignedIn(), std::string("viewer")));
}

}  // namespace
}  // namespace Tavro::App::Tests

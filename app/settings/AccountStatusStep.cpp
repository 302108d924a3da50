/*
 * Fills a guided step with an account row and a close row under a guidance text that carries the
 * version. The account row's two texts come from functions of a session; the overloads without
 * parameters feed them the cached session and the wall clock, so first display and refresh follow
 * the same rules. The base OnCreate puts the rows in place, then RefreshAsync awaits a session
 * request and rewrites the account row, which it finds by id.
 */
#include "app/settings/AccountStatusStep.h"

#include "app/host/AppHelpers.h"
#include "app/host/AppService.h"
#include "app/host/HostNames.h"
#include "app/uikit/TextFormat.h"
#include "core/async/Clock.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "platform/app/Activity.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

}  // namespace

std::string AccountStatusStep::VersionName() const {
    try {
        auto activity = HostActivity();
        if (!activity) return HostNames::VersionFallback;
        return AppHelpers::GetVersionName(activity.get());
    } catch (const std::exception&) {
        return HostNames::VersionFallback;
    }
}

std::string AccountStatusStep::AccountLine(const std::shared_ptr<Core::IStreamSourceSession>& session) {
    if (!session) return UiTexts::AboutNotSignedIn();
    return TextFormat::Format(UiTexts::AboutSignedIn(), session->UserName());
}

std::string AccountStatusStep::PeriodLine(const std::shared_ptr<Core::IStreamSourceSession>& session,
                                          std::chrono::system_clock::time_point now) {
    // The tests run from strongest to weakest: no session gives an empty line, and an inactive
    // session reads as inactive whatever its end date. An active session whose end has been
    // reached also reads as inactive: with an end of 12:00, 11:59 still shows the date and 12:00
    // no longer does.
    if (!session) return {};
    const auto end = session->ExpiresAt();
    if (!session->IsActive()) return UiTexts::AboutInactive();
    if (!end) return UiTexts::AboutActiveNoEnd();
    if (*end <= now) return UiTexts::AboutInactive();
    return TextFormat::Format(UiTexts::AboutActiveUntil(),
                              Platform::Culture::FormatDateTime(*end, 'd', Platform::Culture::Current()));
}

std::string AccountStatusStep::AccountLine() { return AccountLine(AppServiceCache::Session()); }

std::string AccountStatusStep::PeriodLine() { return PeriodLine(AppServiceCache::Session(), Core::Clock::Current()->WallNow()); }

AccountStatusStep::Guidance AccountStatusStep::OnCreateGuidance(const Platform::Bundle*) {
    std::string description = TextFormat::Format(UiTexts::AboutVersion(), VersionName());
    description += AboutSeparator;
    description += UiTexts::AboutText();
    return MakeGuidance(UiTexts::AppName(), std::move(description), UiTexts::AboutTitle());
}

void AccountStatusStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The about rows are built without their activity.");
    ActionOptions info;
    // The account row only shows text, so it takes no focus.
    info.Focusable = false;
    AddAction(actions, AccountActionId, AccountLine(), PeriodLine(), info);
    AddAction(actions, CloseActionId, UiTexts::Close());
}

void AccountStatusStep::OnCreate(const Platform::Bundle* savedInstanceState) {
    GuidedStep::OnCreate(savedInstanceState);
    // Started once the rows are in place, so that a refresh that completes at once finds its row.
    Kickoff(RefreshAsync(), ClassName);
}

void AccountStatusStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    if (action->GetId() == CloseActionId) {
        PopStep();
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

Core::Task<> AccountStatusStep::RefreshAsync() {
    // Holds the step for the whole coroutine, which may outlast the screen.
    auto self = std::static_pointer_cast<AccountStatusStep>(shared_from_this());
    try {
        auto asking = AppService::GetSourceSessionAsync();
        // The result is dropped on purpose: the lines below read the cached session again, whether
        // the request succeeded or failed.
        co_await asking;
    } catch (const std::exception&) {
        // The lines keep showing the cached session.
    }
    // The row may be gone by the time the request ends.
    if (!FindActionById(AccountActionId)) co_return;
    UpdateAction(AccountActionId, AccountLine(), PeriodLine());
}

}  // namespace Tavro::App

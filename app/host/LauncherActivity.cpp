/*
 * Puts up a spinner and runs the choice of the first screen as a coroutine. OnCreate starts
 * RouteSafelyAsync, which awaits RouteToFirstScreenAsync and turns an exception into the start
 * gate. The routing is a ladder: the first step that matches ends it, so the order of the steps is
 * their priority. Its gates come from one LauncherGates copy, its services from MainApplication
 * and its request from the launching intent, whose text values pass through Accept. Each outcome
 * leaves a route name in a process-wide string.
 */
#include "app/host/LauncherActivity.h"

#include <mutex>

#include "app/browse/MainBrowseActivity.h"
#include "app/host/ConfigurationValues.h"
#include "app/host/HostNames.h"
#include "app/host/LauncherGates.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "core/logging/Logger.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/StartGateActivity.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "core/di/ServiceCollection.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/search/CatalogKeys.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/view/Gravity.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/ProgressBar.h"

namespace Tavro::App {

namespace {

// Guards g_lastRoute, which belongs to the process and not to one launcher; the static methods
// below take it for every access.
std::mutex g_routeMutex;
std::string g_lastRoute;

// Looks the factory up on each call and falls back to the default one, so that a launch without
// built services can still log its failure.
Core::Logger LauncherLogger() {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return (factory ? factory : Core::LoggerFactory::Default())->CreateLogger("LauncherActivity");
}

}  // namespace

std::string LauncherActivity::LastRoute() {
    std::lock_guard lock(g_routeMutex);
    return g_lastRoute;
}

void LauncherActivity::SetRoute(std::string route) {
    // Logged before the lock is taken, so the mutex is not held during logging, and before the
    // move, after which the parameter must not be read.
    LauncherLogger().Information("Launcher route: {Route}", route);
    std::lock_guard lock(g_routeMutex);
    g_lastRoute = std::move(route);
}

void LauncherActivity::ResetForTesting() {
    std::lock_guard lock(g_routeMutex);
    g_lastRoute.clear();
}

// Needs a launcher already owned by a shared_ptr; otherwise shared_from_this throws. The routing
// coroutines keep the result so that the object outlives their waits, even after Finish.
std::shared_ptr<LauncherActivity> LauncherActivity::Self() {
    return std::static_pointer_cast<LauncherActivity>(shared_from_this());
}

void LauncherActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // The waiting screen: a spinner in the middle of a dark screen.
    auto frame = std::make_shared<Platform::LinearLayout>(this, Platform::LinearLayout::Vertical);
    frame->SetGravity(Platform::Gravity::Center);
    frame->SetBackgroundColor(0xFF101418);
    auto spinner = std::make_shared<Platform::ProgressBar>(this);
    spinner->SetIndeterminate(true);
    spinner->SetColor(0xFF4FC3F7);
    frame->AddView(spinner, std::make_shared<Platform::LinearLayoutParams>(Platform::DpToPx(48), Platform::DpToPx(48)));
    SetContentView(frame);
    // The task is not awaited, as OnCreate has to return for the spinner to show. Nobody looks at
    // its result, so failures are dealt with inside RouteSafelyAsync.
    RouteSafelyAsync();
}

void LauncherActivity::ContinueToMainBrowse() { MainBrowseActivity::Start(this, true); }

std::optional<std::string> LauncherActivity::Accept(std::optional<std::string> value, const char* what) const {
    if (!value || value->empty()) return std::nullopt;
    // The limit counts bytes, not characters, and a value of exactly the limit passes. A longer
    // one is dropped whole rather than cut, so callers have a single "no value" case to handle.
    // The log gets the label and the size, not the text.
    if (value->size() > HostNames::MaxLaunchValueBytes) {
        LauncherLogger().Warning("The launch value {What} is too long ({Bytes} bytes) and is ignored", what,
                                 value->size());
        return std::nullopt;
    }
    return value;
}

Core::Task<> LauncherActivity::RouteSafelyAsync() {
    // A member coroutine holds only a raw this pointer; this reference keeps the launcher alive
    // until the coroutine ends.
    auto self = Self();
    std::exception_ptr failure;
    try {
        co_await self->RouteToFirstScreenAsync();
        co_return;
    } catch (...) {
        // Carried out of the handler and rethrown below, so that the inner try only sorts the
        // failure for the log while the outer one covers the opening of the start gate.
        failure = std::current_exception();
    }
    auto logger = LauncherLogger();
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            logger.Error(error, "Routing failed; the start gate opens");
        } catch (...) {
            logger.Error("Routing failed; the start gate opens");
        }
        SetRoute("start gate (after a routing failure)");
        // Finish follows StartActivity, so the launcher closes only once the start gate has been
        // requested.
        self->StartActivity(Platform::Intent(self.get(), StartGateActivity::ClassName));
        self->Finish();
    } catch (const std::exception& error) {
        logger.Error(error, "The start gate could not be opened after a routing failure");
    }
}

Core::Task<> LauncherActivity::RouteToFirstScreenAsync() {
    auto self = Self();
    auto logger = LauncherLogger();
    // A copy of the slots: a SetCurrent call while this coroutine is waiting does not change the
    // gates of the running launch.
    auto gates = LauncherGates::Current();
    auto services = MainApplication::Services();
    // Caught by RouteSafelyAsync, so a launch without services ends at the start gate.
    if (!services) throw Core::InvalidOperationException("The services are not built.");

    // 1. The start gate may take over (a backend record for this installation).
    if (co_await gates.RefreshStartGate(self)) {
        logger.Information("The start gate took over");
        // Steps 1 to 3 return without calling Finish here, unlike the steps that start a screen
        // themselves.
        SetRoute("start gate (record)");
        co_return;
    }
    // 2. No session: the start gate signs the viewer in.
    if (!co_await MainApplication::StartupTask()) {
        logger.Debug("The start-up did not restore a session");
        // Set before the wait, so LastRoute already names the start gate while RunStartGate is
        // still running.
        SetRoute("start gate");
        co_await gates.RunStartGate(self);
        co_return;
    }
    // 3. An update offer.
    if (co_await gates.CheckAndOfferUpdate(self)) {
        logger.Information("An update is offered");
        SetRoute("update offer");
        co_return;
    }
    // 4. The metadata set-up.
    if (co_await gates.IsMetadataSetupNeeded(services, Core::CancellationToken())) {
        logger.Information("The metadata set-up runs first");
        SetRoute("metadata set-up");
        self->StartActivity(Platform::Intent(self.get(), MetadataSetupActivity::ClassName));
        self->Finish();
        co_return;
    }
    // 5. Profiles: the chooser when there is a choice or the current profile is locked.
    {
        auto preferences = services->GetRequiredService<Core::IUserPreferences>();
        co_await preferences->LoadAsync();
        const auto profiles = co_await preferences->GetProfilesAsync();
        const auto current =
            co_await Core::PreferenceDefaults::GetCurrentProfileIdAsync(services->GetRequiredService<Core::IProfileContext>());
        // Only a PIN on the current profile counts. With a single profile that is current and has
        // a PIN, choiceNeeded is false but marked is true, and the chooser still opens.
        bool marked = false;
        for (const auto& profile : profiles) {
            if (profile.HasPin && profile.Id == current) marked = true;
        }
        // The configuration switch suppresses the choice, not the lock: with two profiles and the
        // switch on, the chooser opens only if the current one has a PIN. An empty profile list
        // passes straight on.
        const bool choiceNeeded = profiles.size() > 1 && !ConfigurationValues::SkipsProfileChoice();
        if (choiceNeeded || marked) {
            logger.Information("The profile chooser opens ({Profiles} profiles, locked {Locked})", profiles.size(),
                               marked);
            SetRoute("profile chooser");
            self->StartActivity(Platform::Intent(self.get(), SetupScreens::SetupActivity));
            self->Finish();
            co_return;
        }
    }

    // The intent is first read here, so a link or request is looked at only after steps 1 to 5
    // have let the launch through.
    const Platform::Intent* intent = self->GetIntent();
    const std::optional<Platform::Uri> address = intent ? intent->GetData() : std::nullopt;
    // Also demands a host, which is why steps 6 and 7 can dereference it without another check.
    const bool ownLink = address && address->GetScheme() && *address->GetScheme() == HostNames::LinkScheme &&
                         address->GetHost();
    // 6. Search link.
    if (ownLink && *address->GetHost() == HostNames::SearchLinkHost) {
        // A missing, empty or overlong query becomes empty text, and the search screen opens all
        // the same.
        const auto query = self->Accept(address->GetQueryParameter(HostNames::QueryParameter), "query").value_or("");
        logger.Information("A search link opens the stream search for {Query}", query);
        SetRoute("stream search (search link)");
        // The browse screen is started first and the requested screen last; the other steps that
        // open a search or the player keep this order too.
        MainBrowseActivity::Start(self.get(), true);
        StreamSearchActivity::Start(self.get(), query);
        self->Finish();
        co_return;
    }
    // 7. Library link.
    if (ownLink && *address->GetHost() == HostNames::LibraryLinkHost) {
        const auto key = self->Accept(address->GetQueryParameter(HostNames::LinkKeyParameter), "key");
        const auto name = self->Accept(address->GetQueryParameter(HostNames::LinkNameParameter), "name");
        if (!key || !name) {
            // No return here: the launch goes on to steps 8 to 10, which look at the action and
            // extras of the same intent, and reaches the main browse screen if none of them
            // matches.
            logger.Warning("A library link without a key or a name is ignored");
        } else {
            const auto detail = self->Accept(address->GetQueryParameter(HostNames::LinkDetailParameter), "detail");
            logger.Information("A library link opens {Key}", *key);
            MainBrowseActivity::Start(self.get(), true);
            // The key decides the screen. For a search key only the name and the detail are passed
            // on; the player gets the key as well.
            if (Core::CoreKeys::IsSearchKey(*key)) {
                SetRoute("stream search (library link)");
                StreamSearchActivity::Start(self.get(), *name, detail);
            } else {
                SetRoute("player (library link)");
                PlayerActivity::Start(self.get(), *key, *name, false, detail, std::nullopt, PlayerStartKind::None,
                                      false);
            }
            self->Finish();
            co_return;
        }
    }
    // A missing intent and a missing action both become empty text, so the two comparisons below
    // need no null checks.
    const std::string action = intent && intent->GetAction() ? *intent->GetAction() : std::string();
    // 8. Voice play request.
    if (action == HostNames::ActionPlayFromSearch) {
        auto text = self->Accept(intent->GetStringExtra(HostNames::ExtraMediaTitle), "title");
        // The query is read only when the title gives nothing usable: an empty title with the
        // query "news" yields "news". If both fail, the gate receives no text at all.
        if (!text) text = self->Accept(intent->GetStringExtra(HostNames::ExtraSearchQuery), "query");
        logger.Information("A voice request opens {Title}", text.value_or(""));
        SetRoute("title link");
        // Named first: temporaries inside a co_await expression are not safe with this compiler.
        std::function<void()> fallback = [weak = std::weak_ptr<LauncherActivity>(self)] {
            // The weak pointer keeps the callback from holding the launcher in memory; once the
            // launcher is gone, the fallback does nothing.
            if (auto launcher = weak.lock()) launcher->ContinueToMainBrowse();
        };
        auto opening = gates.OpenTitleLink(self, text, std::move(fallback), Core::CancellationToken());
        co_await opening;
        // Comes after the wait because OpenTitleLink works with this activity until it completes.
        self->Finish();
        co_return;
    }
    // 9. Search request.
    if (action == HostNames::ActionSearch) {
        const auto text = self->Accept(intent->GetStringExtra(HostNames::ExtraSearchQuery), "query").value_or("");
        logger.Information("A search request opens the stream search for {Query}", text);
        SetRoute("stream search (search request)");
        MainBrowseActivity::Start(self.get(), true);
        StreamSearchActivity::Start(self.get(), text);
        self->Finish();
        co_return;
    }
    // 10. Home-screen programme.
    if (intent) {
        const auto key = self->Accept(intent->GetStringExtra(HostNames::LaunchKeyExtra), "key");
        const auto name = self->Accept(intent->GetStringExtra(HostNames::LaunchNameExtra), "name");
        // An ordinary launch has an intent without these extras, so a missing value leads to step
        // 11 without a warning.
        if (key && name) {
            MainBrowseActivity::Start(self.get(), true);
            const auto detail = self->Accept(intent->GetStringExtra(HostNames::LaunchDetailExtra), "detail");
            if (Core::CoreKeys::IsSearchKey(*key)) {
                logger.Information("A home-screen programme opens the stream search for {Key}", *key);
                SetRoute("stream search (programme)");
                StreamSearchActivity::Start(self.get(), *name, detail);
            } else {
                logger.Information("A home-screen programme plays {Key}", *key);
                SetRoute("player (programme)");
                const auto second =
                    self->Accept(intent->GetStringExtra(HostNames::LaunchSecondDetailExtra), "second detail");
                PlayerActivity::Start(self.get(), *key, *name, false, detail, second, PlayerStartKind::None, false);
            }
            self->Finish();
            co_return;
        }
    }
    // 11. The catalogue.
    logger.Information("The main browse screen opens");
    SetRoute("main browse");
    // Passes false, whereas the calls that precede another screen, and the title-link fallback,
    // pass true.
    MainBrowseActivity::Start(self.get(), false);
    self->Finish();
}

}  // namespace Tavro::App

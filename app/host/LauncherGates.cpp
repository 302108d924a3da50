/*
 * Keeps one replaceable set of launcher checks for the process. Current fills it from Defaults on
 * first use, and SetCurrent swaps it as a whole, both under g_mutex. By default three checks
 * answer false, so the launch moves on, while the other two slots forward to StartGateActivity and
 * PlaybackHelpers.
 */
#include "app/host/LauncherGates.h"

#include <mutex>

#include "app/settings/StartGateActivity.h"
#include "app/player/PlaybackHelpers.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "core/logging/Logger.h"
#include "platform/app/Activity.h"

namespace Tavro::App {

namespace {

std::mutex g_mutex;
std::optional<LauncherGates> g_current;

Core::Logger GateLogger() { return Core::LoggerFactory::Default()->CreateLogger("LauncherGates"); }

}  // namespace

LauncherGates LauncherGates::Defaults() {
    LauncherGates gates;
    gates.RefreshStartGate = [](ActivityPtr) -> Core::Task<bool> {
        GateLogger().Debug("No backend record check is available; the start gate does not take over");
        return Core::Task<>::FromResult(false);
    };
    gates.RunStartGate = [](ActivityPtr activity) { return StartGateActivity::RunAsync(std::move(activity)); };
    gates.CheckAndOfferUpdate = [](ActivityPtr) -> Core::Task<bool> {
        GateLogger().Debug("No update offer is available");
        return Core::Task<>::FromResult(false);
    };
    gates.IsMetadataSetupNeeded = [](std::shared_ptr<Core::ServiceProvider>, Core::CancellationToken) -> Core::Task<bool> {
        GateLogger().Debug("No metadata set-up check is available");
        return Core::Task<>::FromResult(false);
    };
    gates.OpenTitleLink = [](ActivityPtr activity, std::optional<std::string> title, std::function<void()> fallback,
                             Core::CancellationToken cancellationToken) -> Core::Task<> {
        return PlaybackHelpers::OpenTitleLinkAsync(std::move(activity), std::move(title), std::move(fallback),
                                                   cancellationToken);
    };
    return gates;
}

LauncherGates LauncherGates::Current() {
    std::lock_guard lock(g_mutex);
    if (!g_current) g_current = Defaults();
    // Copied under the lock, so the caller can run its slots later without holding the mutex.
    return *g_current;
}

// Replaces every slot. Calling an empty std::function throws std::bad_function_call, so start from
// Defaults or Current and change only the slots that differ.
void LauncherGates::SetCurrent(LauncherGates gates) {
    std::lock_guard lock(g_mutex);
    g_current = std::move(gates);
}

}  // namespace Tavro::App

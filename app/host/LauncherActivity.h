#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "platform/app/Activity.h"

namespace Tavro::App {

// The entry screen: a waiting screen that passes the start gates, checks the profiles, opens the
// screen the launching intent asks for (a search or library link, a voice or search request, a
// home-screen programme) or the main browse screen, and closes itself.
class LauncherActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "LauncherActivity";

    void OnCreate(const Platform::Bundle* savedInstanceState) override;

    // Routes; a failure opens the start gate. Never fails outward.
    Core::Task<> RouteSafelyAsync();
    Core::Task<> RouteToFirstScreenAsync();
    // The title-link fallback: the main browse screen as the root of a new task.
    void ContinueToMainBrowse();

    // Where the last routing went ("start gate", "main browse", ...), for the log and the screens
    // that stand in for those not built yet.
    static std::string LastRoute();
    static void ResetForTesting();

private:
    std::shared_ptr<LauncherActivity> Self();
    static void SetRoute(std::string route);
    // A launch value from outside: none when absent, empty, or longer than the accepted limit
    // (logged).
    std::optional<std::string> Accept(std::optional<std::string> value, const char* what) const;
};

}  // namespace Tavro::App

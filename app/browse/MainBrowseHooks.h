#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/async/Task.h"

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// The start checks and job marks of the main browse screen that belong to other parts of the
// host. Each hook that is not filled is skipped with a log line; the host fills them where it
// registers its services, tests replace them.
struct MainBrowseHooks {
    using ActivityPtr = std::shared_ptr<Platform::Activity>;

    // Offers the problem report of a previous run that ended in a crash.
    std::function<void(ActivityPtr)> ShowPendingCrashReport;
    // True when a dialog about the stream source account was shown.
    std::function<Core::Task<bool>(ActivityPtr)> ShowAccountReminder;
    // Looks for an update and offers it, as the viewer's update setting allows.
    std::function<Core::Task<>(ActivityPtr)> CheckUpdatesAutomatically;
    // The keys of the jobs whose files are done or in use (the marks of the job row).
    std::function<Core::Task<std::set<std::string>>()> GetJobList;

    static MainBrowseHooks& Current();
};

}  // namespace Tavro::App

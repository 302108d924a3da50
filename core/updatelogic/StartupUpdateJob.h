#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/Clock.h"
#include "core/settingobjects/UpdateStateSetting.h"
#include "core/settingobjects/UpdateSwitchSetting.h"
#include "core/settings/IAppSettings.h"
#include "core/updates/IUpdateService.h"

namespace Tavro::Core {

// Where StartupUpdateJob reads the time; the application leaves it absent.
struct StartupUpdateJobOptions {
    // The process clock when none.
    std::shared_ptr<IClock> Clock;
};

// The update check of one start. Its pass ends at once when the automatic check is switched off
// or no check is due (UpdateBookkeeping, kept in the settings of the state setting); otherwise it
// asks the update service, records the check and stores the outcome in UpdateStateSetting (2 when
// an update is offered, else 1). It never downloads. A failure of the pass goes to the failure
// callback, never out of RunAsync (a cancellation ends the pass silently).
class StartupUpdateJob {
public:
    using FailureCallback = std::function<void(const std::exception&)>;

    StartupUpdateJob(std::shared_ptr<IUpdateService> updateService, UpdateSwitchSetting updateSwitch,
                     UpdateStateSetting updateState, FailureCallback onFailure,
                     std::optional<StartupUpdateJobOptions> options = std::nullopt);

    Task<> RunAsync(CancellationToken cancellationToken = {});

private:
    Task<> RunPassAsync(CancellationToken cancellationToken);

    std::shared_ptr<IUpdateService> m_updateService;
    UpdateSwitchSetting m_switch;
    UpdateStateSetting m_state;
    FailureCallback m_onFailure;
    std::shared_ptr<IClock> m_clock;
};

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <memory>

#include "app/host/UpdateActions.h"
#include "core/async/Task.h"

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// The manual update check that the Account page's version row starts, registered by the host
// when updates are available. It reports its outcome itself.
class ManualUpdateCheck {
public:
    virtual ~ManualUpdateCheck() = default;
    virtual Core::Task<> CheckManuallyAsync(std::shared_ptr<Platform::Activity> activity, std::int64_t versionCode) = 0;
};

// The viewer's update check through the host's update actions.
class UpdateActionsCheck final : public ManualUpdateCheck {
public:
    explicit UpdateActionsCheck(std::shared_ptr<UpdateActions> actions) : m_actions(std::move(actions)) {}
    Core::Task<> CheckManuallyAsync(std::shared_ptr<Platform::Activity> activity, std::int64_t versionCode) override {
        return m_actions->CheckManuallyAsync(activity.get(), versionCode);
    }

private:
    std::shared_ptr<UpdateActions> m_actions;
};

}  // namespace Tavro::App

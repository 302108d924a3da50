#pragma once

#include <cstdint>
#include <memory>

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

}  // namespace Tavro::App

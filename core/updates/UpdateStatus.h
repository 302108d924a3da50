#pragma once

#include <chrono>

namespace Tavro::Core {

// The update service's status, shown by the maintenance information step.
struct UpdateStatus {
    std::chrono::system_clock::time_point CheckedAt;  // when the service last checked

    bool operator==(const UpdateStatus&) const = default;
};

}  // namespace Tavro::Core

#include "platform/os/SystemClock.h"

#include <chrono>

#include <time.h>

#include "core/async/Clock.h"

namespace Tavro::Platform {

std::int64_t SystemClock::UptimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               Core::Clock::Current()->SteadyNow().time_since_epoch())
        .count();
}

std::int64_t SystemClock::ElapsedRealtime() {
    // The system clock counts the time the machine was suspended as well; a test's clock is
    // followed as it is.
    const auto clock = Core::Clock::Current();
    if (clock != Core::Clock::System()) return UptimeMillis();
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return UptimeMillis();
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t SystemClock::CurrentTimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               Core::Clock::Current()->WallNow().time_since_epoch())
        .count();
}

}  // namespace Tavro::Platform

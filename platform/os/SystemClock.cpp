#include "platform/os/SystemClock.h"

#include <chrono>

#include "core/async/Clock.h"

namespace Tavro::Platform {

std::int64_t SystemClock::UptimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               Core::Clock::Current()->SteadyNow().time_since_epoch())
        .count();
}

std::int64_t SystemClock::ElapsedRealtime() { return UptimeMillis(); }

std::int64_t SystemClock::CurrentTimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               Core::Clock::Current()->WallNow().time_since_epoch())
        .count();
}

}  // namespace Tavro::Platform

#pragma once

#include <cstdint>

namespace Tavro::Platform {

// Milliseconds read from the injectable clock: uptime (monotonic) and elapsed real time (which,
// on the system clock, also counts the time the machine was suspended: CLOCK_BOOTTIME).
class SystemClock {
public:
    static std::int64_t UptimeMillis();
    static std::int64_t ElapsedRealtime();
    // Wall clock as Unix milliseconds.
    static std::int64_t CurrentTimeMillis();
};

}  // namespace Tavro::Platform

#pragma once

#include <cstdint>

namespace Tavro::Platform {

// Milliseconds read from the injectable clock: uptime (monotonic) and elapsed real time.
class SystemClock {
public:
    static std::int64_t UptimeMillis();
    static std::int64_t ElapsedRealtime();
    // Wall clock as Unix milliseconds.
    static std::int64_t CurrentTimeMillis();
};

}  // namespace Tavro::Platform

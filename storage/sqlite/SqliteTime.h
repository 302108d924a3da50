#pragma once

#include <chrono>
#include <cstdint>

namespace Tavro::Storage::Sqlite {

// Instants are stored as UTC ticks (nanoseconds since the Unix epoch), so that newest-first order
// survives a change of the device's time zone; durations as milliseconds.
inline std::int64_t ToTicks(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

inline std::chrono::system_clock::time_point FromTicks(std::int64_t ticks) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ticks)));
}

}  // namespace Tavro::Storage::Sqlite

#pragma once

#include <chrono>
#include <cstdint>

namespace Tavro::Core {

// Outcome of a PIN check.
struct PinCheckResult {
    static constexpr std::int32_t Accepted = 0;
    static constexpr std::int32_t Wrong = 1;
    static constexpr std::int32_t Locked = 2;  // locked out: the PIN was not checked
    static constexpr std::int32_t NoPin = 3;   // nothing to check against

    std::int32_t Status = Accepted;
    // The lock-out now in force (zero when none applies).
    std::chrono::milliseconds LockoutRemaining{0};

    bool operator==(const PinCheckResult&) const = default;
};

}  // namespace Tavro::Core

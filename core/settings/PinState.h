#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Core {

// A profile's stored PIN and lock-out bookkeeping. The profile has a PIN exactly when Hash is set.
struct PinState {
    // The salted hash of the PIN, never the PIN itself.
    std::optional<std::string> Hash;
    std::int32_t FailedAttempts = 0;
    std::optional<std::chrono::system_clock::time_point> LockedUntil;
    // The length of the lock-out that LockedUntil was set with.
    std::chrono::milliseconds LockoutLength{0};

    bool operator==(const PinState&) const = default;
};

}  // namespace Tavro::Core

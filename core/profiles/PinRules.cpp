/*
 * Turns a count of wrong PINs in a row into a waiting time.
 */
#include "core/profiles/PinRules.h"

namespace Tavro::Core {

std::chrono::milliseconds PinRules::LockoutAfter(std::int32_t failedAttempts) noexcept {
    if (failedAttempts < LockoutThreshold) return std::chrono::milliseconds(0);
    const std::int32_t doublings = failedAttempts - LockoutThreshold;
    std::chrono::milliseconds lockout = FirstLockout;
    // The cap also ends the loop, so a huge count cannot overflow; 7 failures give 30 s doubled
    // twice, 120 s.
    for (std::int32_t i = 0; i < doublings && lockout < LongestLockout; ++i) lockout *= 2;
    return lockout < LongestLockout ? lockout : LongestLockout;
}

}  // namespace Tavro::Core

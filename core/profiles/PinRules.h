#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace Tavro::Core {

class PinRules {
public:
    // From this many failed attempts in a row on, each failure imposes a lock-out.
    static constexpr std::int32_t LockoutThreshold = 5;
    static constexpr std::chrono::milliseconds FirstLockout{std::chrono::seconds(30)};
    static constexpr std::chrono::milliseconds LongestLockout{std::chrono::hours(1)};

    // The form of a PIN: exactly four ASCII digits.
    static constexpr bool IsValidPin(std::string_view text) noexcept {
        if (text.size() != 4) return false;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    }

    // The lock-out after that many failed attempts in a row: none below LockoutThreshold, then 30 s,
    // doubling with each further failure, at most one hour.
    static std::chrono::milliseconds LockoutAfter(std::int32_t failedAttempts) noexcept;
};

}  // namespace Tavro::Core

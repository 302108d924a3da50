#pragma once

#include <chrono>
#include <optional>

namespace Tavro::Core {

// Accelerated hold-to-seek: while a seek key is held, the player steps by StepFor(held) whenever
// IsStepDue allows, so the speed grows with the hold time but repeats cannot flood the engine.
class SeekAcceleration {
public:
    // Least time between two steps.
    static constexpr std::chrono::milliseconds MinimumInterval{250};

    // The step after the key has been held that long: 10 s below 2 s, 20 s below 4 s, 30 s below
    // 6 s, 60 s below 10 s and 120 s from then on (never below 10 s; never shrinking as held grows).
    static std::chrono::milliseconds StepFor(std::chrono::milliseconds held) noexcept;

    // True when there was no step yet, when at least MinimumInterval has passed since the last one,
    // or when the clock went back.
    static bool IsStepDue(std::optional<std::chrono::system_clock::time_point> lastStep,
                          std::chrono::system_clock::time_point now) noexcept;
};

}  // namespace Tavro::Core

/*
 * Sets the length and pace of steps while a seek key is held; it stores nothing, so the caller
 * keeps the hold time and the last step.
 */
#include "core/player/SeekAcceleration.h"

namespace Tavro::Core {

using namespace std::chrono_literals;

std::chrono::milliseconds SeekAcceleration::StepFor(std::chrono::milliseconds held) noexcept {
    if (held < 2s) return 10s;
    if (held < 4s) return 20s;
    if (held < 6s) return 30s;
    if (held < 10s) return 60s;
    return 120s;
}

bool SeekAcceleration::IsStepDue(std::optional<std::chrono::system_clock::time_point> lastStep,
                                 std::chrono::system_clock::time_point now) noexcept {
    if (!lastStep) return true;
    // Without this, a clock set back would block steps until it caught up again.
    if (now < *lastStep) return true;
    return now - *lastStep >= MinimumInterval;
}

}  // namespace Tavro::Core

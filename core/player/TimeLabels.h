#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/playback/PlaybackEngineState.h"

namespace Tavro::Core {

// The player's time-labels line: the playing time left at the current speed and when it ends.
struct TimeLabelInfo {
    std::int32_t Hours = 0;    // whole hours of the time left (minutes rounded up)
    std::int32_t Minutes = 0;  // minutes beyond the hours
    std::chrono::system_clock::time_point EndsAt{};
    bool Visible = false;      // whether the player shows the line at all

    bool operator==(const TimeLabelInfo&) const = default;
};

class TimeLabels {
public:
    // r = (duration - position) / Normalize(rate); the minutes of r are rounded up and split into
    // hours and minutes; EndsAt = now + r. Visible only with a known duration, r above zero, a rate
    // above zero and the engine playing or paused. Without a duration, or with r not above zero,
    // the figures are zero and EndsAt is now.
    static TimeLabelInfo Compute(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> duration,
                                 std::chrono::system_clock::time_point now, PlaybackEngineState state, double rate);
};

}  // namespace Tavro::Core

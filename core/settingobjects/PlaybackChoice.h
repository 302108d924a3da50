#pragma once

#include <cstdint>

namespace Tavro::Core {

// One of the five playback-related values that the viewer switches on or off in the playback
// choices step; the player gives each its meaning. Stored as a set by PlaybackChoiceSetting.
enum class PlaybackChoice : std::int32_t {
    Choice0 = 0,
    Choice1 = 1,
    Choice2 = 2,
    Choice3 = 3,
    Choice4 = 4,
};

// Whether audio is passed to the output undecoded: Off needs no digital output; Auto passes
// bitstream formats through and Always passes every track through (both need a digital output).
enum class AudioPassthroughMode : std::int32_t {
    Off = 0,
    Auto = 1,
    Always = 2,
};

}  // namespace Tavro::Core

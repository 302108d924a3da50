/*
 * Tells audio tracks from subtitle tracks by fixed 32-bit values.
 */
#pragma once

#include <cstdint>

namespace Tavro::Core {

enum class TrackKind : std::int32_t {
    Audio = 0,
    Subtitle = 1,
};

}  // namespace Tavro::Core

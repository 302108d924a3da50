#pragma once

#include <cstdint>

#include "core/playback/VideoScaleMode.h"

namespace Tavro::Core {

class ScaleModes {
public:
    // The mode the zoom key switches to: the following one, wrapping from the last (4) to the
    // default (0); a value outside 0 .. 4 also gives the default.
    static constexpr VideoScaleMode Next(VideoScaleMode mode) noexcept {
        const auto value = static_cast<std::int32_t>(mode);
        if (value < 0 || value >= 4) return VideoScaleMode::Default;
        return static_cast<VideoScaleMode>(value + 1);
    }
};

}  // namespace Tavro::Core

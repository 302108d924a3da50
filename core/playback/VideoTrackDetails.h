#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Core {

// The video part of MediaDetails.
struct VideoTrackDetails {
    std::optional<std::string> Codec;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::optional<double> FrameRate;

    bool operator==(const VideoTrackDetails&) const = default;
};

}  // namespace Tavro::Core

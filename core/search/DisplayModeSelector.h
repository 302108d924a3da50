#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Tavro::Core {

// One display mode of the screen.
struct DisplayModeInfo {
    std::int32_t ModeId = 0;
    std::int32_t Width = 0;   // pixels
    std::int32_t Height = 0;  // pixels
    double RefreshRate = 0;   // hertz

    bool operator==(const DisplayModeInfo&) const = default;
};

// Chooses the display mode that suits a video's frame rate.
class DisplayModeSelector {
public:
    // Refresh rates within this fraction of a whole multiple of the frame rate count as matching
    // (so 23.976 fps plays smoothly at 23.976 Hz and, less exactly, at 24 Hz).
    static constexpr double Tolerance = 0.005;

    // Among the supported modes with the current mode's resolution, the one whose refresh rate
    // is the smallest whole multiple of the frame rate (the closest match first, then the current
    // mode); none when the frame rate is unknown (0 or less), no mode matches, or the best mode is
    // the current one.
    static std::optional<DisplayModeInfo> FindBest(double frameRate, const DisplayModeInfo& current,
                                                   const std::vector<DisplayModeInfo>& supportedModes);
};

}  // namespace Tavro::Core

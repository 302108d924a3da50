#pragma once

#include <cstdint>

namespace Tavro::Core {

struct SubtitleStyle;

// What the playback engine is constructed with: the subtitle rendering of the viewer's subtitle
// style. The defaults render plain white text with a normal outline.
struct PlaybackEngineOptions {
    // Text height as a fraction of the picture height: height / divisor (larger = smaller text).
    std::int32_t SubtitleTextSizeDivisor = 16;
    // Text colour, 0xRRGGBB.
    std::int32_t SubtitleColour = 0xFFFFFF;
    // Outline thickness: 0 none, 2 thin, 4 normal, 6 thick.
    std::int32_t SubtitleOutlineWeight = 4;
    // Opacity of the box behind the text, 0 (no box) to 255.
    std::int32_t SubtitleBackgroundAlpha = 0;
    // Distance of the text from the bottom of the picture, in pixels.
    std::int32_t SubtitleBottomOffset = 0;

    bool operator==(const PlaybackEngineOptions&) const = default;

    // The engine options that render the viewer's subtitle style.
    static PlaybackEngineOptions FromSettings(const SubtitleStyle& style);
};

}  // namespace Tavro::Core

#pragma once

#include <cstdint>

namespace Tavro::Core {

// How the picture is fitted to the screen; the zoom key cycles through the five modes.
enum class VideoScaleMode : std::int32_t {
    Default = 0,   // the picture's own aspect ratio, fitted inside the screen
    Fill = 1,      // cropped to 16:9 so that the picture fills a wide screen
    Wide = 2,      // stretched to 16:9
    Standard = 3,  // stretched to 4:3
    Original = 4,  // the picture's own pixel size, not scaled
};

}  // namespace Tavro::Core

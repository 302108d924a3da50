#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Tavro::Core {

// One chapter of the open media; Index is passed to IPlaybackEngine::SetChapter.
struct PlaybackChapter {
    std::string Name;
    std::int32_t Index = 0;
    std::chrono::milliseconds Start{0};

    bool operator==(const PlaybackChapter&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include <chrono>

namespace Tavro::Core {

// Argument of IPlaybackEngine::PositionChanged: the current playing position.
struct PlaybackPositionChange {
    std::chrono::milliseconds Position{0};

    bool operator==(const PlaybackPositionChange&) const = default;
};

}  // namespace Tavro::Core

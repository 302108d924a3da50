#pragma once

#include "core/playback/PlaybackEngineState.h"

namespace Tavro::Core {

// Argument of IPlaybackEngine::StateChanged: the new state.
struct PlaybackStateChange {
    PlaybackEngineState State = PlaybackEngineState::Idle;

    bool operator==(const PlaybackStateChange&) const = default;
};

}  // namespace Tavro::Core

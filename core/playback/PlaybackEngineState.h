#pragma once

#include <cstdint>

namespace Tavro::Core {

// State of a playback engine, as reported by IPlaybackEngine::State and carried by StateChanged.
enum class PlaybackEngineState : std::int32_t {
    Idle = 0,       // nothing open, or stopped
    Opening = 1,    // a link is being opened; counts as loading
    Playing = 2,
    Paused = 3,
    Buffering = 4,  // playback waits for data after it had started; counts as loading
    Ended = 5,      // the media played to its end
    Error = 6,      // the media failed; stays until Stop or the next OpenAsync
};

namespace PlaybackEngineStates {

// The state for a raw value; values outside 0..6 count as Idle.
constexpr PlaybackEngineState FromValue(std::int32_t value) noexcept {
    return value >= 0 && value <= 6 ? static_cast<PlaybackEngineState>(value) : PlaybackEngineState::Idle;
}

// Opening and Buffering: the player shows its loading text and keeps the screen on.
constexpr bool IsLoading(PlaybackEngineState state) noexcept {
    return state == PlaybackEngineState::Opening || state == PlaybackEngineState::Buffering;
}

}  // namespace PlaybackEngineStates

}  // namespace Tavro::Core

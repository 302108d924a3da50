#pragma once

// The core's view of a media player. Each player screen obtains its own engine and disposes of it
// when it closes, so an engine serves one playback session (Stop then OpenAsync reloads on the same
// engine).
//
// Threads: every member is called on the main thread, except State and Duration, which are also
// safe on the thread that raises the events. StateChanged and PositionChanged may be raised on any
// thread of the engine; handlers copy what they need and post their reaction to the main thread.
// No event is raised after its handler was removed, nor after DisposeAsync was called.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Event.h"
#include "core/async/Task.h"
#include "core/catalogue/ResolvedLink.h"
#include "core/playback/PlaybackChapter.h"
#include "core/playback/PlaybackEngineState.h"
#include "core/playback/PlaybackPositionChange.h"
#include "core/playback/PlaybackStateChange.h"
#include "core/playback/PlaybackStatisticsSample.h"
#include "core/playback/PlaybackTrack.h"
#include "core/playback/VideoScaleMode.h"

namespace Tavro::Core {

class IPlaybackEngine;

// (sender, arguments)
using PlaybackStateChangedEvent = Event<IPlaybackEngine&, const PlaybackStateChange&>;
using PlaybackPositionChangedEvent = Event<IPlaybackEngine&, const PlaybackPositionChange&>;

class IPlaybackEngine {
public:
    virtual ~IPlaybackEngine() = default;

    // Starts or continues playback.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Ends the current media so that a new one can be opened on the same engine; state Idle.
    virtual void Stop() = 0;
    virtual void SeekTo(std::chrono::milliseconds position) = 0;
    virtual std::chrono::milliseconds Position() const = 0;
    // The total length; none while it is not known.
    virtual std::optional<std::chrono::milliseconds> Duration() const = 0;
    virtual PlaybackEngineState State() const = 0;

    // Tracks of the open media, by engine id. The subtitle list may hold the off entry (-1); the
    // audio list never does.
    virtual std::vector<PlaybackTrack> AudioTracks() const = 0;
    virtual std::vector<PlaybackTrack> SubtitleTracks() const = 0;
    // Id of the current track; -1 when there is none (subtitles: off).
    virtual std::int32_t CurrentAudioTrack() const = 0;
    virtual std::int32_t CurrentSubtitleTrack() const = 0;
    // True when the engine switched; an unknown id gives false and changes nothing. A subtitle id
    // of -1 turns subtitles off.
    virtual bool SelectAudioTrack(std::int32_t id) = 0;
    virtual bool SelectSubtitleTrack(std::int32_t id) = 0;

    // Delays and rate read back exactly as last set (no range is applied); Stop and OpenAsync
    // reset the delays to zero.
    virtual std::chrono::milliseconds AudioDelay() const = 0;
    virtual void SetAudioDelay(std::chrono::milliseconds delay) = 0;
    // 1.0 is normal speed.
    virtual float Rate() const = 0;
    virtual void SetRate(float rate) = 0;
    virtual std::chrono::milliseconds SubtitleDelay() const = 0;
    virtual void SetSubtitleDelay(std::chrono::milliseconds delay) = 0;
    virtual VideoScaleMode ScaleMode() const = 0;
    virtual void SetScaleMode(VideoScaleMode mode) = 0;

    // Chapters of the open media; empty when it has none.
    virtual std::vector<PlaybackChapter> Chapters() const = 0;
    // Index of the current chapter; -1 when there is none.
    virtual std::int32_t CurrentChapter() const = 0;
    // Jumps to the chapter; an index out of range does nothing.
    virtual void SetChapter(std::int32_t index) = 0;

    // A statistics sample stamped with `now`; none when no media is open.
    virtual std::optional<PlaybackStatisticsSample> GetStatistics(std::chrono::system_clock::time_point now) = 0;

    // Raised on every state change, with the new state.
    virtual PlaybackStateChangedEvent& StateChanged() = 0;
    // Raised repeatedly as playback advances.
    virtual PlaybackPositionChangedEvent& PositionChanged() = 0;

    // Opens the link and starts playing it at startPosition (from the beginning when none).
    // audioPassthrough sends compressed audio to a digital output unchanged; networkBuffer is the
    // network caching in milliseconds (0 = the engine's default). Completes once the media has been
    // handed to the player; a later failure is reported as state Error. Raises
    // InvalidOperationException when the engine is disposed or the link cannot be opened (bad
    // address or scheme), OperationCanceledException on cancellation.
    virtual Task<> OpenAsync(ResolvedLink link, std::optional<std::chrono::milliseconds> startPosition,
                             bool audioPassthrough, std::int64_t networkBuffer,
                             CancellationToken cancellationToken = {}) = 0;

    // Releases the native player off the main thread. The caller removes its handlers first and
    // need not wait; calling it again returns the same task.
    virtual Task<> DisposeAsync() = 0;
};

}  // namespace Tavro::Core

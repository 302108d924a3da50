#pragma once

// A scripted playback engine for tests of the player and its helpers. It plays nothing: calls are
// recorded, getters return what the test set, and the test drives the events (RaiseState,
// RaisePosition). OpenAsync moves to StateAfterOpen (Playing unless changed) or fails as scripted.
// Thread-safe; events are raised on the calling thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/playback/IPlaybackEngine.h"

namespace Tavro::Core::Testing {

class FakePlaybackEngine : public IPlaybackEngine {
public:
    struct OpenRequest {
        ResolvedLink Link;
        std::optional<std::chrono::milliseconds> StartPosition;
        bool AudioPassthrough = false;
        std::int64_t NetworkBuffer = 0;

        bool operator==(const OpenRequest&) const = default;
    };

    FakePlaybackEngine() = default;

    // ---- IPlaybackEngine ----
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SeekTo(std::chrono::milliseconds position) override;
    std::chrono::milliseconds Position() const override;
    std::optional<std::chrono::milliseconds> Duration() const override;
    PlaybackEngineState State() const override;
    std::vector<PlaybackTrack> AudioTracks() const override;
    std::vector<PlaybackTrack> SubtitleTracks() const override;
    std::int32_t CurrentAudioTrack() const override;
    std::int32_t CurrentSubtitleTrack() const override;
    bool SelectAudioTrack(std::int32_t id) override;
    bool SelectSubtitleTrack(std::int32_t id) override;
    std::chrono::milliseconds AudioDelay() const override;
    void SetAudioDelay(std::chrono::milliseconds delay) override;
    float Rate() const override;
    void SetRate(float rate) override;
    std::chrono::milliseconds SubtitleDelay() const override;
    void SetSubtitleDelay(std::chrono::milliseconds delay) override;
    VideoScaleMode ScaleMode() const override;
    void SetScaleMode(VideoScaleMode mode) override;
    std::vector<PlaybackChapter> Chapters() const override;
    std::int32_t CurrentChapter() const override;
    void SetChapter(std::int32_t index) override;
    std::optional<PlaybackStatisticsSample> GetStatistics(std::chrono::system_clock::time_point now) override;
    PlaybackStateChangedEvent& StateChanged() override { return m_stateChanged; }
    PlaybackPositionChangedEvent& PositionChanged() override { return m_positionChanged; }
    Task<> OpenAsync(ResolvedLink link, std::optional<std::chrono::milliseconds> startPosition,
                     bool audioPassthrough, std::int64_t networkBuffer,
                     CancellationToken cancellationToken = {}) override;
    Task<> DisposeAsync() override;

    // ---- script ----
    // The state OpenAsync ends in (after Opening); none leaves it Opening.
    void SetStateAfterOpen(std::optional<PlaybackEngineState> state);
    // The next OpenAsync calls fail with this error (and end in state Error); null clears it.
    void SetOpenFailure(std::exception_ptr error);
    void SetDuration(std::optional<std::chrono::milliseconds> duration);
    // Audio tracks never hold the off entry; a subtitle list may.
    void SetTracks(std::vector<PlaybackTrack> audio, std::vector<PlaybackTrack> subtitles);
    void SetChapters(std::vector<PlaybackChapter> chapters);
    // The sample GetStatistics returns while media is open (its At is replaced by `now`).
    void SetStatistics(PlaybackStatisticsSample sample);
    // Sets the state and raises StateChanged (if it changed).
    void RaiseState(PlaybackEngineState state);
    // Sets the position and raises PositionChanged.
    void RaisePosition(std::chrono::milliseconds position);

    // ---- observations ----
    std::vector<OpenRequest> OpenRequests() const;
    // Member calls in order: "Play", "Pause", "Stop", "SeekTo:<ms>", "SelectAudioTrack:<id>",
    // "SelectSubtitleTrack:<id>", "SetChapter:<index>", "Open", "Dispose".
    std::vector<std::string> Calls() const;
    bool IsDisposed() const;

private:
    void Record(std::string call);
    void ChangeState(PlaybackEngineState state);

    mutable std::mutex m_mutex;
    PlaybackEngineState m_state = PlaybackEngineState::Idle;
    bool m_open = false;
    bool m_disposed = false;
    std::optional<PlaybackEngineState> m_stateAfterOpen = PlaybackEngineState::Playing;
    std::exception_ptr m_openFailure;
    std::chrono::milliseconds m_position{0};
    std::optional<std::chrono::milliseconds> m_duration;
    std::vector<PlaybackTrack> m_audioTracks;
    std::vector<PlaybackTrack> m_subtitleTracks;
    std::int32_t m_currentAudio = -1;
    std::int32_t m_currentSubtitle = -1;
    std::chrono::milliseconds m_audioDelay{0};
    std::chrono::milliseconds m_subtitleDelay{0};
    float m_rate = 1.0f;
    VideoScaleMode m_scaleMode = VideoScaleMode::Default;
    std::vector<PlaybackChapter> m_chapters;
    std::int32_t m_currentChapter = -1;
    std::optional<PlaybackStatisticsSample> m_statistics;
    std::vector<OpenRequest> m_openRequests;
    std::vector<std::string> m_calls;
    PlaybackStateChangedEvent m_stateChanged;
    PlaybackPositionChangedEvent m_positionChanged;
};

}  // namespace Tavro::Core::Testing

#pragma once

// IPlaybackEngine over one libVLC media player; one engine per player screen.
//
// Threads: the members are called on the main thread; none of them waits for libVLC's slow calls.
// Opening, stopping and releasing run on the engine's own worker thread, and libVLC's events are
// handed to that same worker (the one thread hop, in OnNativeEvent): libVLC's callbacks only queue.
// StateChanged and PositionChanged are raised on that worker, also for the changes a call makes
// itself (Stop, OpenAsync), so a handler is never re-entered. State and Duration are safe on any
// thread.
//
// libVLC facts the engine absorbs: an error is latched from the error event (libVLC later reports
// "ended"); the audio track list's "disable" entry is dropped; delays and rate are kept as set
// (libVLC applies them asynchronously and reads them back inexactly); "no chapters" (-1) is an empty
// list; subtitle files are attached only once the video output exists (attaching earlier can stall
// a later stop for seconds); libVLC "ends" a cut-off file where its data stops, so an end clearly
// short of the known duration is reported as Error; a seek is clamped to the known duration, and
// one to or past the end ends playback at once (libVLC would play on).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/playback/IPlaybackEngine.h"
#include "core/playback/MediaDetails.h"
#include "core/playback/PlaybackEngineOptions.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/VideoFrameSink.h"

struct libvlc_media_player_t;

namespace Tavro::Playback::LibVlc {

class LibVlcPlaybackEngine : public Core::IPlaybackEngine {
public:
    LibVlcPlaybackEngine(std::shared_ptr<LibVlcInstance> instance, Core::PlaybackEngineOptions options);
    // Disposes of the player if DisposeAsync was not called (without waiting for it).
    ~LibVlcPlaybackEngine() override;
    LibVlcPlaybackEngine(const LibVlcPlaybackEngine&) = delete;
    LibVlcPlaybackEngine& operator=(const LibVlcPlaybackEngine&) = delete;

    // ---- IPlaybackEngine ----
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SeekTo(std::chrono::milliseconds position) override;
    std::chrono::milliseconds Position() const override;
    std::optional<std::chrono::milliseconds> Duration() const override;
    Core::PlaybackEngineState State() const override;
    std::vector<Core::PlaybackTrack> AudioTracks() const override;
    std::vector<Core::PlaybackTrack> SubtitleTracks() const override;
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
    Core::VideoScaleMode ScaleMode() const override;
    void SetScaleMode(Core::VideoScaleMode mode) override;
    std::vector<Core::PlaybackChapter> Chapters() const override;
    std::int32_t CurrentChapter() const override;
    void SetChapter(std::int32_t index) override;
    std::optional<Core::PlaybackStatisticsSample> GetStatistics(std::chrono::system_clock::time_point now) override;
    Core::PlaybackStateChangedEvent& StateChanged() override;
    Core::PlaybackPositionChangedEvent& PositionChanged() override;
    Core::Task<> OpenAsync(Core::ResolvedLink link, std::optional<std::chrono::milliseconds> startPosition,
                           bool audioPassthrough, std::int64_t networkBuffer,
                           Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> DisposeAsync() override;

    // ---- companion members ----
    // Snapshot of the open media's video, audio and subtitle tracks (entry ids = PlaybackTrack ids);
    // none when nothing is open or libVLC knows no tracks yet.
    std::optional<Core::MediaDetails> GetTrackDetails() const;
    // Takes a subtitle file (an http(s) address, or a file inside the allowed folders) as an
    // external track of the open media, which becomes current once libVLC has added it. Attached at
    // once when the video output exists, else as soon as it does. False when the address is refused
    // or nothing is open.
    bool AddSubtitle(const std::string& address);
    // Engine details for the information texts: versions, outputs and settings, never addresses.
    std::string GetEngineDetails() const;
    // The native player now (attach after creation, detach before DisposeAsync). A stream opened
    // with the other audio pass-through gets a new player (libVLC takes pass-through only per
    // instance), so this may change with OpenAsync; the window and the frame sink go along.
    libvlc_media_player_t* MediaPlayer() const noexcept;
    // Renders into the platform's video view: an X11 window id (the platform on xcb); 0 detaches.
    // Takes effect for the next media opened (ordered with OpenAsync: attach first).
    void AttachVideoWindow(std::uint32_t windowId);
    // The frame sink when the instance renders to memory (VideoOutputMode::FrameSink), else none.
    std::shared_ptr<VideoFrameSink> FrameSink() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace Tavro::Playback::LibVlc

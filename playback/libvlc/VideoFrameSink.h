#pragma once

// Receives the decoded pictures of one media player in memory (libVLC's video callbacks, 32-bit
// BGRX pixels) and keeps the latest, for the offscreen platform's video view and for tests.
// Attach before playback starts; the sink must outlive the player's use of it (the engine releases
// its player first).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct libvlc_media_player_t;

namespace Tavro::Playback::LibVlc {

struct VideoFrame {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Pitch = 0;           // bytes per row
    std::vector<std::uint8_t> Pixels;  // Height rows of Pitch bytes, B G R X per pixel
    std::int64_t Number = 0;           // 1 for the first picture shown
};

class VideoFrameSink {
public:
    // Called on libVLC's video thread for every picture shown; it must return quickly and must not
    // call into the media player.
    using FrameHandler = std::function<void(const VideoFrame&)>;

    VideoFrameSink() = default;
    VideoFrameSink(const VideoFrameSink&) = delete;
    VideoFrameSink& operator=(const VideoFrameSink&) = delete;

    void Attach(libvlc_media_player_t* player);
    void SetFrameHandler(FrameHandler handler);

    std::optional<VideoFrame> LatestFrame() const;
    std::int64_t FrameCount() const;
    // Waits until at least count pictures were shown; false after the time-out.
    bool WaitForFrames(std::int64_t count, std::chrono::milliseconds timeout) const;

    // Native callbacks (public for the C trampolines).
    unsigned Setup(char* chroma, unsigned* width, unsigned* height, unsigned* pitches, unsigned* lines);
    void* Lock(void** planes);
    void Display();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_frameShown;
    std::vector<std::uint8_t> m_buffer;  // written by the decoder
    VideoFrame m_latest;
    FrameHandler m_handler;
};

}  // namespace Tavro::Playback::LibVlc

/*
 * Passes pictures from libVLC's C callbacks to readers on other threads. Setup sizes one buffer,
 * Lock lends it to the decoder, and Display copies the finished picture into m_latest, wakes the
 * waiters and calls the handler. The mutex guards the members but is not held while the decoder
 * writes, so readers get copies of m_latest and never the buffer.
 */
#include "playback/libvlc/VideoFrameSink.h"

#include <vlc/vlc.h>

#include <cstring>

namespace Tavro::Playback::LibVlc {

namespace {

unsigned OnSetup(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches, unsigned* lines) {
    return static_cast<VideoFrameSink*>(*opaque)->Setup(chroma, width, height, pitches, lines);
}

// Nothing to free: the buffer belongs to the sink and is sized again by the next Setup.
void OnCleanup(void*) {}

void* OnLock(void* opaque, void** planes) { return static_cast<VideoFrameSink*>(opaque)->Lock(planes); }

void OnUnlock(void*, void*, void* const*) {}

void OnDisplay(void* opaque, void*) { static_cast<VideoFrameSink*>(opaque)->Display(); }

}  // namespace

void VideoFrameSink::Attach(libvlc_media_player_t* player) {
    // libVLC keeps this pointer as the callbacks' opaque value, so the sink must stay at its
    // address.
    libvlc_video_set_callbacks(player, &OnLock, &OnUnlock, &OnDisplay, this);
    libvlc_video_set_format_callbacks(player, &OnSetup, &OnCleanup);
}

void VideoFrameSink::SetFrameHandler(FrameHandler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

unsigned VideoFrameSink::Setup(char* chroma, unsigned* width, unsigned* height, unsigned* pitches, unsigned* lines) {
    std::memcpy(chroma, "RV32", 4);
    if (*width == 0 || *height == 0) return 0;
    // Four bytes per pixel: 320x240 gives a pitch of 1280 and a buffer of 307200 bytes.
    pitches[0] = *width * 4;
    lines[0] = *height;
    std::lock_guard lock(m_mutex);
    m_buffer.assign(static_cast<std::size_t>(pitches[0]) * lines[0], 0);
    m_latest.Width = *width;
    m_latest.Height = *height;
    m_latest.Pitch = pitches[0];
    return 1;
}

void* VideoFrameSink::Lock(void** planes) {
    std::lock_guard lock(m_mutex);
    planes[0] = m_buffer.data();
    return nullptr;
}

void VideoFrameSink::Display() {
    FrameHandler handler;
    VideoFrame frame;
    {
        std::lock_guard lock(m_mutex);
        m_latest.Pixels = m_buffer;
        ++m_latest.Number;
        // The handler is copied here and called after the lock is released, so it may call
        // LatestFrame or FrameCount without a deadlock.
        handler = m_handler;
        if (handler) frame = m_latest;
    }
    m_frameShown.notify_all();
    if (handler) handler(frame);
}

std::optional<VideoFrame> VideoFrameSink::LatestFrame() const {
    std::lock_guard lock(m_mutex);
    if (m_latest.Number == 0) return std::nullopt;
    return m_latest;
}

std::int64_t VideoFrameSink::FrameCount() const {
    std::lock_guard lock(m_mutex);
    return m_latest.Number;
}

// count is a total over the sink's life, not from this call on; once it is reached, the wait
// returns at once.
bool VideoFrameSink::WaitForFrames(std::int64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_frameShown.wait_for(lock, timeout, [&] { return m_latest.Number >= count; });
}

}  // namespace Tavro::Playback::LibVlc

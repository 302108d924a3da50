/*
 * Keeps a media session's latest state and metadata and stands between the player and an optional
 * system backend. Updates go to the backend first and are then stored, while requests from the
 * system come in through the Dispatch methods and reach the callback. Release ends both directions
 * for good.
 */
#include "platform/media/MediaSessionCompat.h"

#include "core/Errors.h"
#include "platform/Platform.h"

namespace Tavro::Platform {

std::optional<std::string> MediaMetadataCompat::GetString(const std::string& key) const {
    auto it = m_texts.find(key);
    if (it == m_texts.end()) return std::nullopt;
    return it->second;
}

std::int64_t MediaMetadataCompat::GetLong(const std::string& key) const {
    auto it = m_numbers.find(key);
    return it == m_numbers.end() ? 0 : it->second;
}

// Texts come first, then numbers, each group sorted by its map; a key stored as both appears
// twice.
std::vector<std::string> MediaMetadataCompat::KeySet() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : m_texts) keys.push_back(key);
    for (const auto& [key, value] : m_numbers) keys.push_back(key);
    return keys;
}

MediaSessionCompat::MediaSessionCompat(Context* context, std::string tag) : m_tag(std::move(tag)) {
    if (!context) throw Core::ArgumentNullException("context");
    if (auto* platform = Platform::TryCurrent()) {
        // The backend gets this session while it is still being constructed. Without a platform, a
        // service or a backend, the session only keeps its values.
        if (auto service = platform->GetMediaSessionService()) m_backend = service->Open(*this);
    }
}

MediaSessionCompat::~MediaSessionCompat() = default;

void MediaSessionCompat::SetActive(bool active) {
    if (m_released) return;
    // Told before the field changes, so if the backend throws, IsActive still gives the old value.
    if (m_backend) m_backend->OnActiveChanged(active);
    m_active = active;
}

void MediaSessionCompat::SetPlaybackState(const PlaybackStateCompat& state) {
    if (m_released) return;
    if (m_backend) m_backend->OnPlaybackState(state);
    m_state = state;
}

void MediaSessionCompat::SetMetadata(const MediaMetadataCompat& metadata) {
    if (m_released) return;
    if (m_backend) m_backend->OnMetadata(metadata);
    m_metadata = metadata;
}

void MediaSessionCompat::Release() {
    if (m_released) return;
    m_released = true;
    m_active = false;
    // The flag is already set and the backend moved out, so a nested Release returns at once and a
    // throwing OnReleased still leaves the session released.
    auto backend = std::move(m_backend);
    m_backend.reset();
    if (backend) backend->OnReleased();
}

void MediaSessionCompat::DispatchPlay() {
    if (auto callback = ActiveCallback()) callback->OnPlay();
}

void MediaSessionCompat::DispatchPause() {
    if (auto callback = ActiveCallback()) callback->OnPause();
}

void MediaSessionCompat::DispatchPlayPause() {
    // Only StatePlaying counts; with no state yet, or while buffering, the toggle sends play.
    const bool playing = m_state && m_state->GetState() == PlaybackStateCompat::StatePlaying;
    if (playing) {
        DispatchPause();
    } else {
        DispatchPlay();
    }
}

void MediaSessionCompat::DispatchStop() {
    if (auto callback = ActiveCallback()) callback->OnStop();
}

void MediaSessionCompat::DispatchSeekTo(std::int64_t positionMs) {
    if (auto callback = ActiveCallback()) callback->OnSeekTo(positionMs);
}

void MediaSessionCompat::DispatchFastForward() {
    if (auto callback = ActiveCallback()) callback->OnFastForward();
}

void MediaSessionCompat::DispatchRewind() {
    if (auto callback = ActiveCallback()) callback->OnRewind();
}

}  // namespace Tavro::Platform

/*
 * Keeps the playback state that a Cast session shows to other threads, and turns playback calls
 * into commands for whoever installed the poster. Commands go out through Post and change no state
 * here; state changes when ApplyStatus takes in a receiver payload, or through BeginLoad and
 * Detach. Between statuses the position is extrapolated from the last one with the steady clock. A
 * session hands out its client once SetRunning has been called, and SetEnded detaches that client.
 * Client and session each guard their changing fields with a mutex of their own.
 */
#include "cast/session/MediaClient.h"

#include <algorithm>
#include <cmath>

namespace Tavro::Cast::Internal {

namespace {

// Seconds from the receiver, as whole milliseconds; none when not a finite, non-negative number.
std::optional<std::int64_t> SecondsToMs(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double seconds = value.get<double>();
    // The upper bound keeps the conversion in range: 1e12 seconds become 1e15 ms, which fits an
    // int64. Within it, 12.3456 gives 12346.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e12) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(seconds * 1000.0));
}

}  // namespace

const char* MediaCommandName(MediaCommand::Kind kind) {
    switch (kind) {
        case MediaCommand::Kind::Load: return "LOAD";
        case MediaCommand::Kind::Seek: return "SEEK";
        case MediaCommand::Kind::Play: return "PLAY";
        case MediaCommand::Kind::Pause: return "PAUSE";
        case MediaCommand::Kind::Stop: return "STOP";
        case MediaCommand::Kind::Toggle: return "TOGGLE";
        case MediaCommand::Kind::Status: return "GET_STATUS";
    }
    return "?";
}

RemoteMediaClientImpl::RemoteMediaClientImpl(std::shared_ptr<Core::IClock> clock, Poster poster)
    : m_clock(std::move(clock)), m_poster(std::move(poster)) {}

// The poster is copied under the lock but called outside it, so it may itself use this client
// without deadlocking. A call that took its copy just before Detach can still post afterwards;
// later ones find the poster empty and drop the command.
void RemoteMediaClientImpl::Post(MediaCommand command) {
    Poster poster;
    {
        std::lock_guard lock(m_mutex);
        poster = m_poster;
    }
    if (poster) poster(std::move(command));
}

void RemoteMediaClientImpl::Load(const MediaLoadRequestData& request) {
    Post(MediaCommand{MediaCommand::Kind::Load, request, 0});
}

void RemoteMediaClientImpl::Seek(const MediaSeekOptions& options) {
    Post(MediaCommand{MediaCommand::Kind::Seek, std::nullopt, options.PositionMs()});
}

void RemoteMediaClientImpl::Play() { Post(MediaCommand{MediaCommand::Kind::Play, std::nullopt, 0}); }
void RemoteMediaClientImpl::Pause() { Post(MediaCommand{MediaCommand::Kind::Pause, std::nullopt, 0}); }
void RemoteMediaClientImpl::Stop() { Post(MediaCommand{MediaCommand::Kind::Stop, std::nullopt, 0}); }
void RemoteMediaClientImpl::TogglePlayback() { Post(MediaCommand{MediaCommand::Kind::Toggle, std::nullopt, 0}); }
void RemoteMediaClientImpl::RequestStatus() { Post(MediaCommand{MediaCommand::Kind::Status, std::nullopt, 0}); }

// 0 means the duration is unknown.
std::int64_t RemoteMediaClientImpl::StreamDuration() const {
    std::lock_guard lock(m_mutex);
    return m_durationMs;
}

std::int64_t RemoteMediaClientImpl::ApproximateStreamPosition() const {
    std::lock_guard lock(m_mutex);
    return EstimateLocked();
}

// The caller must hold m_mutex. While PLAYING, the time since the last status is added, scaled by
// the rate: 10 s reported, 2000 ms ago, at rate 1.5 gives 13000 ms. A known duration of 12000
// would cap that to 12000.
std::int64_t RemoteMediaClientImpl::EstimateLocked() const {
    double positionMs = m_positionSeconds * 1000.0;
    if (m_playerState == "PLAYING") {
        const auto since = m_clock->SteadyNow() - m_statusTime;
        const double sinceMs = std::chrono::duration<double, std::milli>(since).count();
        if (sinceMs > 0) positionMs += sinceMs * m_playbackRate;
    }
    if (m_durationMs > 0) positionMs = std::min(positionMs, static_cast<double>(m_durationMs));
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(positionMs));
}

// Buffering counts as playing here, although the position estimate doesn't advance during it.
bool RemoteMediaClientImpl::IsPlaying() const {
    std::lock_guard lock(m_mutex);
    return m_playerState == "PLAYING" || m_playerState == "BUFFERING";
}

bool RemoteMediaClientImpl::HasMediaSession() const {
    std::lock_guard lock(m_mutex);
    return m_mediaSessionId.has_value();
}

std::optional<std::int64_t> RemoteMediaClientImpl::MediaSessionId() const {
    std::lock_guard lock(m_mutex);
    return m_mediaSessionId;
}

// Zero also lifts the cap in EstimateLocked, so the old media's length can't limit the new
// position.
void RemoteMediaClientImpl::BeginLoad() {
    std::lock_guard lock(m_mutex);
    m_durationMs = 0;
}

void RemoteMediaClientImpl::SetPoster(Poster poster) {
    std::lock_guard lock(m_mutex);
    m_poster = std::move(poster);
}

void RemoteMediaClientImpl::Detach() {
    Poster poster;
    {
        std::lock_guard lock(m_mutex);
        poster.swap(m_poster);
        // The receiver is no longer heard: the position stays where the estimate was at the end.
        m_positionSeconds = static_cast<double>(EstimateLocked()) / 1000.0;
        // This has to follow the estimate: EstimateLocked adds elapsed time only while PLAYING, so
        // an earlier IDLE would lose the time since the last status.
        m_playerState = "IDLE";
        m_mediaSessionId.reset();
    }
    // The poster is released outside the lock: it holds the engine.
}

// Updates are partial: a field that is missing or of the wrong type keeps its previous value.
bool RemoteMediaClientImpl::ApplyStatus(const nlohmann::json& payload) {
    const auto statuses = payload.find("status");
    if (statuses == payload.end() || !statuses->is_array()) return false;
    const auto now = m_clock->SteadyNow();
    std::lock_guard lock(m_mutex);
    if (statuses->empty()) {
        // No media on the receiver (stopped, or none loaded yet): the position stays as it was.
        m_mediaSessionId.reset();
        m_playerState = "IDLE";
        return false;
    }
    // Only the first entry is used.
    const auto& status = (*statuses)[0];
    if (!status.is_object()) return false;
    const bool hadSession = m_mediaSessionId.has_value();
    if (auto id = status.find("mediaSessionId"); id != status.end() && id->is_number_integer())
        m_mediaSessionId = id->get<std::int64_t>();
    if (auto state = status.find("playerState"); state != status.end() && state->is_string())
        m_playerState = state->get<std::string>();
    if (auto time = status.find("currentTime"); time != status.end()) {
        if (auto ms = SecondsToMs(*time)) m_positionSeconds = static_cast<double>(*ms) / 1000.0;
    }
    if (auto rate = status.find("playbackRate"); rate != status.end() && rate->is_number()) {
        const double value = rate->get<double>();
        // A rate outside 0 to 16 falls back to normal speed; 0 is accepted and holds the estimate
        // still.
        m_playbackRate = std::isfinite(value) && value >= 0 && value <= 16 ? value : 1.0;
    }
    // A status without media information leaves the known duration; media without a duration
    // (or with 0) makes it unknown.
    if (auto media = status.find("media"); media != status.end() && media->is_object()) {
        std::int64_t duration = 0;
        // A duration that SecondsToMs refuses, such as null or -1, also ends up as 0.
        if (auto value = media->find("duration"); value != media->end()) duration = SecondsToMs(*value).value_or(0);
        m_durationMs = duration;
    }
    m_statusTime = now;
    // An id that replaces another gives false; after an empty status cleared it, the next id gives
    // true again.
    return !hadSession && m_mediaSessionId.has_value();
}

CastSessionImpl::CastSessionImpl(CastDevice device, std::shared_ptr<RemoteMediaClientImpl> client)
    : m_device(std::move(device)), m_client(std::move(client)) {}

std::string CastSessionImpl::SessionId() const {
    std::lock_guard lock(m_mutex);
    return m_sessionId;
}

bool CastSessionImpl::IsConnected() const {
    std::lock_guard lock(m_mutex);
    return m_connected;
}

// Null until SetRunning. m_running isn't cleared at the end, so the last position stays readable
// from an ended session.
std::shared_ptr<RemoteMediaClient> CastSessionImpl::GetRemoteMediaClient() const {
    std::lock_guard lock(m_mutex);
    if (!m_running) return nullptr;
    return m_client;
}

// Needs no lock because m_device is const.
std::optional<CastDevice> CastSessionImpl::GetCastDevice() const {
    return m_device;
}

// None is also the value before the session has ended, so it doesn't prove an end by itself.
CastError CastSessionImpl::EndReason() const {
    std::lock_guard lock(m_mutex);
    return m_endReason;
}

// All three fields change under one lock, so a reader that sees the session connected also finds
// its id.
void CastSessionImpl::SetRunning(std::string sessionId) {
    std::lock_guard lock(m_mutex);
    m_sessionId = std::move(sessionId);
    m_running = true;
    m_connected = true;
}

void CastSessionImpl::SetEnded(CastError reason) {
    {
        std::lock_guard lock(m_mutex);
        m_connected = false;
        m_endReason = reason;
    }
    // Called after the session's lock is released, so the session and client mutexes are not held
    // together.
    m_client->Detach();
}

}  // namespace Tavro::Cast::Internal

#pragma once

// The session objects the screens hold: the remote media client (its state from the receiver's
// last MEDIA_STATUS, its commands queued to the I/O thread) and the Cast session itself. Their
// state is guarded by a mutex: the I/O thread writes it, any thread reads it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cast/CastFramework.h"

namespace Tavro::Cast::Internal {

struct MediaCommand {
    enum class Kind { Load, Seek, Play, Pause, Stop, Toggle, Status };
    Kind What = Kind::Status;
    std::optional<MediaLoadRequestData> Request;  // Load
    std::int64_t PositionMs = 0;                  // Seek
};

const char* MediaCommandName(MediaCommand::Kind kind);

class RemoteMediaClientImpl final : public RemoteMediaClient {
public:
    using Poster = std::function<void(MediaCommand)>;

    RemoteMediaClientImpl(std::shared_ptr<Core::IClock> clock, Poster poster);

    void Load(const MediaLoadRequestData& request) override;
    void Seek(const MediaSeekOptions& options) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void TogglePlayback() override;
    void RequestStatus() override;

    std::int64_t StreamDuration() const override;
    std::int64_t ApproximateStreamPosition() const override;
    bool IsPlaying() const override;
    bool HasMediaSession() const override;

    // I/O thread: the receiver's MEDIA_STATUS payload. True when it brought a media session id
    // where there was none.
    bool ApplyStatus(const nlohmann::json& payload);
    std::optional<std::int64_t> MediaSessionId() const;
    // A new LOAD goes out: the duration of the previous media no longer holds.
    void BeginLoad();
    // Where the commands go (the engine's queue, for this client's session).
    void SetPoster(Poster poster);
    // The session ended: commands are no longer posted and the last position estimate stays.
    void Detach();

private:
    void Post(MediaCommand command);
    std::int64_t EstimateLocked() const;

    std::shared_ptr<Core::IClock> m_clock;
    mutable std::mutex m_mutex;
    Poster m_poster;
    std::optional<std::int64_t> m_mediaSessionId;
    std::string m_playerState;
    double m_positionSeconds = 0;
    double m_playbackRate = 1;
    std::int64_t m_durationMs = 0;
    std::chrono::steady_clock::time_point m_statusTime{};
};

class CastSessionImpl final : public CastSession {
public:
    CastSessionImpl(CastDevice device, std::shared_ptr<RemoteMediaClientImpl> client);

    std::string SessionId() const override;
    bool IsConnected() const override;
    std::shared_ptr<RemoteMediaClient> GetRemoteMediaClient() const override;
    std::optional<CastDevice> GetCastDevice() const override;
    CastError EndReason() const override;

    // I/O thread.
    const std::shared_ptr<RemoteMediaClientImpl>& Client() const { return m_client; }
    void SetRunning(std::string sessionId);
    void SetEnded(CastError reason);

private:
    const CastDevice m_device;
    const std::shared_ptr<RemoteMediaClientImpl> m_client;
    mutable std::mutex m_mutex;
    std::string m_sessionId;
    bool m_running = false;
    bool m_connected = false;
    CastError m_endReason = CastError::None;
};

}  // namespace Tavro::Cast::Internal

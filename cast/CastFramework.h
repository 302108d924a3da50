#pragma once

// The Cast sender: device discovery, sessions with a receiver and the media commands the player
// sends to it. The screens see only this surface; the wire protocol, TLS and discovery live behind it.
//
// Threads: the context runs one I/O thread. Session-manager callbacks, device-list changes and every
// status a receiver sends arrive on that thread. Every public call may be made from any thread; the
// commands are queued to the I/O thread and never block the caller on the network.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/async/Clock.h"
#include "core/logging/Logger.h"

namespace Tavro::Cast {

// One receiver on the network, as discovery resolved it.
struct CastDevice {
    std::string DeviceId;      // the service instance name (stable per device)
    std::string FriendlyName;  // TXT "fn"; may be empty
    std::string Address;       // the numeric address discovery resolved (IPv4 or IPv6 text)
    std::uint16_t Port = 8009;
    std::string ReceiverId;    // TXT "id" (the receiver's own id); may be empty

    bool operator==(const CastDevice&) const = default;
};

class CastOptions {
public:
    class Builder {
    public:
        Builder& SetReceiverApplicationId(std::string id);
        CastOptions Build() const;

    private:
        std::string m_receiverApplicationId;
    };
    const std::string& ReceiverApplicationId() const { return m_receiverApplicationId; }

private:
    std::string m_receiverApplicationId;
};

class MediaMetadata {
public:
    static constexpr int MediaTypeMovie = 1;
    static constexpr const char* KeyTitle = "title";

    explicit MediaMetadata(int mediaType = MediaTypeMovie) : m_mediaType(mediaType) {}
    void PutString(const std::string& key, std::string value) { m_strings[key] = std::move(value); }
    std::optional<std::string> GetString(const std::string& key) const;
    int MediaType() const { return m_mediaType; }
    const std::map<std::string, std::string>& Strings() const { return m_strings; }

private:
    int m_mediaType;
    std::map<std::string, std::string> m_strings;
};

class MediaInfo {
public:
    static constexpr int StreamTypeBuffered = 1;

    class Builder {
    public:
        explicit Builder(std::string contentId);
        Builder& SetStreamType(int streamType);
        Builder& SetContentType(std::string contentType);
        Builder& SetMetadata(MediaMetadata metadata);
        MediaInfo Build() const;

    private:
        std::string m_contentId;
        int m_streamType = StreamTypeBuffered;
        std::string m_contentType;
        MediaMetadata m_metadata;
    };
    const std::string& ContentId() const { return m_contentId; }
    int StreamType() const { return m_streamType; }
    const std::string& ContentType() const { return m_contentType; }
    const MediaMetadata& Metadata() const { return m_metadata; }

private:
    std::string m_contentId;
    int m_streamType = StreamTypeBuffered;
    std::string m_contentType;
    MediaMetadata m_metadata;
};

class MediaLoadRequestData {
public:
    class Builder {
    public:
        Builder& SetMediaInfo(MediaInfo info);
        Builder& SetAutoplay(bool autoplay);
        Builder& SetCurrentTime(std::int64_t milliseconds);
        MediaLoadRequestData Build() const;

    private:
        std::optional<MediaInfo> m_info;
        bool m_autoplay = true;
        std::int64_t m_currentTimeMs = 0;
    };
    // A request built without media information has none; loading it is refused.
    const std::optional<MediaInfo>& Info() const { return m_info; }
    bool Autoplay() const { return m_autoplay; }
    std::int64_t CurrentTimeMs() const { return m_currentTimeMs; }

private:
    std::optional<MediaInfo> m_info;
    bool m_autoplay = true;
    std::int64_t m_currentTimeMs = 0;
};

class MediaSeekOptions {
public:
    class Builder {
    public:
        Builder& SetPosition(std::int64_t milliseconds);
        MediaSeekOptions Build() const;

    private:
        std::int64_t m_positionMs = 0;
    };
    std::int64_t PositionMs() const { return m_positionMs; }

private:
    std::int64_t m_positionMs = 0;
};

// The media channel of a session's receiver. Commands are sent without waiting for their answer;
// after each one, and every 5 s, the client asks the receiver for its status.
class RemoteMediaClient {
public:
    virtual ~RemoteMediaClient() = default;

    virtual void Load(const MediaLoadRequestData& request) = 0;
    virtual void Seek(const MediaSeekOptions& options) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Pauses when the receiver plays, plays otherwise.
    virtual void TogglePlayback() = 0;
    virtual void RequestStatus() = 0;

    // The stream's duration in milliseconds from the last status; 0 when unknown.
    virtual std::int64_t StreamDuration() const = 0;
    // The last status's position plus, while the receiver plays, the time since that status on the
    // clock (at the status's playback rate), capped at the duration when one is known.
    virtual std::int64_t ApproximateStreamPosition() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool HasMediaSession() const = 0;
};

// Why a session ended (or failed to start), for the viewer's message.
enum class CastError {
    None = 0,
    ConnectFailed,    // no TCP or TLS connection to the device
    LaunchRefused,    // the receiver refused or failed to launch the media receiver
    LoadFailed,       // LOAD_FAILED or INVALID_REQUEST for a load
    ChannelLost,      // 15 s without a message, a close by the receiver, or a malformed frame
    StoppedByViewer,  // EndCurrentSession
};

// Any session; the Cast session is the only kind this sender makes.
class Session {
public:
    virtual ~Session() = default;
    virtual std::string SessionId() const = 0;
    virtual bool IsConnected() const = 0;
};

class CastSession : public Session {
public:
    // Both stay valid for the session's life; the client is none before the receiver's application runs.
    virtual std::shared_ptr<RemoteMediaClient> GetRemoteMediaClient() const = 0;
    virtual std::optional<CastDevice> GetCastDevice() const = 0;
    virtual CastError EndReason() const = 0;
};

// The nine session-manager callbacks; they arrive on the context's I/O thread. The orders this
// sender gives: a start Starting, Started; a join of the application already running on the device
// Starting, Resuming, Resumed; a start that fails Starting, StartFailed; an end that was asked for
// (at any stage) or that ends a started session Ending, Ended (0 when asked for, else the
// CastError). ResumeFailed and Suspended are never called. The error ints are CastError values.
class SessionManagerListener {
public:
    virtual ~SessionManagerListener() = default;
    virtual void OnSessionStarting(const std::shared_ptr<Session>& session) = 0;
    virtual void OnSessionStarted(const std::shared_ptr<Session>& session, const std::string& sessionId) = 0;
    virtual void OnSessionStartFailed(const std::shared_ptr<Session>& session, int error) = 0;
    virtual void OnSessionEnding(const std::shared_ptr<Session>& session) = 0;
    virtual void OnSessionEnded(const std::shared_ptr<Session>& session, int error) = 0;
    virtual void OnSessionResuming(const std::shared_ptr<Session>& session, const std::string& sessionId) = 0;
    virtual void OnSessionResumed(const std::shared_ptr<Session>& session, bool wasSuspended) = 0;
    virtual void OnSessionResumeFailed(const std::shared_ptr<Session>& session, int error) = 0;
    virtual void OnSessionSuspended(const std::shared_ptr<Session>& session, int reason) = 0;
};

class SessionManager {
public:
    virtual ~SessionManager() = default;
    virtual void AddSessionManagerListener(std::shared_ptr<SessionManagerListener> listener) = 0;
    virtual void RemoveSessionManagerListener(const std::shared_ptr<SessionManagerListener>& listener) = 0;
    // The session that is starting or running, or none.
    virtual std::shared_ptr<CastSession> GetCurrentCastSession() const = 0;
    // Connects to the device, launches the receiver's application and connects to its media
    // channel; the callbacks report the outcome. A running session is ended first.
    virtual void StartSession(const CastDevice& device) = 0;
    // Ends the current session (stopping the receiver's application when stopCasting).
    virtual void EndCurrentSession(bool stopCasting) = 0;
};

// How a context is made. Tests hand devices in instead of discovery and give a manual clock.
struct CastContextOptions {
    // When set, these are the devices and discovery does not run.
    std::optional<std::vector<CastDevice>> Devices;
    std::shared_ptr<Core::IClock> Clock;  // none: Core::Clock::Current()
    Core::Logger Log;  // default: logs nothing
};

class CastContext {
public:
    // What the application declares to give the context its options.
    class OptionsProvider {
    public:
        virtual ~OptionsProvider() = default;
        virtual CastOptions GetCastOptions() = 0;
    };

    // The declaration: the provider the shared instance is made with, and how it is made.
    static void SetOptionsProvider(std::shared_ptr<OptionsProvider> provider, CastContextOptions options = {});
    // The shared context, made on first use from the declared provider. Throws
    // Core::InvalidOperationException when no provider was declared.
    static std::shared_ptr<CastContext> GetSharedInstance();
    // Stops and forgets the shared context (the program's exit, and between tests).
    static void ResetSharedInstance();
    // Tests put a context of their own in place of the shared one.
    static void SetSharedInstanceForTesting(std::shared_ptr<CastContext> context);

    static std::shared_ptr<CastContext> Create(CastOptions options, CastContextOptions contextOptions);

    virtual ~CastContext() = default;
    virtual const CastOptions& GetCastOptions() const = 0;
    virtual std::shared_ptr<SessionManager> GetSessionManager() const = 0;
    // The devices known now.
    virtual std::vector<CastDevice> Devices() const = 0;
    // Raised on the I/O thread when a device comes or goes.
    virtual Core::Event<>& DevicesChanged() = 0;
    // Stops discovery, ends the session without stopping the receiver, joins the I/O thread. Once.
    virtual void Shutdown() = 0;
};

}  // namespace Tavro::Cast

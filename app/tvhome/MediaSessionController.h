#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/logging/Logger.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/playback/PlaybackEngineState.h"

namespace Tavro::Cast {
class RemoteMediaClient;
}  // namespace Tavro::Cast

namespace Tavro::Platform {
class Context;
class MediaSessionCompat;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The player screen's media session: the system and the remote's media keys see what plays (the
// item's texts and artwork, the engine's state and position) and drive the engine through
// MediaSessionCallback. One per player screen, made when the screen is created and released when it
// is destroyed; main thread. Failures of the platform's session calls are logged, never raised.
class MediaSessionController {
public:
    // The session's name in the system (ten characters).
    static constexpr const char* MediaSessionTag = "TavroVideo";
    // The fast-forward and rewind step.
    static constexpr std::chrono::seconds SeekStep{10};
    // Stop, pause, play, rewind, fast forward, seek to and play/pause.
    static constexpr std::int64_t SupportedActions = 0x34F;

    // A missing context or engine is an ArgumentNullException naming it. The logger may be the null
    // logger (then nothing is logged). The session is made active with the state buffering at 0.
    MediaSessionController(Platform::Context* context, std::shared_ptr<Core::IPlaybackEngine> engine,
                           Core::Logger logger = Core::Logger::Null());
    ~MediaSessionController();
    MediaSessionController(const MediaSessionController&) = delete;
    MediaSessionController& operator=(const MediaSessionController&) = delete;

    // Replaces the session's metadata: both title keys always (empty without a title), the subtitle
    // when not empty, the duration when above zero, the artwork address (icon and art) when not empty.
    void UpdateMetadata(std::optional<std::string> title, std::optional<std::string> subtitle,
                        std::optional<std::chrono::milliseconds> duration, std::optional<std::string> artworkAddress);
    // The engine's state mapped to the session's, the position (0 when not above zero), and speed
    // 1.0 only while playing.
    void UpdatePlaybackState(Core::PlaybackEngineState state, std::chrono::milliseconds position);
    // Deactivates and releases the session and forgets it; afterwards every call does nothing.
    void Release();

    // The session's state for an engine state: 1 and 4 buffering, 2 playing, 3 paused, 5 stopped,
    // 6 error, anything else none.
    static int MapState(Core::PlaybackEngineState state);

    // While this gives a client (the screen casts), the transport requests go to the receiver
    // instead of the engine, so the engine and the receiver never play at once.
    using RemoteClientSource = std::function<std::shared_ptr<Cast::RemoteMediaClient>()>;
    void SetRemoteClientSource(RemoteClientSource source) { m_remoteClient = std::move(source); }
    std::shared_ptr<Cast::RemoteMediaClient> RemoteClient() const;

    Core::IPlaybackEngine& Engine() const { return *m_engine; }
    const Core::Logger& Logger() const { return m_logger; }
    // The session; none after Release.
    Platform::MediaSessionCompat* Session() const { return m_session.get(); }

private:
    std::shared_ptr<Core::IPlaybackEngine> m_engine;
    Core::Logger m_logger;
    std::unique_ptr<Platform::MediaSessionCompat> m_session;
    RemoteClientSource m_remoteClient;
};

}  // namespace Tavro::App

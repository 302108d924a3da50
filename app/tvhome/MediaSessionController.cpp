/*
 * Keeps a system media session in step with a playback engine. Title, artwork and state flow out
 * to the session through the two update methods, while requests flow back in through a
 * MediaSessionCallback that holds a reference to this object. The session exists from construction
 * until Release, after which updates do nothing. Standard exceptions thrown while updating or
 * releasing the session are logged and not passed on, so they do not interrupt playback.
 */
#include "app/tvhome/MediaSessionController.h"

#include "app/tvhome/MediaSessionCallback.h"
#include "core/Errors.h"
#include "platform/media/MediaSessionCompat.h"

namespace Tavro::App {

using Platform::MediaMetadataCompat;
using Platform::MediaSessionCompat;
using Platform::PlaybackStateCompat;

MediaSessionController::MediaSessionController(Platform::Context* context,
                                               std::shared_ptr<Core::IPlaybackEngine> engine, Core::Logger logger)
    : m_engine(std::move(engine)), m_logger(std::move(logger)) {
    if (!context) throw Core::ArgumentNullException("context");
    // The parameter was already moved from in the initializer list, so the member is tested.
    if (!m_engine) throw Core::ArgumentNullException("engine");
    m_session = std::make_unique<MediaSessionCompat>(context, MediaSessionTag);
    // The callback refers to this very object, so the controller must stay at its address while
    // the session lives. It is set before the session becomes active, so that the first request
    // finds a receiver.
    m_session->SetCallback(std::make_shared<MediaSessionCallback>(*this));
    m_session->SetActive(true);
    // Gives the session its supported actions at once, before the engine has reported a state.
    m_session->SetPlaybackState(PlaybackStateCompat::Builder()
                                    .SetActions(SupportedActions)
                                    .SetState(PlaybackStateCompat::StateBuffering, 0, 0.0f)
                                    .Build());
}

// Does nothing if Release was called earlier.
MediaSessionController::~MediaSessionController() { Release(); }

int MediaSessionController::MapState(Core::PlaybackEngineState state) {
    switch (state) {
        case Core::PlaybackEngineState::Opening:
        case Core::PlaybackEngineState::Buffering: return PlaybackStateCompat::StateBuffering;
        case Core::PlaybackEngineState::Playing: return PlaybackStateCompat::StatePlaying;
        case Core::PlaybackEngineState::Paused: return PlaybackStateCompat::StatePaused;
        case Core::PlaybackEngineState::Ended: return PlaybackStateCompat::StateStopped;
        case Core::PlaybackEngineState::Error: return PlaybackStateCompat::StateError;
        // States not named above are shown as none.
        default: return PlaybackStateCompat::StateNone;
    }
}

void MediaSessionController::UpdateMetadata(std::optional<std::string> title, std::optional<std::string> subtitle,
                                            std::optional<std::chrono::milliseconds> duration,
                                            std::optional<std::string> artworkAddress) {
    if (!m_session) return;
    try {
        MediaMetadataCompat::Builder builder;
        const std::string text = title.value_or("");
        builder.PutString(MediaMetadataCompat::MetadataKeyTitle, text);
        builder.PutString(MediaMetadataCompat::MetadataKeyDisplayTitle, text);
        // The builder starts empty on each call, so a subtitle, duration or artwork that is absent
        // now does not linger from the previous item. The title is written even when empty.
        if (subtitle && !subtitle->empty()) builder.PutString(MediaMetadataCompat::MetadataKeyDisplaySubtitle, *subtitle);
        if (duration && duration->count() > 0) builder.PutLong(MediaMetadataCompat::MetadataKeyDuration, duration->count());
        if (artworkAddress && !artworkAddress->empty()) {
            builder.PutString(MediaMetadataCompat::MetadataKeyDisplayIconUri, *artworkAddress);
            builder.PutString(MediaMetadataCompat::MetadataKeyArtUri, *artworkAddress);
        }
        m_session->SetMetadata(builder.Build());
    } catch (const std::exception& error) {
        m_logger.Warning(error, "The media session's metadata could not be set");
    }
}

void MediaSessionController::UpdatePlaybackState(Core::PlaybackEngineState state, std::chrono::milliseconds position) {
    if (!m_session) return;
    try {
        const std::int64_t positionMs = position.count() > 0 ? position.count() : 0;
        // Android works out the current position from the last one, the time passed and this
        // speed. Any value but 0 while paused or buffering would let the shown position run on.
        const float speed = state == Core::PlaybackEngineState::Playing ? 1.0f : 0.0f;
        m_session->SetPlaybackState(PlaybackStateCompat::Builder()
                                        .SetActions(SupportedActions)
                                        .SetState(MapState(state), positionMs, speed)
                                        .Build());
    } catch (const std::exception& error) {
        m_logger.Warning(error, "The media session's state could not be set for the engine state {State}",
                         static_cast<int>(state));
    }
}

void MediaSessionController::Release() {
    if (!m_session) return;
    // The member is emptied before the session is shut down, so updates made from then on return
    // at once, and a shutdown that throws is not tried again.
    auto session = std::move(m_session);
    m_session.reset();
    try {
        session->SetActive(false);
        session->Release();
    } catch (const std::exception& error) {
        m_logger.Warning(error, "The media session could not be released cleanly");
    }
    // Disposed and forgotten whatever happened above.
    session.reset();
}

std::shared_ptr<Cast::RemoteMediaClient> MediaSessionController::RemoteClient() const {
    // The function is optional. Without one there is no remote client, and requests go to the
    // engine.
    return m_remoteClient ? m_remoteClient() : nullptr;
}

}  // namespace Tavro::App

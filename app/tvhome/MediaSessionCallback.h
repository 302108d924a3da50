#pragma once

#include <cstdint>

#include "platform/media/MediaSessionCompat.h"

namespace Tavro::App {

class MediaSessionController;

// Transport requests that arrive through the player's media session, forwarded to the controller's
// engine. Each logs a fixed line first (when the controller has a logger); engine failures are not
// caught here. Main thread.
class MediaSessionCallback final : public Platform::MediaSessionCompat::Callback {
public:
    explicit MediaSessionCallback(MediaSessionController& controller) : m_controller(controller) {}

    void OnPlay() override;
    void OnPause() override;
    void OnStop() override;
    // Seeks to the position, or to the start for a value not above zero.
    void OnSeekTo(std::int64_t positionMs) override;
    // One step on, stopping at the reported duration (when it is above zero).
    void OnFastForward() override;
    // One step back, stopping at the start.
    void OnRewind() override;

private:
    MediaSessionController& m_controller;
};

}  // namespace Tavro::App

/*
 * Carries out transport requests on whichever player is active: the cast receiver when the
 * controller returns a remote client, otherwise the local engine. The choice is made anew for each
 * request, so a cast that begins or ends needs no change here. Steps forward and back read a
 * position, compute a target and go through the same seek as a direct request.
 */
#include "app/tvhome/MediaSessionCallback.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/tvhome/MediaSessionController.h"
#include "cast/CastFramework.h"

namespace Tavro::App {

using std::chrono::milliseconds;

namespace {

// Where a request goes: the receiver while the screen casts, else the engine.
void SeekTo(MediaSessionController& controller, milliseconds target) {
    if (const auto client = controller.RemoteClient()) {
        client->Seek(Cast::MediaSeekOptions::Builder().SetPosition(target.count()).Build());
    } else {
        controller.Engine().SeekTo(target);
    }
}

// Reads both values from the same player, since a receiver's position means nothing against the
// engine's duration. A receiver length of zero or less becomes no value, and a forward step is
// then not limited.
std::pair<milliseconds, std::optional<milliseconds>> PositionAndDuration(MediaSessionController& controller) {
    if (const auto client = controller.RemoteClient()) {
        const auto duration = client->StreamDuration();
        return {milliseconds(client->ApproximateStreamPosition()),
                duration > 0 ? std::optional<milliseconds>(milliseconds(duration)) : std::nullopt};
    }
    return {controller.Engine().Position(), controller.Engine().Duration()};
}

}  // namespace

void MediaSessionCallback::OnPlay() {
    m_controller.Logger().Information("Media session: play");
    if (const auto client = m_controller.RemoteClient()) {
        client->Play();
    } else {
        m_controller.Engine().Play();
    }
}

void MediaSessionCallback::OnPause() {
    m_controller.Logger().Information("Media session: pause");
    if (const auto client = m_controller.RemoteClient()) {
        client->Pause();
    } else {
        m_controller.Engine().Pause();
    }
}

void MediaSessionCallback::OnStop() {
    m_controller.Logger().Information("Media session: stop");
    if (const auto client = m_controller.RemoteClient()) {
        client->Stop();
    } else {
        m_controller.Engine().Stop();
    }
}

void MediaSessionCallback::OnSeekTo(std::int64_t positionMs) {
    m_controller.Logger().Information("Media session: seek to {Position} ms", positionMs);
    SeekTo(m_controller, milliseconds(positionMs > 0 ? positionMs : 0));
}

void MediaSessionCallback::OnFastForward() {
    m_controller.Logger().Information("Media session: forward {Seconds} s", MediaSessionController::SeekStep.count());
    const auto [position, duration] = PositionAndDuration(m_controller);
    milliseconds target = position + MediaSessionController::SeekStep;
    // A reported duration of zero or less is no real end: the step is not limited by it.
    if (duration && duration->count() > 0 && target > *duration) target = *duration;
    SeekTo(m_controller, target);
}

void MediaSessionCallback::OnRewind() {
    m_controller.Logger().Information("Media session: back {Seconds} s", MediaSessionController::SeekStep.count());
    const auto [position, duration] = PositionAndDuration(m_controller);
    // With the same step, a position of 4 s would give -6 s, which is raised to 0.
    SeekTo(m_controller, std::max(position - MediaSessionController::SeekStep, milliseconds{0}));
}

}  // namespace Tavro::App

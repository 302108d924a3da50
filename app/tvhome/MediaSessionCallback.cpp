#include "app/tvhome/MediaSessionCallback.h"

#include <algorithm>

#include "app/tvhome/MediaSessionController.h"

namespace Tavro::App {

using std::chrono::milliseconds;

void MediaSessionCallback::OnPlay() {
    m_controller.Logger().Information("Media session: play");
    m_controller.Engine().Play();
}

void MediaSessionCallback::OnPause() {
    m_controller.Logger().Information("Media session: pause");
    m_controller.Engine().Pause();
}

void MediaSessionCallback::OnStop() {
    m_controller.Logger().Information("Media session: stop");
    m_controller.Engine().Stop();
}

void MediaSessionCallback::OnSeekTo(std::int64_t positionMs) {
    m_controller.Logger().Information("Media session: seek to {Position} ms", positionMs);
    m_controller.Engine().SeekTo(milliseconds(positionMs > 0 ? positionMs : 0));
}

void MediaSessionCallback::OnFastForward() {
    m_controller.Logger().Information("Media session: forward {Seconds} s", MediaSessionController::SeekStep.count());
    auto& engine = m_controller.Engine();
    milliseconds target = engine.Position() + MediaSessionController::SeekStep;
    // A reported duration of zero or less is no real end: the step is not limited by it.
    if (const auto duration = engine.Duration(); duration && duration->count() > 0 && target > *duration) {
        target = *duration;
    }
    engine.SeekTo(target);
}

void MediaSessionCallback::OnRewind() {
    m_controller.Logger().Information("Media session: back {Seconds} s", MediaSessionController::SeekStep.count());
    auto& engine = m_controller.Engine();
    milliseconds target = engine.Position() - MediaSessionController::SeekStep;
    engine.SeekTo(std::max(target, milliseconds{0}));
}

}  // namespace Tavro::App

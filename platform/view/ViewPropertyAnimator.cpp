/*
 * Collects target values through chained setters, then turns them into one Run that takes the
 * view's alpha and translation from their current values to the targets. The first property set
 * posts Start for a later loop turn, so the rest of the chain still lands in the same run. Tick
 * applies a frame and posts itself again until the time is up, when Finish sets the exact targets
 * and calls the end action. Posted steps carry their own Run, whose cancelled flag turns leftovers
 * of an older run into no-ops.
 */
#include "platform/view/ViewPropertyAnimator.h"

#include <atomic>
#include <cmath>

#include "core/async/Clock.h"
#include "platform/os/Handler.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

namespace {
std::atomic<float> g_durationScale{1.0f};
constexpr std::chrono::milliseconds FrameInterval{16};
}  // namespace

struct ViewPropertyAnimator::Run {
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds duration;
    // A from value is filled whenever its to value is, so Apply tests only the to side before
    // reading both.
    std::optional<float> fromAlpha, toAlpha, fromX, toX, fromY, toY;
    std::function<void()> endAction;
    bool cancelled = false;
};

ViewPropertyAnimator::ViewPropertyAnimator(View& view)
    : m_view(view), m_handler(std::make_unique<Handler>()), m_alive(std::make_shared<bool>(true)) {}

ViewPropertyAnimator::~ViewPropertyAnimator() {
    *m_alive = false;
    m_handler->Release();
}

void ViewPropertyAnimator::SetDurationScale(float scale) { g_durationScale = std::max(0.0f, scale); }
float ViewPropertyAnimator::DurationScale() { return g_durationScale; }

ViewPropertyAnimator& ViewPropertyAnimator::Alpha(float value) {
    m_alpha = value;
    ScheduleStart();
    return *this;
}
ViewPropertyAnimator& ViewPropertyAnimator::TranslationX(float value) {
    m_translationX = value;
    ScheduleStart();
    return *this;
}
ViewPropertyAnimator& ViewPropertyAnimator::TranslationY(float value) {
    m_translationY = value;
    ScheduleStart();
    return *this;
}
ViewPropertyAnimator& ViewPropertyAnimator::SetDuration(std::chrono::milliseconds duration) {
    m_duration = std::max(std::chrono::milliseconds(0), duration);
    return *this;
}
ViewPropertyAnimator& ViewPropertyAnimator::SetStartDelay(std::chrono::milliseconds delay) {
    m_startDelay = std::max(std::chrono::milliseconds(0), delay);
    return *this;
}
// Adding an action schedules nothing by itself; it waits for a property setter or a direct Start.
ViewPropertyAnimator& ViewPropertyAnimator::WithStartAction(std::function<void()> action) {
    m_startAction = std::move(action);
    return *this;
}
ViewPropertyAnimator& ViewPropertyAnimator::WithEndAction(std::function<void()> action) {
    m_endAction = std::move(action);
    return *this;
}

void ViewPropertyAnimator::ScheduleStart() {
    if (m_startScheduled) return;
    m_startScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_handler->Post([this, alive] {
        auto flag = alive.lock();
        if (flag && *flag && m_startScheduled) Start();
    });
}

void ViewPropertyAnimator::Start() {
    // A direct Start clears the flag too, so a start already queued finds it false and does
    // nothing.
    m_startScheduled = false;
    // Returning before Cancel lets a running animation go on when nothing new is pending. An
    // action alone is enough for a run, which then acts as a timer.
    if (!m_alpha && !m_translationX && !m_translationY && !m_endAction && !m_startAction) return;
    // The old run stops before the from values are read, so the new one carries on from where the
    // view stands, say from alpha 0.4 if it was halted there.
    Cancel();
    auto run = std::make_shared<Run>();
    // The scale is read once per run: 300 ms at scale 0.5 gives 150 ms, and a later change of
    // scale leaves this run alone.
    run->duration = std::chrono::milliseconds(static_cast<long long>(m_duration.count() * g_durationScale.load()));
    if (m_alpha) {
        run->fromAlpha = m_view.GetAlpha();
        run->toAlpha = *m_alpha;
    }
    if (m_translationX) {
        run->fromX = m_view.GetTranslationX();
        run->toX = *m_translationX;
    }
    if (m_translationY) {
        run->fromY = m_view.GetTranslationY();
        run->toY = *m_translationY;
    }
    run->endAction = std::move(m_endAction);
    auto startAction = std::move(m_startAction);
    m_alpha.reset();
    m_translationX.reset();
    m_translationY.reset();
    m_endAction = nullptr;
    m_startAction = nullptr;
    m_running = run;

    auto begin = [this, run, startAction] {
        if (run->cancelled) return;
        if (startAction) startAction();
        run->start = Core::Clock::Current()->SteadyNow();
        if (run->duration.count() <= 0) {
            Finish(run);
            return;
        }
        m_handler->PostDelayed([this, run] { Tick(run); }, FrameInterval);
    };
    const auto delay = std::chrono::milliseconds(static_cast<long long>(m_startDelay.count() * g_durationScale.load()));
    // The delay serves one start only, while the duration stays for the next ones.
    m_startDelay = std::chrono::milliseconds(0);
    if (delay.count() > 0) m_handler->PostDelayed(begin, delay);
    else begin();
}

// The cosine maps fraction 0 to 0, 0.5 to 0.5 and 1 to 1. At 0.25 it gives about 0.146, so an
// alpha going from 0 to 1 is then near 0.15.
void ViewPropertyAnimator::Apply(const Run& run, float fraction) {
    // Slow at both ends, like the platform's default interpolation.
    const float eased = static_cast<float>(std::cos((fraction + 1.0) * 3.14159265358979) / 2.0 + 0.5);
    if (run.toAlpha) m_view.SetAlpha(*run.fromAlpha + (*run.toAlpha - *run.fromAlpha) * eased);
    if (run.toX) m_view.SetTranslationX(*run.fromX + (*run.toX - *run.fromX) * eased);
    if (run.toY) m_view.SetTranslationY(*run.fromY + (*run.toY - *run.fromY) * eased);
}

void ViewPropertyAnimator::Tick(const std::shared_ptr<Run>& run) {
    if (run->cancelled) return;
    const auto elapsed = Core::Clock::Current()->SteadyNow() - run->start;
    // Progress comes from elapsed time and not from a count of frames, so late ticks don't stretch
    // the animation. The duration is above zero here because begin sends the rest straight to
    // Finish.
    const float fraction = static_cast<float>(
        std::chrono::duration<double>(elapsed).count() / std::chrono::duration<double>(run->duration).count());
    if (fraction >= 1.0f) {
        Finish(run);
        return;
    }
    Apply(*run, std::max(0.0f, fraction));
    m_handler->PostDelayed([this, run] { Tick(run); }, FrameInterval);
}

void ViewPropertyAnimator::Finish(const std::shared_ptr<Run>& run) {
    Apply(*run, 1.0f);
    // The run is dropped before the end action is called, so the action sees IsRunning as false
    // and can start another animation.
    if (m_running == run) m_running.reset();
    run->cancelled = true;
    if (run->endAction) {
        auto action = std::move(run->endAction);
        action();
    }
}

// Pending values and a scheduled start are left in place; Start relies on this, as it cancels
// before it reads them.
void ViewPropertyAnimator::Cancel() {
    if (m_running) {
        m_running->cancelled = true;
        m_running.reset();
    }
}

bool ViewPropertyAnimator::IsRunning() const { return m_running != nullptr; }

}  // namespace Tavro::Platform

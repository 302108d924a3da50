#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tavro::Platform {

class View;
class Handler;

// Animates alpha and translation of a view over a duration on the injectable clock. Setting a
// property schedules the start for the next loop turn (or Start starts at once); a new start
// cancels the running animation, whose end action then never runs.
class ViewPropertyAnimator {
public:
    explicit ViewPropertyAnimator(View& view);
    ~ViewPropertyAnimator();

    ViewPropertyAnimator& Alpha(float value);
    ViewPropertyAnimator& TranslationX(float value);
    ViewPropertyAnimator& TranslationY(float value);
    ViewPropertyAnimator& SetDuration(std::chrono::milliseconds duration);
    ViewPropertyAnimator& SetDuration(long long durationMs) { return SetDuration(std::chrono::milliseconds(durationMs)); }
    ViewPropertyAnimator& SetStartDelay(std::chrono::milliseconds delay);
    ViewPropertyAnimator& WithStartAction(std::function<void()> action);
    ViewPropertyAnimator& WithEndAction(std::function<void()> action);
    void Start();
    void Cancel();
    bool IsRunning() const;
    std::chrono::milliseconds GetDuration() const { return m_duration; }

    // Multiplies every duration; 0 finishes animations at once (tests).
    static void SetDurationScale(float scale);
    static float DurationScale();

private:
    struct Run;
    void ScheduleStart();
    void Tick(const std::shared_ptr<Run>& run);
    void Finish(const std::shared_ptr<Run>& run);
    void Apply(const Run& run, float fraction);

    View& m_view;
    std::chrono::milliseconds m_duration{300};
    std::chrono::milliseconds m_startDelay{0};
    std::optional<float> m_alpha, m_translationX, m_translationY;
    std::function<void()> m_startAction, m_endAction;
    bool m_startScheduled = false;
    std::shared_ptr<Run> m_running;
    std::unique_ptr<Handler> m_handler;
    std::shared_ptr<bool> m_alive;
};

}  // namespace Tavro::Platform

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/app/ActivityLifecycleCallbacks.h"

namespace Tavro::App {

// The lock on return: counts the started activities and, when the last one stops (not for a
// re-creation), notes the elapsed real time. The next start consumes the note; when the time spent
// in the background reaches the lock delay and the active profile has a PIN, the application
// restarts at the profile chooser as a new task, unless the screen coming back is the chooser, the
// launcher or the start gate. Main thread only.
class SetupGate {
public:
    void OnActivityStarted(Platform::Activity& activity);
    void OnActivityStopped(Platform::Activity& activity);

    // The lock delay (the system property in whole seconds, else the stored setting) against the
    // time and the active profile's PIN. Any failure means no restart (logged).
    static bool ShouldRestart(std::chrono::milliseconds timeInBackground);
    static bool IsExempt(const Platform::Activity& activity);

    int StartedCount() const { return m_started; }
    const std::optional<std::int64_t>& BackgroundStart() const { return m_backgroundStart; }

private:
    int m_started = 0;
    std::optional<std::int64_t> m_backgroundStart;
};

// Hears the life cycle of every activity of the process: knows the activity in the foreground
// and how many are started, and runs the lock on return (SetupGate).
class ActivityTracker : public Platform::IActivityLifecycleCallbacks {
public:
    void OnActivityStarted(Platform::Activity& activity) override;
    void OnActivityResumed(Platform::Activity& activity) override;
    void OnActivityStopped(Platform::Activity& activity) override;
    void OnActivityDestroyed(Platform::Activity& activity) override;

    // The resumed activity, or none.
    std::shared_ptr<Platform::Activity> Foreground() const;
    int StartedCount() const;
    const SetupGate& Gate() const { return m_gate; }

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<Platform::Activity> m_foreground;
    int m_started = 0;
    SetupGate m_gate;
};

}  // namespace Tavro::App

#pragma once

#include <memory>
#include <mutex>

#include "platform/app/ActivityLifecycleCallbacks.h"

namespace Tavro::App {

// Hears the life cycle of every activity of the process: knows the activity in the foreground
// and how many are started (the profile lock on return builds on it).
class ActivityTracker : public Platform::IActivityLifecycleCallbacks {
public:
    void OnActivityStarted(Platform::Activity& activity) override;
    void OnActivityResumed(Platform::Activity& activity) override;
    void OnActivityStopped(Platform::Activity& activity) override;
    void OnActivityDestroyed(Platform::Activity& activity) override;

    // The resumed activity, or none.
    std::shared_ptr<Platform::Activity> Foreground() const;
    int StartedCount() const;

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<Platform::Activity> m_foreground;
    int m_started = 0;
};

}  // namespace Tavro::App

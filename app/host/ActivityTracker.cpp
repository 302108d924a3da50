#include "app/host/ActivityTracker.h"

#include "platform/app/Activity.h"

namespace Tavro::App {

void ActivityTracker::OnActivityStarted(Platform::Activity&) {
    std::lock_guard lock(m_mutex);
    ++m_started;
}

void ActivityTracker::OnActivityResumed(Platform::Activity& activity) {
    auto shared = std::static_pointer_cast<Platform::Activity>(activity.shared_from_this());
    std::lock_guard lock(m_mutex);
    m_foreground = shared;
}

void ActivityTracker::OnActivityStopped(Platform::Activity&) {
    std::lock_guard lock(m_mutex);
    if (m_started > 0) --m_started;
}

void ActivityTracker::OnActivityDestroyed(Platform::Activity& activity) {
    std::lock_guard lock(m_mutex);
    if (m_foreground.lock().get() == &activity) m_foreground.reset();
}

std::shared_ptr<Platform::Activity> ActivityTracker::Foreground() const {
    std::lock_guard lock(m_mutex);
    return m_foreground.lock();
}

int ActivityTracker::StartedCount() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

}  // namespace Tavro::App

#pragma once

#include <chrono>
#include <functional>

namespace Tavro::Core {

// The shared worker pool behind Task::Run and ResumeBackground. Work runs with no
// synchronization context; an exception escaping a work item goes to the unobserved-failure handler.
class ThreadPool {
public:
    static void Post(std::function<void()> work);
    static unsigned WorkerCount();
    // Waits until no work is queued or running (work that posts more is waited for too), at most
    // `timeout`; false when work was still under way then. Programs and test hosts call it as they
    // end, so that no work runs while the process exits and its static objects go.
    static bool WaitForIdle(std::chrono::milliseconds timeout);
};

}  // namespace Tavro::Core

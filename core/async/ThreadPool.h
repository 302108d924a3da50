#pragma once

#include <functional>

namespace Tavro::Core {

// The shared worker pool behind Task::Run and ResumeBackground. Work runs with no
// synchronization context; an exception escaping a work item goes to the unobserved-failure handler.
class ThreadPool {
public:
    static void Post(std::function<void()> work);
    static unsigned WorkerCount();
};

}  // namespace Tavro::Core

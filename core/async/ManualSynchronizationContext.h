#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "core/async/SynchronizationContext.h"

namespace Tavro::Core {

// A context whose posted work runs only when its owner pumps it; tests use it as their "main thread".
class ManualSynchronizationContext : public SynchronizationContext {
public:
    void Post(std::function<void()> work) override;

    // Runs one queued item; false when the queue was empty.
    bool RunOne();
    // Runs queued items, including those they post, until the queue is empty; returns how many ran.
    std::size_t RunPending();
    // Pumps (waiting for posts from other threads) until done() holds or the timeout passes.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::size_t PendingCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
};

}  // namespace Tavro::Core

#pragma once

#include <functional>
#include <memory>

namespace Tavro::Core {

// Where awaiting code continues: the main thread's context posts into its event loop; threads
// without one (the pool) continue inline on the completing thread.
class SynchronizationContext {
public:
    virtual ~SynchronizationContext() = default;
    virtual void Post(std::function<void()> work) = 0;

    static std::shared_ptr<SynchronizationContext> Current();
    static void SetCurrent(std::shared_ptr<SynchronizationContext> context);
};

// Installs a context on this thread for the lifetime of the scope, then restores the previous one.
class SynchronizationContextScope {
public:
    explicit SynchronizationContextScope(std::shared_ptr<SynchronizationContext> context);
    ~SynchronizationContextScope();
    SynchronizationContextScope(const SynchronizationContextScope&) = delete;
    SynchronizationContextScope& operator=(const SynchronizationContextScope&) = delete;

private:
    std::shared_ptr<SynchronizationContext> m_previous;
};

}  // namespace Tavro::Core

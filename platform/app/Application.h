#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/app/ActivityLifecycleCallbacks.h"
#include "platform/app/Context.h"

namespace Tavro::Platform {

// The process's application object: created before any screen, it hears OnCreate once and the
// life cycle of every activity through the registered callbacks.
class Application : public Context {
public:
    Application() = default;
    ~Application() override = default;

    virtual void OnCreate() {}
    virtual void OnTerminate() {}

    void RegisterActivityLifecycleCallbacks(std::shared_ptr<IActivityLifecycleCallbacks> callbacks);
    void UnregisterActivityLifecycleCallbacks(const std::shared_ptr<IActivityLifecycleCallbacks>& callbacks);
    std::vector<std::shared_ptr<IActivityLifecycleCallbacks>> LifecycleCallbacks() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<IActivityLifecycleCallbacks>> m_callbacks;
};

}  // namespace Tavro::Platform

#pragma once

namespace Tavro::Platform {

class Activity;
class Bundle;

// Hears every activity's life-cycle steps (registered on the application).
class IActivityLifecycleCallbacks {
public:
    virtual ~IActivityLifecycleCallbacks() = default;
    virtual void OnActivityCreated(Activity&, const Bundle* /*savedInstanceState*/) {}
    virtual void OnActivityStarted(Activity&) {}
    virtual void OnActivityResumed(Activity&) {}
    virtual void OnActivityPaused(Activity&) {}
    virtual void OnActivityStopped(Activity&) {}
    virtual void OnActivitySaveInstanceState(Activity&, Bundle& /*outState*/) {}
    virtual void OnActivityDestroyed(Activity&) {}
};

}  // namespace Tavro::Platform

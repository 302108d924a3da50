#pragma once

namespace Tavro::Platform {

class Context;
class Intent;

// Hears broadcasts: registered at run time with a filter, or declared by class name in the
// registry and made by the platform for each explicit broadcast to it. OnReceive runs on the main
// thread; the platform always passes a context and the intent, but direct callers may pass none.
class BroadcastReceiver {
public:
    virtual ~BroadcastReceiver() = default;
    virtual void OnReceive(Context* context, const Intent* intent) = 0;
};

}  // namespace Tavro::Platform

#pragma once

// The Cast button of the player: shown while the Cast context knows receivers; OK on it opens a
// chooser of the receivers (and "stop casting" while a session is connected).

#include <memory>
#include <string>
#include <vector>

#include "cast/CastFramework.h"

namespace Tavro::Platform {
class Context;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

// Keeps the button following the device list; Release (once, main thread) stops it.
class MediaRouteButtonBinding {
public:
    virtual ~MediaRouteButtonBinding() = default;
    virtual void Release() = 0;
};

class CastButtonFactory {
public:
    // Takes the shared Cast context (its failure is the caller's to catch), shows the button while
    // devices are known and gives it the chooser as its click action. Main thread.
    static std::shared_ptr<MediaRouteButtonBinding> SetUpMediaRouteButton(Platform::Context* context,
                                                                        const std::shared_ptr<Platform::View>& button);
    // The chooser over the context's devices now; without devices and session, a toast says so.
    static void ShowChooser(Platform::Context* context, const std::shared_ptr<Cast::CastContext>& castContext);
    // A device's row: its friendly name, the address when the name is empty.
    static std::string DeviceLabel(const Cast::CastDevice& device);
};

}  // namespace Tavro::App

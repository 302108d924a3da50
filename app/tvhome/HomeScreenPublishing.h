#pragma once

#include <memory>

#include "core/async/Task.h"

namespace Tavro::Core {
class ServiceProvider;
}

namespace Tavro::App {

// Starts the home-screen publishers without waiting for them (each decides on its own whether
// anything is published; their failures stay inside them).
class HomeScreenPublishing {
public:
    // Watch Next first, then the preview channels.
    static void StartAll(const std::shared_ptr<Core::ServiceProvider>& services);
    static void StartWatchNext(const std::shared_ptr<Core::ServiceProvider>& services);
    static void StartPreviewChannels(const std::shared_ptr<Core::ServiceProvider>& services);
    // At start-up: both, once the start-up task has made the stores ready (not when it failed).
    static Core::Task<> StartAfterStartupAsync(std::shared_ptr<Core::ServiceProvider> services);
};

}  // namespace Tavro::App

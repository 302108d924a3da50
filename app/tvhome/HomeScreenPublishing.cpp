/*
 * Starts the publishers of the home screen's Watch Next row and preview channels, either at once
 * or after the program's start-up has succeeded. Each start checks for support, gets its publisher
 * from the services and sets it going without waiting for the result.
 */
#include "app/tvhome/HomeScreenPublishing.h"

#include "app/tvhome/PreviewChannelPublisher.h"
#include "app/tvhome/WatchNextPublisher.h"
#include "app/host/MainApplication.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"

namespace Tavro::App {

void HomeScreenPublishing::StartAll(const std::shared_ptr<Core::ServiceProvider>& services) {
    StartWatchNext(services);
    StartPreviewChannels(services);
}

namespace {

// Returns null both for missing services and for a publisher that fails to be made, so one failing
// publisher does not keep the other from starting.
template <class T>
std::shared_ptr<T> PublisherOf(const std::shared_ptr<Core::ServiceProvider>& services) {
    if (!services) return nullptr;
    try {
        return services->GetService<T>();
    } catch (const std::exception& error) {
        // A publisher whose services cannot be made publishes nothing.
        Core::LoggerFactory::Default()->CreateLogger("HomeScreenPublishing").Warning(error, "A home-screen publisher could not be made");
        return nullptr;
    }
}

}  // namespace

void HomeScreenPublishing::StartWatchNext(const std::shared_ptr<Core::ServiceProvider>& services) {
    if (!WatchNextPublisher::IsPublishingSupported()) return;
    if (auto publisher = PublisherOf<WatchNextPublisher>(services)) publisher->PublishAsync();
}

void HomeScreenPublishing::StartPreviewChannels(const std::shared_ptr<Core::ServiceProvider>& services) {
    if (!PreviewChannelPublisher::IsPublishingSupported()) return;
    if (auto publisher = PublisherOf<PreviewChannelPublisher>(services)) publisher->PublishAsync();
}

Core::Task<> HomeScreenPublishing::StartAfterStartupAsync(std::shared_ptr<Core::ServiceProvider> services) {
    if (!WatchNextPublisher::IsPublishingSupported()) co_return;
    auto startup = MainApplication::StartupTask();
    if (!startup.IsValid()) co_return;
    // Waits for completion without taking the result, which is read only once success is known; a
    // failed or negative start-up publishes nothing.
    co_await startup.WhenCompleted();
    if (!startup.IsCompletedSuccessfully() || !startup.Result()) co_return;
    StartAll(services);
}

}  // namespace Tavro::App

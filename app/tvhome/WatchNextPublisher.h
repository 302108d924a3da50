#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/async/AsyncSemaphore.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/WatchHistoryEntry.h"
#include "core/logging/Logger.h"
#include "platform/content/ContentValues.h"

namespace Tavro::Core {
class IAppSettings;
class ILibraryStore;
class IStreamSource;
class ServiceProvider;
}  // namespace Tavro::Core

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// Keeps the program's Watch Next programmes in the home screen's store in line with the library:
// titles to continue, new titles in progress and next episodes. Runs one at a time (a semaphore of
// its own); after its first wait a run stays on pool threads. Failures end the run with a log line.
class WatchNextPublisher {
public:
    using WantedEntries = std::map<std::string, std::pair<Core::WatchHistoryEntry, int>>;
    using ExistingPrograms = std::map<std::string, std::int64_t>;

    static constexpr std::int32_t ListCount = 10;

    // Every argument is required (a missing one is an ArgumentNullException naming it).
    WatchNextPublisher(Platform::Context* context, std::shared_ptr<Core::ILibraryStore> library,
                       std::shared_ptr<Core::IAppSettings> settings, std::shared_ptr<Core::IStreamSource> source,
                       Core::Logger logger);

    Core::Task<> PublishAsync(Core::CancellationToken cancellationToken = {});
    Core::Task<WantedEntries> CollectEntriesAsync(Core::CancellationToken cancellationToken = {});
    // The home screen exists (the leanback feature) on platform level 26 or later.
    static bool IsPublishingSupported();
    ExistingPrograms ReadExistingPrograms() const;
    void InsertProgram(const std::string& internalId, const Core::WatchHistoryEntry& entry, int type) const;
    void UpdateProgram(std::int64_t rowId, const std::string& internalId, const Core::WatchHistoryEntry& entry,
                       int type) const;
    void DeleteProgram(std::int64_t rowId) const;
    static Platform::ContentValues BuildProgramValues(const std::string& internalId, const Core::WatchHistoryEntry& entry,
                                                      int type);
    static std::string BuildIntentUri(const Core::WatchHistoryEntry& entry);
    static std::string BuildInternalId(const Core::WatchHistoryEntry& entry);

    // The services' publisher, made over the application's services (none without them).
    static std::shared_ptr<WatchNextPublisher> Create(Core::ServiceProvider& services, Platform::Context* context);

private:
    Platform::Context* m_context;
    std::shared_ptr<Core::ILibraryStore> m_library;
    std::shared_ptr<Core::IAppSettings> m_settings;
    std::shared_ptr<Core::IStreamSource> m_source;
    Core::Logger m_logger;
    std::shared_ptr<Core::AsyncSemaphore> m_lock;
};

}  // namespace Tavro::App

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/AsyncSemaphore.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/logging/Logger.h"
#include "platform/content/ContentValues.h"

namespace Tavro::Core {
class IAppSettings;
class IMetadataProvider;
class ServiceProvider;
}  // namespace Tavro::Core

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// Keeps the program's two preview channels in the home screen's store: the catalogue channel and
// the regional channel, up to ten catalogue titles each, each with its own option (a channel whose
// option is off is removed with its programmes). Runs one at a time (a semaphore of its own);
// after its first wait a run stays on pool threads.
class PreviewChannelPublisher {
public:
    static constexpr std::size_t MaxPrograms = 10;

    // Every argument is required (a missing one is an ArgumentNullException naming it).
    PreviewChannelPublisher(Platform::Context* context, std::shared_ptr<Core::IMetadataProvider> metadata,
                            std::shared_ptr<Core::IAppSettings> settings, Core::Logger logger);

    Core::Task<> PublishAsync(Core::CancellationToken cancellationToken = {});
    Core::Task<> RemoveChannelAsync(std::string channelKey, std::string label, Core::CancellationToken cancellationToken);
    Core::Task<> SyncProgramsAsync(std::string channelKey, std::string displayName, std::vector<Core::CatalogTitle> titles,
                                   Core::CancellationToken cancellationToken);
    Core::Task<std::optional<std::int64_t>> EnsureChannelAsync(std::string channelKey, std::string displayName,
                                                               Core::CancellationToken cancellationToken);
    static bool IsPublishingSupported();
    void StoreChannelLogo(std::int64_t channelId) const;
    std::map<std::string, std::int64_t> ReadExistingPrograms(std::int64_t channelId) const;
    void InsertProgram(std::int64_t channelId, const std::string& internalId, const Core::CatalogTitle& title) const;
    void UpdateProgram(std::int64_t programId, std::int64_t channelId, const std::string& internalId,
                       const Core::CatalogTitle& title) const;
    void DeleteProgram(std::int64_t programId) const;

    static std::string BuildInternalId(const std::string& channelKey, const std::string& titleId);
    static Platform::ContentValues BuildProgramValues(std::int64_t channelId, const std::string& internalId,
                                                      const Core::CatalogTitle& title);
    static std::string BuildProgramIntent(const Core::CatalogTitle& title);
    static std::string BuildChannelIntent();

    static std::shared_ptr<PreviewChannelPublisher> Create(Core::ServiceProvider& services, Platform::Context* context);

private:
    Platform::Context* m_context;
    std::shared_ptr<Core::IMetadataProvider> m_metadata;
    std::shared_ptr<Core::IAppSettings> m_settings;
    Core::Logger m_logger;
    std::shared_ptr<Core::AsyncSemaphore> m_lock;
};

}  // namespace Tavro::App

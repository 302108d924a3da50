#pragma once

#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/playback/MediaDetails.h"

namespace Tavro::Core {

// The media details recorded when a file first plays, per (source id, file key) and per device.
// Empty ids are argument errors; failures raise StorageError.
class IMediaDetailsStore {
public:
    virtual ~IMediaDetailsStore() = default;

    virtual Task<std::optional<MediaDetails>> GetMediaDetailsAsync(std::string sourceId, std::string fileKey,
                                                                   CancellationToken cancellationToken = {}) = 0;
    // Stores the details, replacing earlier ones.
    virtual Task<> SaveMediaDetailsAsync(std::string sourceId, std::string fileKey, MediaDetails details,
                                         CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

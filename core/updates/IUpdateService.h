#pragma once

// The application's update service: status, check and installation of a newer version. Failures
// raise exceptions carrying a message; every operation honours its cancellation.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/updates/UpdateOffer.h"
#include "core/updates/UpdateStatus.h"

namespace Tavro::Core {

// Download progress: (bytes done, bytes in total, 0 when unknown).
using UpdateProgress = std::function<void(std::int64_t done, std::int64_t total)>;

class IUpdateService {
public:
    virtual ~IUpdateService() = default;

    // `reserved` is not used; callers pass none.
    virtual Task<UpdateStatus> GetStatusAsync(std::optional<std::string> reserved,
                                              CancellationToken cancellationToken = {}) = 0;

    // Fetches the package of an offer this service made (its PackageSource), checks its hash and
    // hands it to the installer; completes after the hand-over. `progress` may be empty.
    virtual Task<> DownloadUpdateAsync(std::string packageSource, UpdateProgress progress = {},
                                       CancellationToken cancellationToken = {}) = 0;

    // The offer when a newer version is available, else none.
    virtual Task<std::optional<UpdateOffer>> CheckForUpdateAsync(CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

#pragma once

#include "core/async/Task.h"
#include "core/updates/IUpdateService.h"
#include "core/updates/UpdateOffer.h"

namespace Tavro::Core {

// Fetches the package of an update offer, checks it against the offer (size, SHA-256
// ExpectedHash) and hands it to the system's package installer. The update service calls it only
// with an offer it made itself.
class IUpdatePackageInstaller {
public:
    virtual ~IUpdatePackageInstaller() = default;

    // Completes once the verified package has been handed over; every failure raises (a hash
    // mismatch included). `progress` may be empty.
    virtual Task<> InstallAsync(UpdateOffer offer, UpdateProgress progress = {},
                                CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

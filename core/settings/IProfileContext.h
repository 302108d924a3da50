#pragma once

#include <string>

#include "core/async/Task.h"

namespace Tavro::Core {

// Names the current profile. The profile-aware stores ask it at each call.
class IProfileContext {
public:
    virtual ~IProfileContext() = default;

    // The current profile's id; an id of no existing profile yields DefaultProfileId.
    virtual Task<std::string> GetCurrentProfileIdAsync(CancellationToken cancellationToken = {}) = 0;
    virtual Task<> SetCurrentProfileIdAsync(std::string profileId, CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

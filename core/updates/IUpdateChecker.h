#pragma once

#include <cstdint>

#include "core/async/Task.h"
#include "core/updates/UpdateOffer.h"

namespace Tavro::Core {

// Asks the system's backend whether a newer version than the installed one is offered.
class IUpdateChecker {
public:
    virtual ~IUpdateChecker() = default;

    // Kind NoAnswer stands for a check that gave no answer; it is not an error.
    virtual Task<UpdateOffer> CheckAsync(std::int64_t installedVersionCode,
                                         CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

#pragma once

#include <memory>
#include <string>

#include "core/async/Task.h"
#include "core/settings/IProfileContext.h"

namespace Tavro::Core {

// The active profile, as the application reads and sets it.
class PreferenceDefaults {
public:
    // The active profile's id (DefaultProfileId when none or an unknown one is stored).
    static Task<std::string> GetCurrentProfileIdAsync(std::shared_ptr<IProfileContext> context,
                                                      CancellationToken cancellationToken = {});
    // Makes the profile the active one; an unknown id is an invalid operation, an empty one an
    // argument error.
    static Task<> SetActiveProfileIdAsync(std::shared_ptr<IProfileContext> context, std::string profileId,
                                          CancellationToken cancellationToken = {});
};

}  // namespace Tavro::Core

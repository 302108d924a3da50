#pragma once

#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/catalogue/ResolvedLink.h"
#include "core/trailers/TrailerVideo.h"

namespace Tavro::Core {

// Turns a title's trailer link into a playable link. Title screens use the registered provider
// only when its Name equals the wanted site name (ordinal, ignoring case).
class ITrailerProvider {
public:
    virtual ~ITrailerProvider() = default;

    virtual std::string Name() const = 0;

    // The playable link of the video, or none when the site offers none; failures are exceptions.
    virtual Task<std::optional<ResolvedLink>> FindTrailerAsync(TrailerVideo video,
                                                               CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

#pragma once

#include <optional>
#include <vector>

#include "core/trailers/TrailerVideo.h"

namespace Tavro::Core {

class TrailerSelection {
public:
    // The link to ask the trailer provider for: the first with a site name and a key; none when
    // there is none (or no list).
    static std::optional<TrailerVideo> PickLink(const std::optional<std::vector<TrailerVideo>>& links) {
        if (!links) return std::nullopt;
        for (const auto& link : *links) {
            if (!link.SiteName.empty() && !link.Key.empty()) return link;
        }
        return std::nullopt;
    }
};

}  // namespace Tavro::Core

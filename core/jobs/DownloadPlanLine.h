#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/catalogue/IStreamItem.h"

namespace Tavro::Core {

// One episode line of a season's download plan.
struct DownloadPlanLine {
    static constexpr std::int32_t StatusDownload = 0;
    static constexpr std::int32_t StatusWatched = 1;
    static constexpr std::int32_t StatusQueued = 2;
    static constexpr std::int32_t StatusNoFile = 3;

    std::string Name;
    std::shared_ptr<const IStreamItem> Item;  // the episode's file, or none
    std::int32_t EpisodeNumber = 0;
    std::int32_t Status = StatusDownload;
    bool Flag = false;  // status 0 only: the download replaces an ended job

    bool operator==(const DownloadPlanLine&) const = default;
};

}  // namespace Tavro::Core

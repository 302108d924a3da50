#pragma once

#include <memory>
#include <vector>

#include "core/catalogue/IStreamItem.h"
#include "core/jobs/DownloadPlanLine.h"

namespace Tavro::Core {

// A season's download plan: one line per episode in order, and the items to download (the
// status-0 lines' items, in order).
struct DownloadPlan {
    std::vector<DownloadPlanLine> Lines;
    std::vector<std::shared_ptr<const IStreamItem>> Items;

    bool operator==(const DownloadPlan&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/jobs/BackgroundJob.h"

namespace Tavro::Core {

// Outcome of reconciling the job list with the library: the jobs to remove, in the order they are
// to be removed, and the job ids the main browse screen's job row shows.
struct JobPlan {
    std::vector<BackgroundJob> JobsToRemove;
    std::set<std::string> Keys;  // ordinal

    bool operator==(const JobPlan&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include "core/jobs/BackgroundJob.h"

namespace Tavro::Core {

// Argument of IJobService::ProgressChanged: the job whose state or progress changed.
struct JobProgressEventArgs {
    BackgroundJob Job;

    bool operator==(const JobProgressEventArgs&) const = default;
};

}  // namespace Tavro::Core

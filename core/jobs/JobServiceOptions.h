#pragma once

#include <chrono>
#include <cstdint>

namespace Tavro::Core {

// Tuning of the job service.
struct JobServiceOptions {
    std::int32_t MaxParallelJobs = 1;                       // transfers running at the same time
    std::chrono::milliseconds ProgressInterval{1000};       // least time between two byte-count events

    bool operator==(const JobServiceOptions&) const = default;
};

}  // namespace Tavro::Core

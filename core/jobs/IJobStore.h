#pragma once

// Where the background jobs are kept. The three queries are what the screens read; the two writes
// are the job service's way to persist its jobs. Jobs are listed newest first, a job's place being
// fixed by its first save. Operations may be called from any thread; failures are exceptions
// (StorageError for storage faults, ArgumentException naming the parameter for bad input).

#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/jobs/BackgroundJob.h"

namespace Tavro::Core {

class IJobStore {
public:
    virtual ~IJobStore() = default;

    // The job for that file (source id, item key, both ordinal), or none.
    virtual Task<std::optional<BackgroundJob>> FindJobAsync(std::string sourceId, std::string itemKey,
                                                            CancellationToken cancellationToken = {}) = 0;
    // The job with that id, or none.
    virtual Task<std::optional<BackgroundJob>> GetJobAsync(std::string jobId,
                                                           CancellationToken cancellationToken = {}) = 0;
    // Every job, newest first; empty when there are none.
    virtual Task<std::vector<BackgroundJob>> GetJobsAsync(CancellationToken cancellationToken = {}) = 0;

    // Stores the job under its id, replacing a stored job of the same id (which keeps its place).
    // An empty id raises ArgumentException ("job").
    virtual Task<> SaveJobAsync(BackgroundJob job, CancellationToken cancellationToken = {}) = 0;
    // Removes the job with that id; an unknown id does nothing.
    virtual Task<> RemoveJobAsync(std::string jobId, CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

#pragma once

// Control of the background jobs. One service per process; its jobs survive screen changes and
// are removed only by RemoveJobAsync. Failures are exceptions. ProgressChanged is raised on the
// job's own worker thread, after the store was updated, for every state change and at most once per
// progress interval for byte counts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/async/Task.h"
#include "core/catalogue/IStreamItem.h"
#include "core/catalogue/IStreamSource.h"
#include "core/jobs/BackgroundJob.h"
#include "core/jobs/JobProgressEventArgs.h"

namespace Tavro::Core {

class IJobService;

// (sender, arguments)
using JobProgressChangedEvent = Event<IJobService&, const JobProgressEventArgs&>;

class IJobService {
public:
    virtual ~IJobService() = default;

    // Starts fetching the item's file; the job exists and runs once the task completes. The
    // password of a protected item is kept in memory only. An existing job for the same file that
    // is still active raises InvalidOperationException; an ended one is replaced.
    virtual Task<BackgroundJob> StartJobAsync(std::shared_ptr<IStreamSource> source,
                                              std::shared_ptr<const IStreamItem> item,
                                              std::optional<std::string> password,
                                              CancellationToken cancellationToken = {}) = 0;

    // Stops a queued or running job (its partial file is kept); any other job is left as it is.
    virtual Task<> PauseJobAsync(std::string jobId, CancellationToken cancellationToken = {}) = 0;

    // Continues a stopped job where it stopped and returns the continuing job; a queued or running
    // job is returned unchanged; none for any other job.
    virtual Task<std::optional<BackgroundJob>> ResumeJobAsync(std::shared_ptr<IStreamSource> source,
                                                              std::string jobId,
                                                              CancellationToken cancellationToken = {}) = 0;

    // Stops every queued or running job; the number stopped.
    virtual Task<std::int32_t> PauseAllJobsAsync(CancellationToken cancellationToken = {}) = 0;

    // Continues every stopped job; the jobs continued, in list order.
    virtual Task<std::vector<BackgroundJob>> ResumeAllJobsAsync(std::shared_ptr<IStreamSource> source,
                                                                CancellationToken cancellationToken = {}) = 0;

    // Stops the job and deletes its file and record; an unknown id is no error.
    virtual Task<> RemoveJobAsync(std::string jobId, CancellationToken cancellationToken = {}) = 0;

    virtual JobProgressChangedEvent& ProgressChanged() = 0;
};

}  // namespace Tavro::Core

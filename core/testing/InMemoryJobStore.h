#pragma once

// An IJobStore held in memory, for tests. Thread-safe; every task completes before it is returned.

#include <mutex>
#include <vector>

#include "core/jobs/IJobStore.h"

namespace Tavro::Core::Testing {

class InMemoryJobStore : public IJobStore {
public:
    InMemoryJobStore() = default;
    // Starts with these jobs, given newest first.
    explicit InMemoryJobStore(std::vector<BackgroundJob> jobs);

    Task<std::optional<BackgroundJob>> FindJobAsync(std::string sourceId, std::string itemKey,
                                                    CancellationToken cancellationToken = {}) override;
    Task<std::optional<BackgroundJob>> GetJobAsync(std::string jobId, CancellationToken cancellationToken = {}) override;
    Task<std::vector<BackgroundJob>> GetJobsAsync(CancellationToken cancellationToken = {}) override;
    Task<> SaveJobAsync(BackgroundJob job, CancellationToken cancellationToken = {}) override;
    Task<> RemoveJobAsync(std::string jobId, CancellationToken cancellationToken = {}) override;

private:
    mutable std::mutex m_mutex;
    std::vector<BackgroundJob> m_jobs;  // oldest first
};

}  // namespace Tavro::Core::Testing

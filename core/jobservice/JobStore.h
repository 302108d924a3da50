#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/jobs/IJobStore.h"
#include "core/logging/Logger.h"

namespace Tavro::Core {

// IJobStore over one file, "jobs.json" in the data folder, replaced atomically (written beside it,
// then renamed) on every change. The jobs are read once, at the first call. A file that cannot be
// read as a job list is moved aside to "jobs.json.bad" and the store starts empty (the job files
// themselves stay where they are). Failures of the file raise StorageError with their reason.
// Thread-safe; the tasks complete before they are returned.
class JobStore : public IJobStore {
public:
    static constexpr const char* FileName = "jobs.json";

    // An empty folder is an argument error; the folder is created at the first write.
    explicit JobStore(std::filesystem::path dataFolder, std::shared_ptr<LoggerFactory> loggerFactory = nullptr);

    Task<std::optional<BackgroundJob>> FindJobAsync(std::string sourceId, std::string itemKey,
                                                    CancellationToken cancellationToken = {}) override;
    Task<std::optional<BackgroundJob>> GetJobAsync(std::string jobId, CancellationToken cancellationToken = {}) override;
    Task<std::vector<BackgroundJob>> GetJobsAsync(CancellationToken cancellationToken = {}) override;
    Task<> SaveJobAsync(BackgroundJob job, CancellationToken cancellationToken = {}) override;
    Task<> RemoveJobAsync(std::string jobId, CancellationToken cancellationToken = {}) override;

private:
    // Call with m_mutex held.
    void EnsureLoaded();
    void Persist(const std::vector<BackgroundJob>& jobs) const;

    std::filesystem::path m_folder;
    Logger m_logger;
    mutable std::mutex m_mutex;
    bool m_loaded = false;
    std::vector<BackgroundJob> m_jobs;  // oldest first
};

}  // namespace Tavro::Core

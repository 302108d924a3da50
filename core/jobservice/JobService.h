#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/async/Clock.h"
#include "core/http/IHttpClient.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/jobs/JobServiceOptions.h"
#include "core/logging/Logger.h"

namespace Tavro::Core {

// The background jobs: each fetches one stream item's file into the data folder with HTTP GET,
// continuing with a Range request from where it stopped (from the start when the server ignores
// the range). One service per process.
//
// Files are named by JobFileNames ("<id>.<ext>", ".part" while transferring), so no item name or
// key reaches a path; a path read back from the store is used only when it lies directly inside
// the data folder and is not a link. A finished file gets the source's preview pictures beside it
// ("<file>.sheet") when the source offers them (IStreamThumbnailProvider).
//
// At start (InitializeAsync, which every operation awaits first) queued or running jobs left by an
// earlier run become stopped, and a finished job whose file is gone becomes file-missing.
// Passwords of protected items are kept in memory only, for resuming in the same run; they are
// never stored or logged, and neither are links. ProgressChanged is raised on the job's worker
// after the store was updated: for every state change and, for byte counts, at most once per
// ProgressInterval. Failed transfers stop the job (state 6) and are logged.
class JobService : public IJobService {
public:
    // The options: the defaults (one transfer at a time, one progress event a second) with the
    // overrides' values when given. A parallel count below 1 or a negative interval is an argument
    // error.
    static JobServiceOptions CreateOptions(std::optional<JobServiceOptions> overrides = std::nullopt);

    // The HTTP client moves the bytes; the clock times progress events (the process clock when none).
    JobService(std::shared_ptr<IJobStore> store, JobServiceOptions options, std::string dataFolder,
               std::shared_ptr<IHttpClient> httpClient, std::shared_ptr<LoggerFactory> loggerFactory = nullptr,
               std::shared_ptr<IClock> clock = nullptr);
    // Stops the transfers (they resume as stopped jobs at the next start) and waits for them.
    ~JobService() override;

    JobService(const JobService&) = delete;
    JobService& operator=(const JobService&) = delete;

    // The start-up pass; runs once, however often it is awaited.
    Task<> InitializeAsync();

    Task<BackgroundJob> StartJobAsync(std::shared_ptr<IStreamSource> source, std::shared_ptr<const IStreamItem> item,
                                      std::optional<std::string> password,
                                      CancellationToken cancellationToken = {}) override;
    Task<> PauseJobAsync(std::string jobId, CancellationToken cancellationToken = {}) override;
    Task<std::optional<BackgroundJob>> ResumeJobAsync(std::shared_ptr<IStreamSource> source, std::string jobId,
                                                      CancellationToken cancellationToken = {}) override;
    Task<std::int32_t> PauseAllJobsAsync(CancellationToken cancellationToken = {}) override;
    Task<std::vector<BackgroundJob>> ResumeAllJobsAsync(std::shared_ptr<IStreamSource> source,
                                                        CancellationToken cancellationToken = {}) override;
    Task<> RemoveJobAsync(std::string jobId, CancellationToken cancellationToken = {}) override;
    JobProgressChangedEvent& ProgressChanged() override;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace Tavro::Core

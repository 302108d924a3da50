/*
 * Keeps jobs in one vector ordered from oldest to newest by first save, and answers each call
 * under a mutex with a finished task. Listing and searching by file walk the vector backwards, so
 * callers see the newest first. A cancelled token ends a call before it reads or changes anything.
 */
#include "core/testing/InMemoryJobStore.h"

#include <algorithm>

namespace Tavro::Core::Testing {

// The argument is newest first and the vector oldest first, so the order is reversed: {C, B, A} is
// stored as {A, B, C}. Ids are not checked here as they are in SaveJobAsync.
InMemoryJobStore::InMemoryJobStore(std::vector<BackgroundJob> jobs) : m_jobs(jobs.rbegin(), jobs.rend()) {}

Task<std::optional<BackgroundJob>> InMemoryJobStore::FindJobAsync(std::string sourceId, std::string itemKey,
                                                                  CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<std::optional<BackgroundJob>>();
    std::lock_guard lock(m_mutex);
    // Newest first, so that the latest job for a file wins should there ever be two.
    for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it) {
        if (it->SourceId == sourceId && it->ItemKey == itemKey) {
            return Task<>::FromResult(std::optional<BackgroundJob>(*it));
        }
    }
    return Task<>::FromResult(std::optional<BackgroundJob>());
}

Task<std::optional<BackgroundJob>> InMemoryJobStore::GetJobAsync(std::string jobId, CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<std::optional<BackgroundJob>>();
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const BackgroundJob& j) { return j.Id == jobId; });
    if (it == m_jobs.end()) return Task<>::FromResult(std::optional<BackgroundJob>());
    return Task<>::FromResult(std::optional<BackgroundJob>(*it));
}

Task<std::vector<BackgroundJob>> InMemoryJobStore::GetJobsAsync(CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<std::vector<BackgroundJob>>();
    std::lock_guard lock(m_mutex);
    return Task<>::FromResult(std::vector<BackgroundJob>(m_jobs.rbegin(), m_jobs.rend()));
}

Task<> InMemoryJobStore::SaveJobAsync(BackgroundJob job, CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<void>();
    // The id is what later saves, lookups and removals match on, so a job without one is refused
    // before the list is touched.
    if (job.Id.empty()) {
        return Task<>::FromException<void>(
            std::make_exception_ptr(ArgumentException("The job has no id.", "job")));
    }
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const BackgroundJob& j) { return j.Id == job.Id; });
    // A known id is overwritten in place and keeps its age: saving A again in {A, B} leaves A the
    // oldest, and GetJobsAsync still returns B, then A. Only a new id goes to the end as the
    // newest.
    if (it != m_jobs.end()) {
        *it = std::move(job);
    } else {
        m_jobs.push_back(std::move(job));
    }
    return Task<>::CompletedTask();
}

Task<> InMemoryJobStore::RemoveJobAsync(std::string jobId, CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<void>();
    std::lock_guard lock(m_mutex);
    // An unknown id removes nothing and still succeeds.
    std::erase_if(m_jobs, [&](const BackgroundJob& j) { return j.Id == jobId; });
    return Task<>::CompletedTask();
}

}  // namespace Tavro::Core::Testing

/*
 * Computes space needs and clean-up choices from a snapshot of the job list, without touching
 * files or the store. PendingBytes supplies the pending figure that CheckSpace weighs against the
 * free space, and Reconcile returns the jobs to drop for the caller to remove. Byte counts below
 * zero are treated as zero throughout, and sums stop at the largest 64-bit value instead of
 * wrapping.
 */
#include "core/jobservice/JobPlanning.h"

#include <limits>

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

std::int64_t NonNegative(std::int64_t value) noexcept { return value < 0 ? 0 : value; }

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
    return sum;
}

// Finished, the two reserved values and FileMissing. Stopped (6) is left out because such a job
// can still be resumed.
bool IsEnded(BackgroundJobState state) noexcept {
    const auto value = static_cast<std::int32_t>(state);
    return value >= 2 && value <= 5;
}

}  // namespace

std::int64_t JobPlanning::PendingBytes(const std::vector<BackgroundJob>& jobs) noexcept {
    std::int64_t pending = 0;
    for (const auto& job : jobs) {
        if (job.State != BackgroundJobState::Queued && job.State != BackgroundJobState::Running &&
            job.State != BackgroundJobState::Stopped) {
            continue;
        }
        const std::int64_t total = NonNegative(job.TotalBytes);
        const std::int64_t done = NonNegative(job.DoneBytes);
        // A job of 100 bytes with 40 done adds 60. A job of unknown size has a total of 0 and so
        // adds nothing.
        if (total > done) pending = SaturatingAdd(pending, total - done);
    }
    return pending;
}

std::int32_t JobPlanning::CheckSpace(std::int64_t pending, std::int64_t size, std::int64_t free,
                                     std::int64_t reserve) noexcept {
    // 128-bit sums cannot overflow.
    const __int128 alone = static_cast<__int128>(NonNegative(size)) + NonNegative(reserve);
    const __int128 room = NonNegative(free);
    // With 100 free, a size of 60 and a reserve of 20, the file needs 80 and fits alone; 30
    // pending bytes raise that to 110, which gives SpaceShortWithPending.
    if (alone > room) return SpaceShort;
    if (alone + NonNegative(pending) > room) return SpaceShortWithPending;
    return SpaceFits;
}

bool JobPlanning::IsEntryDone(const std::optional<WatchHistoryEntry>& entry) noexcept {
    return entry.has_value() && entry->Finished;
}

JobPlan JobPlanning::Reconcile(const std::vector<BackgroundJob>& jobs,
                               const std::function<bool(const BackgroundJob&)>& isDone, std::int32_t keepCount,
                               std::chrono::system_clock::time_point /*now*/,
                               const std::optional<std::string>& inUseStreamKey) {
    if (!isDone) throw ArgumentNullException("isDone");
    JobPlan plan;
    std::int32_t keptDone = 0;
    for (const auto& job : jobs) {
        if (!IsEnded(job.State)) continue;
        const bool inUse = inUseStreamKey.has_value() && job.ItemKey == *inUseStreamKey;
        const bool done = isDone(job);
        // The job in use does not use up a place. With keepCount 1 and done jobs A, B and C,
        // newest first, A is kept and B and C are removed; if A is in use, A and B are kept and
        // only C goes.
        if (done && !inUse && keepCount >= 1) {
            if (keptDone >= keepCount) {
                plan.JobsToRemove.push_back(job);
                continue;
            }
            ++keptDone;
        }
        // An ended job that is neither done nor in use is kept too, but gets no key.
        if (done || inUse) plan.Keys.insert(job.Id);
    }
    return plan;
}

std::int64_t JobStorage::TotalBytes(const std::vector<BackgroundJob>& jobs) noexcept {
    std::int64_t total = 0;
    for (const auto& job : jobs) {
        switch (job.State) {
            case BackgroundJobState::Queued:
            case BackgroundJobState::Running:
            case BackgroundJobState::Finished:
            case BackgroundJobState::Stopped:
                // Counts the bytes that have arrived, not the full size, so a stopped job weighs
                // only what its partial file holds. FileMissing falls to the default because its
                // file is gone.
                total = SaturatingAdd(total, NonNegative(job.DoneBytes));
                break;
            default:
                break;
        }
    }
    return total;
}

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/WatchHistoryEntry.h"
#include "core/jobs/BackgroundJob.h"
#include "core/jobs/JobPlan.h"

namespace Tavro::Core {

// Decisions around the job list: what is still to transfer, whether a new file fits, and which
// finished downloads the job list may drop.
class JobPlanning {
public:
    // Space verdicts of CheckSpace.
    static constexpr std::int32_t SpaceFits = 0;
    static constexpr std::int32_t SpaceShortWithPending = 1;  // fits alone, not with the pending jobs
    static constexpr std::int32_t SpaceShort = 2;             // does not fit even alone

    // The bytes the unfinished jobs (queued, running, stopped) still need: the sum of
    // max(0, total - done) over them, saturating.
    static std::int64_t PendingBytes(const std::vector<BackgroundJob>& jobs) noexcept;

    // Whether a new file of `size` bytes fits into `free` bytes while `reserve` bytes stay free:
    // SpaceShort when size + reserve > free, else SpaceShortWithPending when pending + size +
    // reserve > free, else SpaceFits. Negative values count as 0; sums saturate.
    static std::int32_t CheckSpace(std::int64_t pending, std::int64_t size, std::int64_t free,
                                   std::int64_t reserve) noexcept;

    // True when the file's library entry shows it watched to the end (its download is no longer needed).
    static bool IsEntryDone(const std::optional<WatchHistoryEntry>& entry) noexcept;

    // Tidies the job list (given newest first). Jobs that are queued, running or stopped, and the job
    // of the stream in use (ItemKey equal to inUseStreamKey), are never removed. With keepCount of
    // 1 or more, of the other ended jobs (states 2 to 5) whose file is done, the keepCount newest are
    // kept and the older ones are removed, in input order; with 0 or less nothing is removed. Keys
    // holds the ids of the kept ended jobs that are done or in use (the cards the job row marks).
    // `now` is not used by this rule.
    static JobPlan Reconcile(const std::vector<BackgroundJob>& jobs,
                             const std::function<bool(const BackgroundJob&)>& isDone, std::int32_t keepCount,
                             std::chrono::system_clock::time_point now,
                             const std::optional<std::string>& inUseStreamKey);
};

// The space the jobs' files take.
class JobStorage {
public:
    // The bytes held by the files of queued, running, finished and stopped jobs: the sum of
    // max(0, done) over them, saturating.
    static std::int64_t TotalBytes(const std::vector<BackgroundJob>& jobs) noexcept;
};

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IStreamItem.h"
#include "core/jobs/BackgroundJob.h"
#include "core/jobs/DownloadPlan.h"

namespace Tavro::Core {

// The plan of a season download: which episodes get a job, and why the others do not.
class DownloadPlanning {
public:
    // True when a queued, running, finished or stopped job holds that episode: its name parses to
    // that season and episode and to a title equal to the series key (letter case, diacritics and
    // punctuation ignored).
    static bool IsQueued(const std::string& seriesKey, std::int32_t season, std::int32_t episode,
                         const std::vector<BackgroundJob>& jobs);

    // One line per episode, in order: watched (1) when isWatched says so, else queued (2) when
    // IsQueued, else no file (3) when fileOf gives none, else download (0), flagged when the file
    // replaces an ended job (state 3 to 5) of the same file. Items are the download lines' files.
    // An episode without an episode record counts as episode 0 of season 0. Missing callbacks are
    // argument errors.
    static DownloadPlan BuildPlan(
        const std::string& seriesKey, const std::vector<CatalogTitle>& episodes,
        const std::function<bool(const CatalogTitle&)>& isWatched,
        const std::function<std::shared_ptr<const IStreamItem>(const CatalogTitle&)>& fileOf,
        const std::vector<BackgroundJob>& jobs);

    // The bytes of the plan's items: the sum of max(0, size), saturating.
    static std::int64_t TotalBytes(const DownloadPlan& plan) noexcept;
};

}  // namespace Tavro::Core

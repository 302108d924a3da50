/*
 * Matches a season's episodes against the library callbacks and the job list to settle which ones
 * get a download. A job record holds no season or episode number, so IsQueued ties a job to an
 * episode by parsing the job's display name, while a replaced job is recognised by its item key
 * instead. BuildPlan asks IsQueued for each episode that is not watched, and TotalBytes sums the
 * items that BuildPlan collected. Nothing is kept between calls, so a plan is only as current as
 * the job list passed in.
 */
#include "core/jobservice/DownloadPlanning.h"

#include <limits>

#include "core/Errors.h"
#include "core/search/FileNameFacts.h"
#include "core/search/TextFolding.h"

namespace Tavro::Core {

namespace {

// foldedSeries must already be folded; IsQueued does that once for the whole list. An empty one
// matches no job, otherwise two titles that both fold to nothing would count as the same series.
bool HoldsEpisode(const BackgroundJob& job, const std::string& foldedSeries, std::int32_t season,
                  std::int32_t episode) {
    const ParsedTitle parsed = FileNameFacts::ParseTitle(job.Name);
    if (parsed.Season != season || parsed.Episode != episode) return false;
    return !foldedSeries.empty() && TextFolding::FoldedWords(parsed.Title) == foldedSeries;
}

// Covers the two reserved values and FileMissing. Finished (2) and Stopped (6) stay out because
// IsQueued already counts them as holding the episode.
bool IsEndedUnfinished(BackgroundJobState state) noexcept {
    const auto value = static_cast<std::int32_t>(state);
    return value >= 3 && value <= 5;
}

}  // namespace

bool DownloadPlanning::IsQueued(const std::string& seriesKey, std::int32_t season, std::int32_t episode,
                                const std::vector<BackgroundJob>& jobs) {
    const std::string foldedSeries = TextFolding::FoldedWords(seriesKey);
    for (const auto& job : jobs) {
        const bool holds = job.State == BackgroundJobState::Queued || job.State == BackgroundJobState::Running ||
                           job.State == BackgroundJobState::Finished || job.State == BackgroundJobState::Stopped;
        if (holds && HoldsEpisode(job, foldedSeries, season, episode)) return true;
    }
    return false;
}

DownloadPlan DownloadPlanning::BuildPlan(
    const std::string& seriesKey, const std::vector<CatalogTitle>& episodes,
    const std::function<bool(const CatalogTitle&)>& isWatched,
    const std::function<std::shared_ptr<const IStreamItem>(const CatalogTitle&)>& fileOf,
    const std::vector<BackgroundJob>& jobs) {
    if (!isWatched) throw ArgumentNullException("isWatched");
    if (!fileOf) throw ArgumentNullException("fileOf");
    DownloadPlan plan;
    for (const auto& title : episodes) {
        DownloadPlanLine line;
        line.Name = title.Name();
        const auto record = title.Episode();
        const std::int32_t season = record ? record->Season : 0;
        line.EpisodeNumber = record ? record->Episode : 0;
        // The first test that holds wins: a watched episode that also has a job is reported as
        // watched, and fileOf is called only for episodes neither watched nor queued.
        if (isWatched(title)) {
            line.Status = DownloadPlanLine::StatusWatched;
        } else if (IsQueued(seriesKey, season, line.EpisodeNumber, jobs)) {
            line.Status = DownloadPlanLine::StatusQueued;
        } else if (auto item = fileOf(title); !item) {
            line.Status = DownloadPlanLine::StatusNoFile;
        } else {
            line.Status = DownloadPlanLine::StatusDownload;
            // The key is read and the line takes its reference before the move below leaves item
            // null.
            const std::string key = item->Key();
            for (const auto& job : jobs) {
                if (IsEndedUnfinished(job.State) && job.ItemKey == key) line.Flag = true;
            }
            line.Item = item;
            plan.Items.push_back(std::move(item));
        }
        plan.Lines.push_back(std::move(line));
    }
    return plan;
}

std::int64_t DownloadPlanning::TotalBytes(const DownloadPlan& plan) noexcept {
    std::int64_t total = 0;
    for (const auto& item : plan.Items) {
        if (!item) continue;
        const std::int64_t size = item->SizeBytes();
        if (size <= 0) continue;
        // Only positive sizes are added, so an overflow can only be upwards and the maximum is the
        // right end to stop at.
        if (__builtin_add_overflow(total, size, &total)) return std::numeric_limits<std::int64_t>::max();
    }
    return total;
}

}  // namespace Tavro::Core

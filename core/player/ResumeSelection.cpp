/*
 * Picks the history entry from which a stream can resume: its own saved one first, else the newest
 * match found in one pass over the title's entries.
 */
#include "core/player/ResumeSelection.h"

namespace Tavro::Core {

namespace {

bool IsCandidate(const WatchHistoryEntry& entry, std::chrono::milliseconds minimum) {
    return !entry.Finished && entry.Position.count() > 0 && entry.Position >= minimum;
}

}  // namespace

std::optional<WatchHistoryEntry> ResumeSelection::Select(const std::vector<WatchHistoryEntry>& titleEntries,
                                                         const TitleReference& reference, const std::string& streamKey,
                                                         const std::optional<WatchHistoryEntry>& savedEntry,
                                                         std::chrono::milliseconds minimum) {
    // The saved entry wins even over a newer one, and is not compared with the reference or the
    // key.
    if (savedEntry && IsCandidate(*savedEntry, minimum)) return savedEntry;
    const bool byEpisode = reference.Season.has_value() && reference.Episode.has_value();
    const WatchHistoryEntry* best = nullptr;
    for (const auto& entry : titleEntries) {
        if (entry.FileKey == streamKey || !IsCandidate(entry, minimum)) continue;
        if (!reference.Id.empty() && entry.TitleId != reference.Id) continue;
        // Both sides are optionals, so an entry without a season or episode differs from the
        // reference's set values and is skipped.
        if (byEpisode && (entry.Season != reference.Season || entry.Episode != reference.Episode)) continue;
        // On equal times the strict comparison keeps the entry that came first.
        if (best == nullptr || entry.Time > best->Time) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

}  // namespace Tavro::Core

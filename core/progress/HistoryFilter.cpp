/*
 * Selects from lists of history entries without reordering them: one function removes the entries
 * found in a second list, the other keeps one unfinished entry per title.
 */
#include "core/progress/HistoryFilter.h"

#include <set>
#include <string>
#include <utility>

namespace Tavro::Core {

std::vector<WatchHistoryEntry> HistoryFilter::Except(const std::vector<WatchHistoryEntry>& entries,
                                                     const std::vector<WatchHistoryEntry>& leaveOut) {
    std::set<std::pair<std::string, std::string>> excluded;
    for (const auto& entry : leaveOut) excluded.emplace(entry.SourceId, entry.FileKey);
    std::vector<WatchHistoryEntry> kept;
    for (const auto& entry : entries) {
        if (!excluded.contains({entry.SourceId, entry.FileKey})) kept.push_back(entry);
    }
    return kept;
}

std::vector<WatchHistoryEntry> ProgressEntries::SelectRecent(const std::vector<WatchHistoryEntry>& entries,
                                                             std::chrono::system_clock::time_point cutOff) {
    std::set<std::string> seen;
    std::vector<WatchHistoryEntry> selected;
    for (const auto& entry : entries) {
        // These checks come before the title is noted as seen, so a skipped entry does not use up
        // its title: if the first entry is finished and the next stands at ten minutes, the next
        // is selected.
        if (entry.TitleId.empty() || entry.Time < cutOff || entry.Position.count() <= 0 || entry.Finished) continue;
        if (!seen.insert(entry.TitleId).second) continue;
        selected.push_back(entry);
    }
    return selected;
}

}  // namespace Tavro::Core

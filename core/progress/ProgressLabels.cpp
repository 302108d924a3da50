/*
 * Makes the texts for continue-watching cards and picks the titles that related rows start from,
 * both from plain values without stored state.
 */
#include "core/progress/ProgressLabels.h"

#include <set>

#include "core/player/PlaybackTime.h"
#include "core/search/FileNameFacts.h"

namespace Tavro::Core {

std::string ProgressLabels::Format(std::chrono::milliseconds position, std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return PlaybackTime::Format(position);
    long long percent = 0;
    if (position.count() > 0) {
        // Multiplying in floating point avoids integer overflow, and the cast drops the fraction:
        // 2,530,000 of 6,000,000 ms is 42.17, shown as 42.
        percent = static_cast<long long>(static_cast<long double>(position.count()) * 100.0L / duration.count());
    }
    if (percent > 100) percent = 100;
    return std::to_string(percent) + " %";
}

std::vector<RelatedSeed> RelatedSeeds::Pick(const std::vector<WatchHistoryEntry>& entries, std::int32_t count) {
    std::vector<RelatedSeed> seeds;
    if (count <= 0) return seeds;
    std::set<std::string> seen;
    std::set<std::string> seenNames;
    for (const auto& entry : entries) {
        // The id is noted even if the name check below then drops the entry, so a later entry with
        // that id is skipped without parsing.
        if (entry.TitleId.empty() || !seen.insert(entry.TitleId).second) continue;
        const auto parsed = FileNameFacts::ParseTitle(entry.FileName);
        std::string name = parsed.Title.empty() ? entry.FileName : parsed.Title;
        // Episodes of one series carry ids of their own: one row per series name is enough.
        if (!seenNames.insert(name).second) continue;
        seeds.push_back(RelatedSeed{entry.TitleId, std::move(name)});
        if (static_cast<std::int32_t>(seeds.size()) >= count) break;
    }
    return seeds;
}

}  // namespace Tavro::Core

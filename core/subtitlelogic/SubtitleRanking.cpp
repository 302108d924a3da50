/*
 * Orders subtitle candidates by how closely the length of their video agrees with the playing one.
 * Each candidate is given a percentage once, and a stable sort on those stored figures then
 * produces the list. Candidates without a figure, null ones included, are kept and moved to the
 * end.
 */
#include "core/subtitlelogic/SubtitleRanking.h"

#include <algorithm>
#include <cmath>

namespace Tavro::Core {

std::optional<std::int32_t> SubtitleRanking::GetMatchFigure(const std::shared_ptr<const ISubtitleCandidate>& candidate,
                                                            std::optional<std::chrono::milliseconds> duration) {
    if (!candidate || !duration || duration->count() <= 0) return std::nullopt;
    const auto length = candidate->VideoLength();
    if (!length || length->count() <= 0) return std::nullopt;
    const auto shorter = static_cast<long double>(std::min(length->count(), duration->count()));
    const auto longer = static_cast<long double>(std::max(length->count(), duration->count()));
    // Lengths of 90 and 100 minutes give 90 whichever side is longer; equal lengths give 100, the
    // maximum. Very unequal lengths can round to 0, which still counts as a figure.
    return static_cast<std::int32_t>(std::llround(100.0L * shorter / longer));
}

std::vector<std::shared_ptr<const ISubtitleCandidate>> SubtitleRanking::Order(
    const std::vector<std::shared_ptr<const ISubtitleCandidate>>& candidates,
    std::optional<std::chrono::milliseconds> duration) {
    std::vector<std::pair<std::optional<std::int32_t>, std::shared_ptr<const ISubtitleCandidate>>> ranked;
    ranked.reserve(candidates.size());
    for (const auto& candidate : candidates) ranked.emplace_back(GetMatchFigure(candidate, duration), candidate);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        // Presence is compared first, so a figure of 0 still precedes none.
        if (a.first.has_value() != b.first.has_value()) return a.first.has_value();
        return a.first.has_value() && *a.first > *b.first;
    });
    std::vector<std::shared_ptr<const ISubtitleCandidate>> ordered;
    ordered.reserve(ranked.size());
    for (auto& [figure, candidate] : ranked) ordered.push_back(std::move(candidate));
    return ordered;
}

}  // namespace Tavro::Core

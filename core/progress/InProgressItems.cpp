/*
 * Turns pairs of history entry and title into sorted cards and picks the artwork for each. Build
 * copies from the candidates, so they stay unchanged.
 */
#include "core/progress/InProgressItems.h"

#include <algorithm>

namespace Tavro::Core {

InProgressCandidate InProgressCandidate::Create(WatchHistoryEntry entry, CatalogTitle title) {
    InProgressCandidate candidate;
    candidate.Entry = std::move(entry);
    candidate.Title = std::move(title);
    return candidate;
}

std::optional<std::string> InProgressItem::ArtworkUri() const {
    if (auto backdrop = Title.BackdropUri()) return backdrop;
    if (auto poster = Title.PosterUri()) return poster;
    return Entry.ArtworkUri();
}

std::vector<InProgressItem> InProgressItems::Build(const std::vector<InProgressCandidate>& candidates,
                                                   std::chrono::system_clock::time_point /*now*/) {
    std::vector<InProgressItem> items;
    items.reserve(candidates.size());
    // The initialiser follows the member order of InProgressItem, title before entry, which is the
    // reverse of the candidate's.
    for (const auto& candidate : candidates) items.push_back(InProgressItem{candidate.Title, candidate.Entry});
    // The stable sort is what keeps candidates with equal times in input order.
    std::stable_sort(items.begin(), items.end(),
                     [](const InProgressItem& a, const InProgressItem& b) { return a.Entry.Time > b.Entry.Time; });
    return items;
}

CatalogTitle InProgressItems::GetTitle(const InProgressItem& item) { return item.Title; }

}  // namespace Tavro::Core

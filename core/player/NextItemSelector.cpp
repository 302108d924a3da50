/*
 * Orders the candidates for the next item by how well they fit the current viewing. Each one gets
 * a tuple of four 0-or-1 ranks, and sorting the tuples puts the best fit first. No candidate is
 * dropped: recently used ones merely move behind all the others.
 */
#include "core/player/NextItemSelector.h"

#include <algorithm>
#include <tuple>

#include "core/search/FileNameFacts.h"
#include "core/search/StreamNames.h"

namespace Tavro::Core {

std::vector<NextItemCandidate> NextItemSelector::Rank(const std::vector<NextItemCandidate>& candidates,
                                                      const NextItemCriteria& criteria) {
    // Stays empty when there is no usable audio choice or its key is OffKey; the language then
    // plays no part in the order.
    const std::string wantedLanguage = criteria.AudioChoice && criteria.AudioChoice->IsUsable() &&
                                               *criteria.AudioChoice->Key != TrackChoice::OffKey
                                           ? FileNameFacts::NormalizeLanguage(criteria.AudioChoice->Key)
                                           : std::string();
    // Lower ranks come first: (recent, other base name, other tag, other language).
    std::vector<std::pair<std::tuple<int, int, int, int>, const NextItemCandidate*>> ranked;
    ranked.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        bool recent = false;
        if (criteria.RecentKeys) {
            const std::string recentKey = RecentStreams::KeyFor(candidate.Name);
            // Either the key made from the name or the item's own key marks a candidate as recent.
            recent = (!recentKey.empty() && criteria.RecentKeys->contains(recentKey)) ||
                     (candidate.Item && criteria.RecentKeys->contains(candidate.Item->Key()));
        }
        const bool sameBase = !criteria.BaseName.empty() && StreamNames::BaseName(candidate.Name) == criteria.BaseName;
        bool tagMatch = false;
        if (criteria.Tags) {
            const auto tag = StreamNames::Tag(candidate.Name);
            tagMatch = tag && criteria.Tags->contains(*tag);
        }
        bool languageMatch = false;
        if (!wantedLanguage.empty()) {
            const auto language = FileNameFacts::LanguageOf(candidate.Name);
            languageMatch = language && FileNameFacts::NormalizeLanguage(std::string_view(*language)) == wantedLanguage;
        }
        // Tuples compare from left to right, so an earlier criterion outweighs all later ones:
        // (0,0,1,1), the same base name alone, precedes (0,1,0,0), tag and language together.
        ranked.emplace_back(std::make_tuple(recent ? 1 : 0, sameBase ? 0 : 1, tagMatch ? 0 : 1, languageMatch ? 0 : 1),
                            &candidate);
    }
    // Stable, and comparing the ranks alone, so equally ranked candidates keep their incoming
    // order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NextItemCandidate> ordered;
    ordered.reserve(ranked.size());
    for (const auto& [rank, candidate] : ranked) ordered.push_back(*candidate);
    return ordered;
}

}  // namespace Tavro::Core

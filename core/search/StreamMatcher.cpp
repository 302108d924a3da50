/*
 * Picks one file for a catalogue title in a single pass over the search's items. Name checks
 * reject unsuitable files first, the rest are scored against the wanted title, season and episode,
 * and the best so far is kept with its item. The status then tells apart a hit, a list with
 * nothing to judge and a list where no file fitted.
 */
#include "core/search/StreamMatcher.h"

#include "core/search/EpisodeCode.h"
#include "core/search/FileNameFacts.h"
#include "core/search/TitleMatching.h"

namespace Tavro::Core {

StreamMatch StreamMatcher::FindForTitle(const std::vector<std::shared_ptr<const IStreamItem>>& items,
                                        std::string_view titleName, std::optional<std::int32_t> season,
                                        std::optional<std::int32_t> episode) {
    bool any = false;
    std::optional<StreamMatchCandidate> best;
    ParsedTitle wanted{std::string(titleName), std::nullopt, season, episode};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item) continue;
        // Null items are skipped before this, so a list of nothing but nulls ends as NoResults,
        // not NoMatchingFile.
        any = true;
        const std::string name = item->Name();
        if (!TitleMatching::IsMatch(titleName, name)) continue;
        if (FileNameFacts::MatchesKind(FileNameFacts::ExtrasKind, name)) continue;
        const ParsedTitle parsed = FileNameFacts::ParseTitle(name);
        if (season || episode) {
            if (season && parsed.Season != season) continue;
            if (episode && parsed.Episode != episode) continue;
        } else if (parsed.IsEpisode()) {
            continue;
        }
        const std::int32_t score = TitleMatching::Score(wanted, titleName, titleName, name, true);
        // The strict comparison keeps the earlier item on a tie: scores 40, 55, 55 choose position
        // 1.
        if (!best || score > best->Score()) {
            best.emplace(name, score, static_cast<std::int32_t>(i), item);
        }
    }
    if (best) return StreamMatch{std::move(best), StreamMatch::Found};
    return StreamMatch{std::nullopt, any ? StreamMatch::NoMatchingFile : StreamMatch::NoResults};
}

}  // namespace Tavro::Core

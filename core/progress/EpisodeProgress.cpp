/*
 * Turns viewing history into a watch state per episode, sums those states up for a series, and
 * writes or removes history entries when episodes are marked. Matches is the one rule that ties an
 * entry to an episode; ComputeStates uses it to read states and MarkAsync to find what to remove,
 * so both agree. ComputeStates yields pairs in episode order, while Summarize looks states up in a
 * map by episode id. SelectEpisodes and FilterChanges narrow a list of episodes without changing
 * its order. Nothing is kept between calls, and only MarkAsync touches the store.
 */
#include "core/progress/EpisodeProgress.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/search/CatalogKeys.h"

namespace Tavro::Core {

namespace {

// A title without an episode record yields (0, 0), so a caller that must not take it for number 0
// has to check Episode() itself.
std::pair<std::int32_t, std::int32_t> NumbersOf(const CatalogTitle& episode) {
    const auto record = episode.Episode();
    return record ? std::make_pair(record->Season, record->Episode) : std::make_pair(0, 0);
}

}  // namespace

// An entry without a title id matches nothing, not even an episode whose own id is empty. Under
// the series id the numbers must agree too: an entry for season 1, episode 3 fits only an episode
// whose record says 1 and 3.
bool EpisodeProgress::Matches(const WatchHistoryEntry& entry, const std::string& seriesId, const CatalogTitle& episode) {
    if (entry.TitleId.empty()) return false;
    const std::string episodeId = episode.Id();
    if (!episodeId.empty() && entry.TitleId == episodeId) return true;
    if (seriesId.empty() || entry.TitleId != seriesId) return false;
    const auto record = episode.Episode();
    return record && entry.Season == record->Season && entry.Episode == record->Episode;
}

std::vector<std::pair<std::string, std::int32_t>> EpisodeProgress::ComputeStates(
    const CatalogTitle& series, const std::vector<CatalogTitle>& episodes,
    const std::vector<WatchHistoryEntry>& history) {
    const std::string seriesId = series.Id();
    std::vector<std::pair<std::string, std::int32_t>> states;
    states.reserve(episodes.size());
    for (const auto& episode : episodes) {
        std::int32_t state = NotWatched;
        for (const auto& entry : history) {
            if (!Matches(entry, seriesId, episode)) continue;
            // A finished entry settles the state. One with a position does not end the loop,
            // because a later entry may still be finished.
            if (entry.Finished) {
                state = Watched;
                break;
            }
            if (entry.Position.count() > 0) state = InProgress;
        }
        states.emplace_back(episode.Id(), state);
    }
    return states;
}

SeriesProgress EpisodeProgress::Summarize(const std::vector<CatalogTitle>& episodes,
                                          const std::map<std::string, std::int32_t>& states,
                                          const std::vector<std::int32_t>& seasons) {
    auto stateOf = [&](const CatalogTitle& episode) {
        const auto found = states.find(episode.Id());
        return found == states.end() ? NotWatched : found->second;
    };
    SeriesProgress progress;
    for (const std::int32_t season : seasons) {
        SeasonProgress counts;
        counts.Season = season;
        for (const auto& episode : episodes) {
            const auto record = episode.Episode();
            if (!record || record->Season != season) continue;
            ++counts.Episodes;
            const auto state = stateOf(episode);
            if (state == Watched) ++counts.Watched;
            if (state == InProgress) ++counts.InProgress;
        }
        progress.Seasons.push_back(counts);
    }

    std::vector<const CatalogTitle*> ordered;
    for (const auto& episode : episodes) {
        if (episode.Episode()) ordered.push_back(&episode);
    }
    // Pairs compare the season first, so (1, 10) comes before (2, 1). Episodes with equal numbers
    // keep their input order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CatalogTitle* a, const CatalogTitle* b) { return NumbersOf(*a) < NumbersOf(*b); });
    std::optional<std::size_t> lastWatched;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const auto state = stateOf(*ordered[i]);
        if (state != NotWatched) progress.HasProgress = true;
        if (state == Watched) lastWatched = i;
        // The first episode in progress wins even over later watched ones: with 2 in progress and
        // 5 watched, 2 is next.
        if (state == InProgress && !progress.NextEpisode) progress.NextEpisode = *ordered[i];
    }
    // The search starts behind the last watched episode, so earlier gaps are not offered: with 1
    // and 3 watched out of 4, the next is 4, not 2. It stays empty when nothing unwatched follows.
    if (!progress.NextEpisode && lastWatched) {
        for (std::size_t i = *lastWatched + 1; i < ordered.size(); ++i) {
            if (stateOf(*ordered[i]) == NotWatched) {
                progress.NextEpisode = *ordered[i];
                break;
            }
        }
    }
    // Episodes without a record are missing from the ordered list, so their states are looked up
    // here. They can set HasProgress but never become NextEpisode.
    if (!progress.HasProgress) {
        for (const auto& [id, state] : states) {
            if (state != NotWatched && std::any_of(episodes.begin(), episodes.end(),
                                                   [&](const CatalogTitle& e) { return e.Id() == id; })) {
                progress.HasProgress = true;
            }
        }
    }
    return progress;
}

std::vector<CatalogTitle> EpisodeProgress::SelectEpisodes(const std::vector<CatalogTitle>& episodes,
                                                          std::int32_t scope, std::int32_t focusedEpisode) {
    if (scope != ScopeFocused && scope != ScopeEarlier && scope != ScopeSeason) {
        throw ArgumentOutOfRangeException("scope", "The scope must be 0 (focused), 1 (earlier) or 2 (season).");
    }
    std::vector<CatalogTitle> selected;
    for (const auto& episode : episodes) {
        const auto number = NumbersOf(episode).second;
        // Only the episode number is compared, not the season, so the list should hold a single
        // season. The record check keeps titles without one, whose number reads as 0, from
        // counting as earlier.
        const bool take = scope == ScopeSeason || (scope == ScopeFocused && number == focusedEpisode) ||
                          (scope == ScopeEarlier && episode.Episode() && number < focusedEpisode);
        if (take) selected.push_back(episode);
    }
    return selected;
}

std::vector<CatalogTitle> EpisodeProgress::FilterChanges(const std::vector<CatalogTitle>& selection,
                                                         const std::function<std::int32_t(const CatalogTitle&)>& stateOf,
                                                         bool watched) {
    if (!stateOf) throw ArgumentNullException("stateOf");
    std::vector<CatalogTitle> changes;
    for (const auto& episode : selection) {
        const auto state = stateOf(episode);
        // An episode in progress passes in both directions, since it is neither fully watched nor
        // untouched.
        if (watched ? state != Watched : state != NotWatched) changes.push_back(episode);
    }
    return changes;
}

Task<std::int32_t> EpisodeProgress::MarkAsync(std::shared_ptr<ILibraryStore> store, std::string sourceId,
                                              std::string seriesId, std::vector<CatalogTitle> episodes, bool watched,
                                              std::function<std::string(const CatalogTitle&)> naming,
                                              std::chrono::system_clock::time_point now,
                                              CancellationToken cancellationToken) {
    if (!store) throw ArgumentNullException("store");
    if (sourceId.empty()) throw ArgumentNullException("sourceId");
    if (watched && !naming) throw ArgumentNullException("naming");
    std::int32_t changed = 0;
    if (watched) {
        for (const auto& episode : episodes) {
            const std::string episodeId = episode.Id();
            if (episodeId.empty()) continue;
            WatchHistoryEntry entry;
            entry.SourceId = sourceId;
            entry.FileKey = CatalogKeys::Make(episodeId);
            entry.FileName = naming(episode);
            entry.TitleId = episodeId;
            if (const auto record = episode.Episode()) {
                entry.Season = record->Season;
                entry.Episode = record->Episode;
            }
            entry.Image1 = episode.PosterUri();
            entry.Image2 = episode.BackdropUri();
            entry.Time = now;
            entry.Finished = true;
            // Entries are saved one after another, so an exception part way leaves the earlier
            // ones in the store.
            co_await store->SaveWatchHistoryEntryAsync(entry, cancellationToken);
            ++changed;
        }
        co_return changed;
    }
    const auto history = co_await store->GetEntriesForSourceAsync(sourceId, cancellationToken);
    for (const auto& entry : history) {
        // With an empty seriesId only entries carrying an episode's own id are found; those stored
        // under the series id stay.
        const bool belongs = std::any_of(episodes.begin(), episodes.end(), [&](const CatalogTitle& episode) {
            return Matches(entry, seriesId, episode);
        });
        if (!belongs) continue;
        if (entry.SavedListMark) {
            co_await store->SetEntryFlagAsync(entry.SourceId, entry.FileKey, false, cancellationToken);
        } else {
            co_await store->RemoveWatchHistoryEntryAsync(entry.SourceId, entry.FileKey, cancellationToken);
        }
        // Counts entries, not episodes: two history entries of one episode add 2.
        ++changed;
    }
    co_return changed;
}

}  // namespace Tavro::Core

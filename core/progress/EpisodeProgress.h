#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/WatchHistoryEntry.h"
#include "core/library/ILibraryStore.h"

namespace Tavro::Core {

// The watch counts of one season.
struct SeasonProgress {
    std::int32_t Season = 0;
    std::int32_t Episodes = 0;
    std::int32_t Watched = 0;
    std::int32_t InProgress = 0;

    bool operator==(const SeasonProgress&) const = default;
};

// The watch state of a series as far as its episodes were loaded.
struct SeriesProgress {
    std::vector<SeasonProgress> Seasons;
    std::optional<CatalogTitle> NextEpisode;
    bool HasProgress = false;

    bool operator==(const SeriesProgress&) const = default;
};

// Watch states of a series' episodes, derived from the viewing history, and the marking of
// episodes as watched or not.
class EpisodeProgress {
public:
    static constexpr std::int32_t NotWatched = 0;
    static constexpr std::int32_t Watched = 1;
    static constexpr std::int32_t InProgress = 2;

    static constexpr std::int32_t ScopeFocused = 0;  // the focused episode
    static constexpr std::int32_t ScopeEarlier = 1;  // the episodes numbered below it
    static constexpr std::int32_t ScopeSeason = 2;   // the whole season

    // (episode id, state) for each episode, in order. An entry belongs to an episode when its
    // TitleId is the episode's id, or the series' id with the episode's season and episode number.
    // Watched when any such entry is finished, else in progress when any has a position above
    // zero, else not watched.
    static std::vector<std::pair<std::string, std::int32_t>> ComputeStates(const CatalogTitle& series,
                                                                          const std::vector<CatalogTitle>& episodes,
                                                                          const std::vector<WatchHistoryEntry>& history);

    // The counts per listed season (in the order given) and the episode to go on with: the first
    // episode in progress, else the first one not watched after the last watched one, in season
    // and episode order; none without any progress. Unknown ids count as not watched.
    static SeriesProgress Summarize(const std::vector<CatalogTitle>& episodes,
                                    const std::map<std::string, std::int32_t>& states,
                                    const std::vector<std::int32_t>& seasons);

    // The episodes of the scope around the focused episode number, in their order. Another scope
    // is an argument error.
    static std::vector<CatalogTitle> SelectEpisodes(const std::vector<CatalogTitle>& episodes, std::int32_t scope,
                                                    std::int32_t focusedEpisode);

    // The episodes whose state differs from the one wanted: not watched yet when marking watched,
    // watched or in progress when marking not watched.
    static std::vector<CatalogTitle> FilterChanges(const std::vector<CatalogTitle>& selection,
                                                   const std::function<std::int32_t(const CatalogTitle&)>& stateOf,
                                                   bool watched);

    // Marks the episodes. Watched: one finished entry per episode (key CatalogKeys::Make(episode
    // id), named by the callback, with the episode's title data, time `now`); a saved-list mark on
    // it stays. Not watched: the source's entries of the episodes are removed, except those on the
    // saved list, which lose only their finished flag. Yields the number of entries changed.
    static Task<std::int32_t> MarkAsync(std::shared_ptr<ILibraryStore> store, std::string sourceId,
                                        std::string seriesId, std::vector<CatalogTitle> episodes, bool watched,
                                        std::function<std::string(const CatalogTitle&)> naming,
                                        std::chrono::system_clock::time_point now,
                                        CancellationToken cancellationToken = {});

    // True when the entry belongs to the episode (see ComputeStates).
    static bool Matches(const WatchHistoryEntry& entry, const std::string& seriesId, const CatalogTitle& episode);
};

}  // namespace Tavro::Core

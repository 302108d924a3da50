/*
 * Checks how watch history entries become recent items, labels, related seeds and episode marks,
 * and how an entry is merged when it is saved again. Most tests pass hand-built entries straight
 * to a function and compare the result, so they need no store. The marking test at the end goes
 * through an in-memory store instead: it saves entries, marks episodes, then reads the entries
 * back by source and key. Times are small offsets in seconds, which keeps cut-offs and ordering
 * exact. An entry reaches its title through the title id, or through a series id together with
 * season and episode numbers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/library/HistoryMerge.h"
#include "core/progress/EpisodeProgress.h"
#include "core/progress/HistoryFilter.h"
#include "core/progress/InProgressItems.h"
#include "core/progress/ProgressLabels.h"
#include "core/search/CatalogKeys.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using Contract::At;
using Contract::Await;
using Contract::MakeEntry;

// Leaving out the poster or backdrop is what forces the artwork fallback in the tests below. No
// episode data is set, so the result stands for a film or a whole series.
CatalogTitle Title(std::string id, std::string name, std::optional<std::string> poster = std::nullopt,
                   std::optional<std::string> backdrop = std::nullopt) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.PosterUri = std::move(poster);
    variant.BackdropUri = std::move(backdrop);
    return CatalogTitle({variant});
}

// Id and poster are built from the numbers, so (1, 3) gives "ep1x3" and a poster ending in
// "ep1x3.jpg". History entries and expected values below spell these ids out, so a change of
// format here breaks them.
CatalogTitle EpisodeTitle(std::int32_t season, std::int32_t episode) {
    CatalogTitleVariant variant;
    variant.Id = "ep" + std::to_string(season) + "x" + std::to_string(episode);
    variant.Name = "Episode " + std::to_string(episode);
    variant.PosterUri = "https://img.example/" + variant.Id + ".jpg";
    variant.Episode = TitleEpisode{season, episode, std::nullopt, std::nullopt, std::nullopt};
    return CatalogTitle({variant});
}

// The source is fixed to "memory", which the marking test also passes to the store lookups. An
// empty title id is allowed and stands for an entry not linked to a title.
WatchHistoryEntry Titled(std::string key, std::string titleId, std::chrono::seconds time,
                         std::chrono::milliseconds position, bool finished = false) {
    auto entry = MakeEntry("memory", std::move(key), time, position);
    entry.TitleId = std::move(titleId);
    entry.Finished = finished;
    return entry;
}

TEST(HistoryFilter, LeavesOutEntriesBySourceAndKey) {
    const std::vector<WatchHistoryEntry> entries = {MakeEntry("a", "1", 0s), MakeEntry("a", "2", 0s),
                                                    MakeEntry("b", "1", 0s), MakeEntry("a", "3", 0s)};
    // The first excluded entry carries another time (99s against 0s) and still removes its match,
    // so only source and key count. Key "1" of source "b" stays because its source differs.
    const auto kept = HistoryFilter::Except(entries, {MakeEntry("a", "1", 99s), MakeEntry("a", "3", 0s)});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].FileKey, "2");
    EXPECT_EQ(kept[1].SourceId, "b");
    EXPECT_EQ(HistoryFilter::Except(entries, {}).size(), 4u);
}

TEST(ProgressEntries, SelectsTheNewestUnfinishedEntryPerTitle) {
    // Only "a" and "g" pass: "b" loses to the newer "a", "c" has no title, "d" has no position,
    // "e" is finished and "f" is too old. "g" lies exactly on the 50s cut-off, which shows that
    // the limit is inclusive.
    const std::vector<WatchHistoryEntry> entries = {
        Titled("a", "t1", 100s, 5min),  Titled("b", "t1", 90s, 9min),  // older entry of the same title
        Titled("c", "", 100s, 5min),     Titled("d", "t2", 100s, 0min),
        Titled("e", "t3", 100s, 5min, true), Titled("f", "t4", 10s, 5min),  // before the cut-off
        Titled("g", "t5", 50s, 1min),
    };
    const auto selected = ProgressEntries::SelectRecent(entries, At(50s));
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].FileKey, "a");
    EXPECT_EQ(selected[1].FileKey, "g");
    EXPECT_TRUE(ProgressEntries::SelectRecent({}, At(0s)).empty());
}

TEST(InProgressItems, NewestFirstAndArtworkFallsBack) {
    auto old = Titled("a", "t1", 10s, 5min);
    auto recent = Titled("b", "t2", 50s, 5min);
    auto same = Titled("c", "t3", 50s, 5min);
    // The title of this entry has neither poster nor backdrop, so the image stored with the entry
    // is the one left to show.
    recent.Image1 = "https://img.example/entry.jpg";
    const auto items = InProgressItems::Build(
        {InProgressCandidate::Create(old, Title("t1", "Old", "https://img.example/p1.jpg", "https://img.example/b1.jpg")),
         InProgressCandidate::Create(recent, Title("t2", "Recent")),
         InProgressCandidate::Create(same, Title("t3", "Same", "https://img.example/p3.jpg"))},
        At(0s));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(InProgressItems::GetTitle(items[0]).Name(), "Recent");
    EXPECT_EQ(items[1].Title.Name(), "Same") << "equal times keep their order";
    EXPECT_EQ(items[2].LastActivity(), At(10s));
    // Together these give the order of preference: "Old" has both title images and shows the
    // backdrop, "Same" has just a poster and shows that, and "Recent" falls back to the entry's
    // own image.
    EXPECT_EQ(items[0].ArtworkUri(), "https://img.example/entry.jpg");
    EXPECT_EQ(items[1].ArtworkUri(), "https://img.example/p3.jpg");
    EXPECT_EQ(items[2].ArtworkUri(), "https://img.example/b1.jpg");
}

TEST(ProgressLabels, PercentageWithADurationElseThePosition) {
    EXPECT_EQ(ProgressLabels::Format(30min, 60min), "50 %");
    // 59 of 60 seconds is 98.3 percent, shown without decimals. The next case would come to 200
    // percent and is held at 100.
    EXPECT_EQ(ProgressLabels::Format(59s, 60s), "98 %");
    EXPECT_EQ(ProgressLabels::Format(2h, 60min), "100 %");
    EXPECT_EQ(ProgressLabels::Format(0s, 60min), "0 %");
    // A zero duration means the length is unknown, so there is nothing to divide by and the
    // position is written as minutes and seconds: 65s becomes "1:05".
    EXPECT_EQ(ProgressLabels::Format(65s, 0s), "1:05");
}

TEST(RelatedSeeds, DistinctTitlesNamedFromTheFileName) {
    auto a = Titled("a", "t1", 0s, 1min);
    a.FileName = "The.Matrix.1999.1080p.BluRay.mkv";
    auto b = Titled("b", "t1", 0s, 1min);
    auto c = Titled("c", "", 0s, 1min);
    auto d = Titled("d", "t2", 0s, 1min);
    d.FileName = "...";
    auto e = Titled("e", "t3", 0s, 1min);
    auto episode = Titled("f", "episode:s1:1:2", 0s, 1min);
    episode.FileName = "The Matrix 1999 720p.mkv";
    // The title ids of "a" and "episode" differ, but both file names reduce to "The Matrix", so
    // they share one seed. "d" supplies the second, which keeps the result below the limit of 3.
    EXPECT_EQ(RelatedSeeds::Pick({a, episode, d}, 3).size(), 2u) << "the same name seeds one row";
    // "b" repeats title t1 and "c" has no title, so neither uses up a place. "d" therefore takes
    // the second one and "e" falls outside the limit.
    const auto seeds = RelatedSeeds::Pick({a, b, c, d, e}, 2);
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_EQ(seeds[0], (RelatedSeed{"t1", "The Matrix"}));
    // Cleaning "..." leaves no words, so the raw file name is used rather than an empty one.
    EXPECT_EQ(seeds[1], (RelatedSeed{"t2", "..."}));
    EXPECT_TRUE(RelatedSeeds::Pick({a}, 0).empty());
}

TEST(HistoryMerge, SavesNeverDropTheMarkOrTheResumePosition) {
    WatchHistoryEntry stored = Titled("k", "t1", 0s, 20min);
    stored.SavedListMark = true;
    stored.Duration = 90min;
    // A playback save knows the new position but carries no mark, title or file name. Those gaps
    // must be filled from the stored entry, or each save would wipe them.
    WatchHistoryEntry progress = Titled("k", "", 10s, 25min);
    progress.FileName = "";
    const auto saved = HistoryMerge::ForSave(stored, progress);
    EXPECT_TRUE(saved.SavedListMark) << "a progress save keeps the saved-list mark";
    EXPECT_EQ(saved.Position, 25min);
    EXPECT_EQ(saved.TitleId, "t1") << "an empty title keeps the stored one";
    EXPECT_EQ(saved.FileName, stored.FileName);

    WatchHistoryEntry add = Titled("k", "", 20s, 0s);
    // The mark is cleared in this copy so that the one found in the result can only come from the
    // add itself, not from the stored entry.
    const auto unmarked = [&] {
        auto copy = stored;
        copy.SavedListMark = false;
        return copy;
    }();
    const auto added = HistoryMerge::ForSavedListAdd(unmarked, add);
    EXPECT_TRUE(added.SavedListMark);
    EXPECT_EQ(added.Position, 20min) << "adding to the saved list keeps the resume position";
    EXPECT_EQ(added.Duration, 90min);
    // The time comes from the add (20s), unlike position and duration, which stay as stored.
    EXPECT_EQ(added.Time, At(20s));
}

class EpisodeMarks : public ::testing::Test {
protected:
    // Must stay declared before the store: members are initialised in declaration order, and the
    // store is built from this pointer. GoogleTest creates a new fixture object per test, so saved
    // entries do not carry over.
    std::shared_ptr<InMemoryProfileContext> profiles = std::make_shared<InMemoryProfileContext>();
    std::shared_ptr<InMemoryLibraryStore> store = std::make_shared<InMemoryLibraryStore>(profiles);
    CatalogTitle series = Title("series1", "Show");
    std::vector<CatalogTitle> season1 = {EpisodeTitle(1, 1), EpisodeTitle(1, 2), EpisodeTitle(1, 3), EpisodeTitle(1, 4)};
};

TEST_F(EpisodeMarks, StatesComeFromEpisodeAndSeriesEntries) {
    auto bySeries = Titled("f2", "series1", 0s, 10min);
    bySeries.Season = 1;
    bySeries.Episode = 2;
    // A finished entry for episode 3 of season 2. If the season were ignored it would turn "ep1x3"
    // into a watched episode.
    auto otherSeason = Titled("f9", "series1", 0s, 10min, true);
    otherSeason.Season = 2;
    otherSeason.Episode = 3;
    const std::vector<WatchHistoryEntry> history = {Titled("f1", "ep1x1", 0s, 0s, true), bySeries, otherSeason,
                                                    Titled("f3", "ep1x3", 0s, 0s)};
    // "ep1x2" is found through the series id plus its numbers. "ep1x3" has an entry, but with no
    // position and not finished it counts the same as "ep1x4", which has none. The result follows
    // the order of the episodes passed in.
    const auto states = EpisodeProgress::ComputeStates(series, season1, history);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"ep1x1", EpisodeProgress::Watched}, {"ep1x2", EpisodeProgress::InProgress},
        {"ep1x3", EpisodeProgress::NotWatched}, {"ep1x4", EpisodeProgress::NotWatched}};
    EXPECT_EQ(states, expected);
}

TEST_F(EpisodeMarks, SummaryNamesTheEpisodeToGoOnWith) {
    struct Case {
        const char* name;
        std::map<std::string, std::int32_t> states;
        std::optional<std::string> next;
        bool hasProgress;
    };
    // State 1 is watched, 2 is in progress, and an id absent from the map is not watched. With
    // episodes 1 and 3 watched the next one is 4, not the skipped 2, because the search starts
    // after the last watched episode. When all are watched there is progress but no next episode.
    const std::vector<Case> cases = {
        {"nothing watched", {}, std::nullopt, false},
        {"in progress wins", {{"ep1x1", 1}, {"ep1x3", 2}}, "ep1x3", true},
        {"after the last watched", {{"ep1x1", 1}, {"ep1x3", 1}}, "ep1x4", true},
        {"all watched", {{"ep1x1", 1}, {"ep1x2", 1}, {"ep1x3", 1}, {"ep1x4", 1}}, std::nullopt, true},
    };
    // Episodes in another order than they are numbered: the summary orders them itself.
    const std::vector<CatalogTitle> shuffled = {season1[2], season1[0], season1[3], season1[1]};
    for (const auto& c : cases) {
        const auto summary = EpisodeProgress::Summarize(shuffled, c.states, {1, 2});
        EXPECT_EQ(summary.HasProgress, c.hasProgress) << c.name;
        EXPECT_EQ(summary.NextEpisode ? std::optional(summary.NextEpisode->Id()) : std::nullopt, c.next) << c.name;
        ASSERT_EQ(summary.Seasons.size(), 2u);
        EXPECT_EQ(summary.Seasons[0].Episodes, 4);
        // Season 2 is asked for but has no episodes, and it still gets a row, filled with zeros.
        EXPECT_EQ(summary.Seasons[1], (SeasonProgress{2, 0, 0, 0}));
    }
    const auto summary = EpisodeProgress::Summarize(shuffled, {{"ep1x1", 1}, {"ep1x3", 2}}, {1});
    // Of the four episodes one is watched and one in progress, hence the two closing ones.
    EXPECT_EQ(summary.Seasons[0], (SeasonProgress{1, 4, 1, 1}));
}

TEST_F(EpisodeMarks, SelectionScopesAndChanges) {
    auto ids = [](const std::vector<CatalogTitle>& titles) {
        std::vector<std::string> result;
        for (const auto& t : titles) result.push_back(t.Id());
        return result;
    };
    // Scope 0 picks the given episode alone, 1 the episodes before it without the episode itself,
    // and 2 the whole list. Any other scope, such as 3, is an error.
    EXPECT_EQ(ids(EpisodeProgress::SelectEpisodes(season1, 0, 3)), std::vector<std::string>{"ep1x3"});
    EXPECT_EQ(ids(EpisodeProgress::SelectEpisodes(season1, 1, 3)), (std::vector<std::string>{"ep1x1", "ep1x2"}));
    EXPECT_EQ(EpisodeProgress::SelectEpisodes(season1, 2, 3).size(), 4u);
    EXPECT_THROW(EpisodeProgress::SelectEpisodes(season1, 3, 3), ArgumentOutOfRangeException);

    const std::map<std::string, std::int32_t> states = {{"ep1x1", 1}, {"ep1x2", 2}};
    auto stateOf = [&](const CatalogTitle& t) {
        const auto found = states.find(t.Id());
        return found == states.end() ? 0 : found->second;
    };
    // Marking watched touches what is not yet watched, including the half-seen "ep1x2". Unmarking
    // touches whatever has a state to clear, so "ep1x3" and "ep1x4" are left out there.
    EXPECT_EQ(ids(EpisodeProgress::FilterChanges(season1, stateOf, true)),
              (std::vector<std::string>{"ep1x2", "ep1x3", "ep1x4"}));
    EXPECT_EQ(ids(EpisodeProgress::FilterChanges(season1, stateOf, false)), (std::vector<std::string>{"ep1x1", "ep1x2"}));
}

TEST_F(EpisodeMarks, MarkingWatchedKeepsTheSavedListAndUnmarkingSparesIt) {
    // Episode 2 is on the saved list under its catalogue key, with a resume position.
    WatchHistoryEntry saved = Titled(CatalogKeys::Make("ep1x2"), "ep1x2", 0s, 12min);
    Await(store->AddToSavedListAsync(saved));
    const auto name = [](const CatalogTitle& t) { return "Show " + t.Name(); };

    const std::vector<CatalogTitle> episodes = {season1[0], season1[1]};
    EXPECT_EQ(Await(EpisodeProgress::MarkAsync(store, "memory", "series1", episodes, true, name, At(100s))), 2);
    const auto first = Await(store->GetWatchHistoryEntryAsync("memory", CatalogKeys::Make("ep1x1")));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->Finished);
    EXPECT_EQ(first->FileName, "Show Episode 1");
    EXPECT_EQ(first->TitleId, "ep1x1");
    EXPECT_EQ(first->Season, 1);
    EXPECT_EQ(first->Episode, 1);
    EXPECT_EQ(first->Image1, "https://img.example/ep1x1.jpg");
    EXPECT_EQ(first->Time, At(100s));
    const auto second = Await(store->GetWatchHistoryEntryAsync("memory", CatalogKeys::Make("ep1x2")));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->Finished);
    EXPECT_TRUE(second->SavedListMark) << "marking watched keeps the saved-list mark";

    // A file entry of episode 1 found through the series id, and one of another episode.
    auto file = Titled("file-e1", "series1", 0s, 30min);
    file.Season = 1;
    file.Episode = 1;
    Await(store->SaveWatchHistoryEntryAsync(file));
    Await(store->SaveWatchHistoryEntryAsync(Titled("file-e3", "ep1x3", 0s, 3min)));

    // The count is of entries, not episodes: both catalogue entries and "file-e1" make 3 for two
    // episodes. The kept saved-list entry counts too, since its finished flag is cleared. No name
    // function is needed for unmarking.
    EXPECT_EQ(Await(EpisodeProgress::MarkAsync(store, "memory", "series1", episodes, false, nullptr, At(200s))), 3);
    EXPECT_EQ(Await(store->GetWatchHistoryEntryAsync("memory", CatalogKeys::Make("ep1x1"))), std::nullopt);
    EXPECT_EQ(Await(store->GetWatchHistoryEntryAsync("memory", "file-e1")), std::nullopt);
    const auto kept = Await(store->GetWatchHistoryEntryAsync("memory", CatalogKeys::Make("ep1x2")));
    ASSERT_TRUE(kept) << "a saved-list entry is not removed";
    EXPECT_FALSE(kept->Finished);
    EXPECT_TRUE(kept->SavedListMark);
    // Episode 3 was not among the episodes passed in, so its entry must survive.
    EXPECT_TRUE(Await(store->GetWatchHistoryEntryAsync("memory", "file-e3")));
}

}  // namespace
}  // namespace Tavro::Core

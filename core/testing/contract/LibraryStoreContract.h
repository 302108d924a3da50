/*
 * Checks what a library store owes its callers, as a typed suite whose fixture has the factory
 * create a store for each test. Tests write entries with fixed times, then read them back singly
 * or as lists and compare values and key order exactly. The fixture shares its profile context and
 * manual clock with the store, so a test can switch profile or move the wall time between calls
 * and expect the store to follow. Test bodies reach the fixture through this-> because their base
 * class depends on the factory type.
 */
#pragma once

// The contract of ILibraryStore. A factory type provides
//   std::shared_ptr<ILibraryStore> Create(std::shared_ptr<IProfileContext> profiles, std::shared_ptr<IClock> clock);
// (the store asks profiles for the current profile at each call and stamps RecordPlaybackStartAsync
// with the clock's wall time) and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, LibraryStoreContract, ::testing::Types<Factory>);

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/async/ManualClock.h"
#include "core/library/ILibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

// Holds the profile context and clock as concrete types so that tests can steer them, while the
// store is reached only through its interface. Both are built with the fixture, before SetUp
// passes them to the factory.
template <class Factory>
class LibraryStoreContract : public ::testing::Test {
protected:
    void SetUp() override {
        // The wall time starts far beyond the entry times the tests use, which stay under 100 s. A
        // store that stamped saves with the clock instead of the entry's own time would therefore
        // fail the time checks.
        clock->SetWallNow(At(10000s));
        store = factory.Create(profiles, clock);
    }

    std::optional<WatchHistoryEntry> Get(const std::string& sourceId, const std::string& fileKey) {
        return Await(store->GetWatchHistoryEntryAsync(sourceId, fileKey));
    }
    // For entries that must exist. Throwing ends the test with a readable failure instead of
    // dereferencing an empty optional; tests that expect absence use Get.
    WatchHistoryEntry Stored(const std::string& sourceId, const std::string& fileKey) {
        auto entry = Get(sourceId, fileKey);
        if (!entry) throw std::runtime_error("no entry " + sourceId + "/" + fileKey);
        return *entry;
    }
    void Save(const WatchHistoryEntry& entry) { Await(store->SaveWatchHistoryEntryAsync(entry)); }
    // Marks a copy, leaving the caller's entry as it was. The store has to set the mark even when
    // it arrives as false, which AddingToTheSavedListStoresANewEntryMarked checks.
    void AddSaved(const WatchHistoryEntry& entry) {
        WatchHistoryEntry marked = entry;
        marked.SavedListMark = true;
        Await(store->AddToSavedListAsync(marked));
    }
    // Keeps the order, so comparing the result checks sorting as well as selection. The source id
    // is dropped; a test that mixes sources with similar keys must compare it separately.
    static std::vector<std::string> Keys(const std::vector<WatchHistoryEntry>& entries) {
        std::vector<std::string> keys;
        for (const auto& entry : entries) keys.push_back(entry.FileKey);
        return keys;
    }

    Factory factory;
    // The suite relies on a new context starting on DefaultProfileId: ProfilesAreIsolated writes
    // before choosing a profile and later switches to that id to find its data again.
    std::shared_ptr<InMemoryProfileContext> profiles = std::make_shared<InMemoryProfileContext>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Null until SetUp. GoogleTest builds a new fixture for each test, so tests do not see one
    // another's store object.
    std::shared_ptr<ILibraryStore> store;
};

using Strings = std::vector<std::string>;
// In effect no limit. Being the largest 32-bit value, it also catches a store that adds to the
// count in 32-bit arithmetic.
constexpr std::int32_t All = std::numeric_limits<std::int32_t>::max();

TYPED_TEST_SUITE_P(LibraryStoreContract);

TYPED_TEST_P(LibraryStoreContract, EmptyStoreGivesNoneAndEmptyLists) {
    auto& store = *this->store;
    EXPECT_EQ(this->Get("ws", "a"), std::nullopt);
    EXPECT_TRUE(Await(store.GetRecentHistoryAsync(All)).empty());
    EXPECT_TRUE(Await(store.GetEntryListAAsync(50)).empty());
    EXPECT_TRUE(Await(store.GetEntryListBAsync(50)).empty());
    EXPECT_TRUE(Await(store.GetSavedListAsync(50)).empty());
    EXPECT_TRUE(Await(store.GetEntriesForSourceAsync("ws")).empty());
    EXPECT_TRUE(Await(store.GetTitleEntriesAsync("ws", "tt1")).empty());
    EXPECT_TRUE(Await(store.GetEntriesForTitlesAsync("ws", Strings{"tt1"})).empty());
    // Asking about no titles is valid and gives an empty list, so a store that builds a condition
    // from the keys must cope with none. An empty key passed to GetTitleEntriesAsync is an error
    // instead, as EmptyIdsAreArgumentErrors shows.
    EXPECT_TRUE(Await(store.GetEntriesForTitlesAsync("ws", Strings{})).empty());
}

TYPED_TEST_P(LibraryStoreContract, SavedEntryReadsBackAsGiven) {
    // The quotes, semicolon and dashes would break a query that pasted the key into its text, so
    // the key has to travel as a bound value or be escaped.
    auto entry = MakeEntry("ws", "k'1\"; DROP TABLE entries; --", 10s, 754321ms);
    entry.FileName = "Příběh hraček (2019) 1080p.mkv";
    entry.TitleId = "tv-123";
    entry.TitleKind = 2;
    entry.Image1 = "https://img.example/p.jpg";
    entry.Image2 = "https://img.example/b.jpg";
    entry.Season = 2;
    entry.Episode = 5;
    entry.Artwork = "https://img.example/a.jpg";
    entry.Duration = 2400000ms;
    entry.Time = At(10s) + 123456789ns;  // below a second survives too
    this->Save(entry);
    // Compares the whole entry, so each member set above counts. The time must keep its .123456789
    // s; a store rounding to milliseconds would return .123 s and fail.
    EXPECT_EQ(this->Get("ws", entry.FileKey), entry);
    // Only the case of the first letter differs, which a case-insensitive key column would accept
    // as a match.
    EXPECT_EQ(this->Get("ws", "K'1\"; DROP TABLE entries; --"), std::nullopt) << "keys are ordinal";
    EXPECT_EQ(this->Get("other", entry.FileKey), std::nullopt);
}

// A save may set progress but never clears the mark; a plain overwrite of the row with the
// incoming false would drop the file from the saved list.
TYPED_TEST_P(LibraryStoreContract, ProgressSaveKeepsTheSavedListMark) {
    this->AddSaved(MakeEntry("ws", "a", 10s));
    auto progress = MakeEntry("ws", "a", 20s, 60000ms);
    progress.Duration = 3600000ms;
    progress.SavedListMark = false;  // the player does not know the mark
    this->Save(progress);

    const auto stored = this->Stored("ws", "a");
    EXPECT_TRUE(stored.SavedListMark);
    EXPECT_EQ(stored.Position, 60000ms);
    EXPECT_EQ(stored.Duration, 3600000ms);
    EXPECT_EQ(stored.Time, At(20s));
    EXPECT_EQ(this->Keys(Await(this->store->GetSavedListAsync(50))), Strings{"a"});
}

TYPED_TEST_P(LibraryStoreContract, AddingToTheSavedListKeepsTheResumePosition) {
    auto progress = MakeEntry("ws", "a", 10s, 60000ms);
    progress.Duration = 3600000ms;
    this->Save(progress);
    // The reverse order of the test above: zero progress here means not given, so the stored 60000
    // ms and 3600000 ms stay, while the time and the file name come from the newer call.
    auto saved = MakeEntry("ws", "a", 20s);  // zero progress, as the saved-list actions build it
    saved.FileName = "renamed.mkv";
    this->AddSaved(saved);

    const auto stored = this->Stored("ws", "a");
    EXPECT_TRUE(stored.SavedListMark);
    EXPECT_EQ(stored.Position, 60000ms);
    EXPECT_EQ(stored.Duration, 3600000ms);
    EXPECT_FALSE(stored.Finished);
    EXPECT_EQ(stored.Time, At(20s));
    EXPECT_EQ(stored.FileName, "renamed.mkv");
    // List A takes entries that have a position and are not finished, so losing the position on
    // the way into the saved list would also drop the file from here.
    EXPECT_EQ(this->Keys(Await(this->store->GetEntryListAAsync(50))), Strings{"a"}) << "still continuable";
}

TYPED_TEST_P(LibraryStoreContract, AddingToTheSavedListStoresANewEntryMarked) {
    auto saved = MakeEntry("ws", "a", 20s);
    // Passed unmarked on purpose: calling AddToSavedListAsync is what marks the entry, not the
    // flag in its argument.
    saved.SavedListMark = false;
    Await(this->store->AddToSavedListAsync(saved));
    auto expected = saved;
    expected.SavedListMark = true;
    EXPECT_EQ(this->Get("ws", "a"), expected);
}

TYPED_TEST_P(LibraryStoreContract, SaveReplacesProgressOnlyWhenItCarriesSome) {
    struct Case {
        const char* name;
        std::chrono::milliseconds position, duration;
        bool finished;
        std::chrono::milliseconds expectedPosition, expectedDuration;
        bool expectedFinished;
    };
    // Position, duration and the finished flag are replaced together as soon as one of them is
    // set. In the second row a position of 90000 ms arrives with no duration, so the stored
    // 3600000 ms becomes 0 rather than being merged in. Only when all three are empty does the
    // stored progress stay.
    const Case cases[] = {
        {"no progress keeps stored", 0ms, 0ms, false, 60000ms, 3600000ms, false},
        {"a position replaces", 90000ms, 0ms, false, 90000ms, 0ms, false},
        {"a duration alone replaces", 0ms, 1800000ms, false, 0ms, 1800000ms, false},
        {"finished alone replaces", 0ms, 0ms, true, 0ms, 0ms, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A key of its own for each case, k0 to k3, keeps one case's progress from reaching the
        // next.
        const std::string key = "k" + std::to_string(n++);
        auto first = MakeEntry("ws", key, 10s, 60000ms);
        first.Duration = 3600000ms;
        this->Save(first);
        auto next = MakeEntry("ws", key, 20s, c.position);
        next.Duration = c.duration;
        next.Finished = c.finished;
        this->Save(next);
        const auto stored = this->Stored("ws", key);
        EXPECT_EQ(stored.Position, c.expectedPosition);
        EXPECT_EQ(stored.Duration, c.expectedDuration);
        EXPECT_EQ(stored.Finished, c.expectedFinished);
        // The time moves to the newer save in all cases, including the one that keeps the old
        // progress.
        EXPECT_EQ(stored.Time, At(20s));
    }
}

TYPED_TEST_P(LibraryStoreContract, EmptyValuesOfASaveKeepTheStoredOnes) {
    auto first = MakeEntry("ws", "a", 10s, 1000ms);
    first.TitleId = "tv-1";
    first.TitleKind = 2;
    first.Season = 1;
    first.Episode = 3;
    first.Image1 = "p1";
    first.Image2 = "b1";
    first.Artwork = "a1";
    this->Save(first);

    WatchHistoryEntry bare;  // the least a caller can pass
    bare.SourceId = "ws";
    bare.FileKey = "a";
    bare.Time = At(20s);
    bare.Position = 2000ms;
    this->Save(bare);
    auto stored = this->Stored("ws", "a");
    // The expectation starts from the first entry, so the title, season, episode, images, file
    // name and link that bare leaves empty must all survive. Only the time and position differ.
    auto expected = first;
    expected.Time = At(20s);
    expected.Position = 2000ms;
    EXPECT_EQ(stored, expected);

    // Season and episode belong to the title. The bare save named no title and kept 1 and 3, but
    // moving from tv-1 to movie-9 must drop them even though none are given. Images are judged one
    // by one: b2 replaces b1, while p1 and a1 stay.
    auto relinked = bare;
    relinked.TitleId = "movie-9";
    relinked.TitleKind = 1;
    relinked.Image2 = "b2";
    this->Save(relinked);
    stored = this->Stored("ws", "a");
    EXPECT_EQ(stored.TitleId, "movie-9");
    EXPECT_EQ(stored.TitleKind, 1);
    EXPECT_EQ(stored.Season, std::nullopt) << "a new title brings its own season and episode";
    EXPECT_EQ(stored.Episode, std::nullopt);
    EXPECT_EQ(stored.Image1, "p1") << "each image is kept unless a new one is given";
    EXPECT_EQ(stored.Image2, "b2");
    EXPECT_EQ(stored.Artwork, "a1");
    EXPECT_EQ(stored.FileName, first.FileName);
    EXPECT_EQ(stored.Link, first.Link);
}

TYPED_TEST_P(LibraryStoreContract, SavesNeverTakeChoiceValues) {
    // Subtitle reference, delays and scale mode are written through their own calls only. Values
    // carried by a saved entry are ignored, both when nothing is stored yet and, further down,
    // when a choice already exists.
    auto entry = MakeEntry("ws", "a", 10s, 1000ms);
    entry.SubtitleReference = "sub.srt";
    entry.AudioDelay = 300ms;
    entry.SubtitleDelay = -200ms;
    entry.ScaleMode = static_cast<VideoScaleMode>(4);
    this->Save(entry);
    auto stored = this->Stored("ws", "a");
    EXPECT_EQ(stored.SubtitleReference, std::nullopt);
    EXPECT_EQ(stored.AudioDelay, 0ms);
    EXPECT_EQ(stored.SubtitleDelay, 0ms);
    EXPECT_EQ(stored.ScaleMode, VideoScaleMode::Default);

    Await(this->store->SaveSubtitleChoiceAsync("ws", "a", "kept.srt"));
    // A stale or foreign reference in a progress save must not replace the choice made through
    // SaveSubtitleChoiceAsync.
    entry.SubtitleReference = "other.srt";
    this->Save(entry);
    EXPECT_EQ(this->Stored("ws", "a").SubtitleReference, "kept.srt");
}

TYPED_TEST_P(LibraryStoreContract, ListsSelectByProgressAndMark) {
    auto& store = *this->store;
    // Entries are written with falling times, 60 s down to 10 s, so each expected list below reads
    // in the order of these statements.
    this->Save(MakeEntry("ws", "continue", 60s, 600000ms));
    auto finished = MakeEntry("ws", "finished", 50s, 3000000ms);
    finished.Finished = true;
    this->Save(finished);
    this->Save(MakeEntry("ws", "flagged", 40s));
    // This sets the Finished flag on an entry with no position, which puts it in the recent
    // history but keeps it out of list A.
    Await(store.SetEntryFlagAsync("ws", "flagged", true));
    this->AddSaved(MakeEntry("ws", "saved", 30s));
    // Marked first and given progress second, so this one entry qualifies for all four lists; the
    // one before it has the mark alone.
    this->AddSaved(MakeEntry("ws", "saved-progress", 20s));
    this->Save(MakeEntry("ws", "saved-progress", 20s, 300000ms));
    // RecordPlaybackStartAsync takes its time from the clock. Left at 10000 s, the started entry
    // would sort first instead of last.
    this->clock->SetWallNow(At(10s));
    Await(store.RecordPlaybackStartAsync("ws", "started", "started.mkv", "link"));

    // History needs a position or the finished flag, so the entries that are merely marked or
    // merely started are left out.
    EXPECT_EQ(this->Keys(Await(store.GetRecentHistoryAsync(All))),
              (Strings{"continue", "finished", "flagged", "saved-progress"}));
    EXPECT_EQ(this->Keys(Await(store.GetEntryListAAsync(All))), (Strings{"continue", "saved-progress"}));
    // List B also shows an entry that was only started, yet still leaves out the one that exists
    // just because it was marked.
    EXPECT_EQ(this->Keys(Await(store.GetEntryListBAsync(All))),
              (Strings{"continue", "finished", "flagged", "saved-progress", "started"}));
    EXPECT_EQ(this->Keys(Await(store.GetSavedListAsync(All))), (Strings{"saved", "saved-progress"}));
}

TYPED_TEST_P(LibraryStoreContract, ListsAreNewestFirstAndHoldAtMostTheCount) {
    auto& store = *this->store;
    // The offsets are out of order so that insertion order cannot pass for time order.
    const int offsets[] = {30, 10, 50, 20, 40};
    for (const int offset : offsets) {
        this->Save(MakeEntry("ws", "t" + std::to_string(offset), std::chrono::seconds(offset), 1000ms));
        // Adding with the same time puts each entry in all four lists without changing its place,
        // so one expected result serves them all.
        this->AddSaved(MakeEntry("ws", "t" + std::to_string(offset), std::chrono::seconds(offset)));
    }
    // The limit applies after sorting. Cutting first would take the earliest three saved, t30, t10
    // and t50, and miss t40.
    const Strings newest3{"t50", "t40", "t30"};
    EXPECT_EQ(this->Keys(Await(store.GetRecentHistoryAsync(3))), newest3);
    EXPECT_EQ(this->Keys(Await(store.GetEntryListAAsync(3))), newest3);
    EXPECT_EQ(this->Keys(Await(store.GetEntryListBAsync(3))), newest3);
    EXPECT_EQ(this->Keys(Await(store.GetSavedListAsync(3))), newest3);
    EXPECT_EQ(this->Keys(Await(store.GetRecentHistoryAsync(All))), (Strings{"t50", "t40", "t30", "t20", "t10"}));
    EXPECT_EQ(this->Keys(Await(store.GetEntriesForSourceAsync("ws"))), (Strings{"t50", "t40", "t30", "t20", "t10"}));
    // Zero is a valid count with an empty result; only a negative count is an argument error.
    EXPECT_TRUE(Await(store.GetRecentHistoryAsync(0)).empty());
    EXPECT_TRUE(Await(store.GetSavedListAsync(0)).empty());

    ExpectArgumentError([&] { Await(store.GetRecentHistoryAsync(-1)); }, "maxCount");
    ExpectArgumentError([&] { Await(store.GetEntryListAAsync(-1)); }, "maxCount");
    ExpectArgumentError([&] { Await(store.GetEntryListBAsync(-1)); }, "maxCount");
    ExpectArgumentError([&] { Await(store.GetSavedListAsync(-5)); }, "maxCount");
}

// Ties are broken in ascending order, by source before key: demo/z comes first although z is the
// last key. Without a fixed rule the order of equal times could change from call to call.
TYPED_TEST_P(LibraryStoreContract, EqualTimesAreOrderedBySourceThenKey) {
    for (const auto& [source, key] : std::vector<std::pair<std::string, std::string>>{
             {"ws", "b"}, {"demo", "z"}, {"ws", "a"}}) {
        this->Save(MakeEntry(source, key, 10s, 1000ms));
    }
    const auto entries = Await(this->store->GetRecentHistoryAsync(All));
    // A fatal check, because the lines below index three entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].SourceId + "/" + entries[0].FileKey, "demo/z");
    EXPECT_EQ(entries[1].SourceId + "/" + entries[1].FileKey, "ws/a");
    EXPECT_EQ(entries[2].SourceId + "/" + entries[2].FileKey, "ws/b");
}

TYPED_TEST_P(LibraryStoreContract, TitleAndSourceQueriesFilter) {
    auto& store = *this->store;
    // These entries have no progress, so the title and source queries must not filter on it the
    // way the history lists do.
    const auto titled = [&](std::string source, std::string key, std::string title, int time) {
        auto entry = MakeEntry(std::move(source), std::move(key), std::chrono::seconds(time));
        entry.TitleId = std::move(title);
        this->Save(entry);
    };
    titled("ws", "e1", "tv-1", 10);
    titled("ws", "e2", "tv-1", 20);
    titled("ws", "m1", "movie-1", 30);
    titled("ws", "untitled", "", 40);
    titled("demo", "d1", "tv-1", 50);

    EXPECT_EQ(this->Keys(Await(store.GetTitleEntriesAsync("ws", "tv-1"))), (Strings{"e2", "e1"}));
    // The empty key must not pick up the untitled entry, whose title id is also empty, and the
    // unknown key adds nothing. Matches from several titles form one list, newest first: 30 s, 20
    // s, 10 s.
    EXPECT_EQ(this->Keys(Await(store.GetEntriesForTitlesAsync("ws", Strings{"movie-1", "tv-1", "", "missing"}))),
              (Strings{"m1", "e2", "e1"}));
    EXPECT_EQ(this->Keys(Await(store.GetEntriesForTitlesAsync("demo", Strings{"tv-1"}))), Strings{"d1"});
    EXPECT_TRUE(Await(store.GetEntriesForTitlesAsync("ws", Strings{""})).empty()) << "an empty key matches nothing";
    EXPECT_EQ(this->Keys(Await(store.GetEntriesForSourceAsync("ws"))), (Strings{"untitled", "m1", "e2", "e1"}));
    EXPECT_EQ(this->Keys(Await(store.GetEntriesForSourceAsync("demo"))), Strings{"d1"});
    EXPECT_TRUE(Await(store.GetEntriesForSourceAsync("none")).empty());
}

TYPED_TEST_P(LibraryStoreContract, EntryChangesApplyOnlyToExistingEntries) {
    auto& store = *this->store;
    auto entry = MakeEntry("ws", "a", 10s, 1000ms);
    entry.TitleId = "tv-1";
    entry.TitleKind = 2;
    entry.Season = 1;
    entry.Episode = 2;
    entry.Image1 = "p";
    entry.Image2 = "b";
    entry.Artwork = "art";
    this->Save(entry);

    Await(store.SetEntryFlagAsync("ws", "a", true));
    EXPECT_TRUE(this->Stored("ws", "a").Finished);
    Await(store.SetEntryFlagAsync("ws", "a", false));
    EXPECT_FALSE(this->Stored("ws", "a").Finished);

    // An absent image here means leave it alone, so p becomes p2 and b stays.
    Await(store.UpdateEntryArtworkAsync("ws", "a", std::string("p2"), std::nullopt));
    EXPECT_EQ(this->Stored("ws", "a").Image1, "p2");
    EXPECT_EQ(this->Stored("ws", "a").Image2, "b") << "none keeps the stored image";

    Await(store.SetEntryTitleAsync("ws", "a", "tv-7", 3));
    EXPECT_EQ(this->Stored("ws", "a").TitleId, "tv-7");
    EXPECT_EQ(this->Stored("ws", "a").TitleKind, 3);

    // Here absent images have the opposite meaning from UpdateEntryArtworkAsync: they clear the
    // stored ones, since b belonged to the previous title. The artwork goes with them.
    Await(store.SaveTitleLinkAsync("ws", "a", "movie-5", std::string("p5"), std::nullopt));
    auto stored = this->Stored("ws", "a");
    EXPECT_EQ(stored.TitleId, "movie-5");
    EXPECT_EQ(stored.Image1, "p5");
    EXPECT_EQ(stored.Image2, std::nullopt) << "the chosen title's images as given";
    EXPECT_EQ(stored.Artwork, std::nullopt);

    // Forgetting removes the link to a title and what came with it, but the entry itself remains
    // with its progress.
    Await(store.ForgetItemAsync("ws", "a"));
    stored = this->Stored("ws", "a");
    EXPECT_EQ(stored.TitleId, "");
    EXPECT_EQ(stored.TitleKind, 0);
    EXPECT_EQ(stored.Image1, std::nullopt);
    EXPECT_EQ(stored.Image2, std::nullopt);
    EXPECT_EQ(stored.Season, std::nullopt);
    EXPECT_EQ(stored.Episode, std::nullopt);
    EXPECT_EQ(stored.Position, 1000ms) << "progress stays";
    // The clock stands at 10000 s, so a store that stamped these changes would fail here and would
    // also move the entry up the lists.
    EXPECT_EQ(stored.Time, At(10s)) << "changes keep the time";

    // Calls on a missing entry finish without an error and must not create one. An
    // insert-or-update statement would fail the size check below, which expects just the entry
    // saved at the start.
    Await(store.SetEntryFlagAsync("ws", "missing", true));
    Await(store.SetEntryTitleAsync("ws", "missing", "tv-1", 2));
    Await(store.ForgetItemAsync("ws", "missing"));
    Await(store.SaveTitleLinkAsync("ws", "missing", "tv-1", std::nullopt, std::nullopt));
    Await(store.UpdateEntryArtworkAsync("ws", "missing", std::string("p"), std::string("b")));
    Await(store.RemoveFromSavedListAsync("ws", "missing"));
    EXPECT_EQ(this->Get("ws", "missing"), std::nullopt);
    EXPECT_EQ(Await(store.GetEntriesForSourceAsync("ws")).size(), 1u);
}

TYPED_TEST_P(LibraryStoreContract, RemovalsAndTheSavedList) {
    auto& store = *this->store;
    // Sets up an unmarked entry with progress, a marked one with progress, and two entries of
    // another source that the first removal must not touch.
    this->Save(MakeEntry("ws", "watched", 10s, 5000ms));
    this->AddSaved(MakeEntry("ws", "marked", 20s));
    this->Save(MakeEntry("ws", "marked", 30s, 7000ms));
    this->Save(MakeEntry("demo", "other", 40s, 1000ms));
    this->AddSaved(MakeEntry("demo", "other-marked", 50s));

    // Clearing the history deletes unmarked entries of the source, while marked ones are kept with
    // their progress reset. Deleting them all would empty the saved list as a side effect.
    Await(store.RemoveAllWatchHistoryAsync("ws"));
    EXPECT_EQ(this->Get("ws", "watched"), std::nullopt) << "unmarked entries go";
    const auto marked = this->Stored("ws", "marked");
    EXPECT_TRUE(marked.SavedListMark) << "the saved list stays";
    EXPECT_EQ(marked.Position, 0ms);
    EXPECT_EQ(marked.Duration, 0ms);
    EXPECT_FALSE(marked.Finished);
    EXPECT_TRUE(this->Get("demo", "other")) << "other sources are untouched";

    // By now this entry has neither progress nor mark, and unmarking still must not delete it.
    Await(store.RemoveFromSavedListAsync("ws", "marked"));
    EXPECT_FALSE(this->Stored("ws", "marked").SavedListMark) << "the entry stays, unmarked";
    Await(store.ClearSavedListAsync("demo"));
    EXPECT_FALSE(this->Stored("demo", "other-marked").SavedListMark);
    EXPECT_TRUE(Await(store.GetSavedListAsync(All)).empty());

    Await(store.RemoveWatchHistoryEntryAsync("demo", "other"));
    EXPECT_EQ(this->Get("demo", "other"), std::nullopt);
    // The entry was removed just above, so a repeated removal is harmless, as are the source-wide
    // calls for a source with no entries.
    EXPECT_NO_THROW(Await(store.RemoveWatchHistoryEntryAsync("demo", "other")));
    EXPECT_NO_THROW(Await(store.RemoveAllWatchHistoryAsync("none")));
    EXPECT_NO_THROW(Await(store.ClearSavedListAsync("none")));
}

TYPED_TEST_P(LibraryStoreContract, PlaybackStartInsertsOnlyAMissingEntry) {
    auto& store = *this->store;
    // The call carries no time, so the new entry must show the clock's 77 s.
    this->clock->SetWallNow(At(77s));
    Await(store.RecordPlaybackStartAsync("ws", "a", "a.mkv", "https://files.example/a"));
    const auto started = this->Stored("ws", "a");
    EXPECT_EQ(started.FileName, "a.mkv");
    EXPECT_EQ(started.Link, "https://files.example/a");
    EXPECT_EQ(started.Time, At(77s));
    EXPECT_EQ(started.Position, 0ms);
    EXPECT_FALSE(started.SavedListMark);

    this->Save(MakeEntry("ws", "a", 80s, 9000ms));
    this->clock->SetWallNow(At(90s));
    // The entry exists now, so this call changes nothing: the position stays 9000 ms, the time 80
    // s rather than the clock's 90 s, and the new name is ignored. Overwriting would lose the
    // resume point whenever a file is started again.
    Await(store.RecordPlaybackStartAsync("ws", "a", "changed.mkv", "changed"));
    const auto stored = this->Stored("ws", "a");
    EXPECT_EQ(stored.Position, 9000ms);
    EXPECT_EQ(stored.Time, At(80s));
    EXPECT_EQ(stored.FileName, "a.mkv");
}

TYPED_TEST_P(LibraryStoreContract, ChoicesArePerFileAndPerTitle) {
    auto& store = *this->store;
    // Two files share a title and a third has none, which separates what belongs to a file from
    // what its title shares.
    for (const std::string key : {"e1", "e2"}) {
        auto entry = MakeEntry("ws", key, 10s, 1000ms);
        entry.TitleId = "tv-1";
        this->Save(entry);
    }
    this->Save(MakeEntry("ws", "untitled", 10s, 1000ms));

    Await(store.SaveSubtitleChoiceAsync("ws", "e1", "provider:123"));
    Await(store.SaveAudioDelayAsync("ws", "e1", 250ms));
    Await(store.SaveSubtitleDelayAsync("ws", "e1", -500ms));
    Await(store.SaveScaleModeAsync("ws", "e1", static_cast<VideoScaleMode>(1)));

    auto e1 = this->Stored("ws", "e1");
    EXPECT_EQ(e1.SubtitleReference, "provider:123");
    EXPECT_EQ(e1.AudioDelay, 250ms);
    EXPECT_EQ(e1.SubtitleDelay, -500ms);
    EXPECT_EQ(e1.ScaleMode, static_cast<VideoScaleMode>(1));

    // Nothing was saved for e2 itself. A delay is looked up as the file's own value first, then
    // the title's, then the default, so e2 gets the 250 ms and -500 ms saved through e1. Subtitles
    // have no title step.
    auto e2 = this->Stored("ws", "e2");
    EXPECT_EQ(e2.SubtitleReference, std::nullopt) << "a subtitle belongs to one file";
    EXPECT_EQ(e2.AudioDelay, 250ms) << "delays and scale mode are shared by the title";
    EXPECT_EQ(e2.SubtitleDelay, -500ms);
    EXPECT_EQ(e2.ScaleMode, static_cast<VideoScaleMode>(1));

    // Saves e2's own value and also makes 100 ms the title's latest, while e1 keeps reading its
    // own 250 ms.
    Await(store.SaveAudioDelayAsync("ws", "e2", 100ms));
    EXPECT_EQ(this->Stored("ws", "e2").AudioDelay, 100ms);
    EXPECT_EQ(this->Stored("ws", "e1").AudioDelay, 250ms) << "the file's own value wins";

    // An empty title id is not a title to share, so this file sees defaults until it gets a choice
    // of its own.
    const auto untitled = this->Stored("ws", "untitled");
    EXPECT_EQ(untitled.AudioDelay, 0ms);
    EXPECT_EQ(untitled.SubtitleReference, std::nullopt);
    Await(store.SaveScaleModeAsync("ws", "untitled", static_cast<VideoScaleMode>(2)));
    EXPECT_EQ(this->Stored("ws", "untitled").ScaleMode, static_cast<VideoScaleMode>(2));

    Await(store.SaveSubtitleChoiceAsync("ws", "e1", ""));
    EXPECT_EQ(this->Stored("ws", "e1").SubtitleReference, std::nullopt) << "an empty reference forgets it";

    // A choice saved before the file's first entry is read back once the entry exists.
    Await(store.SaveSubtitleDelayAsync("ws", "later", 700ms));
    // There was no entry when the delay was saved, so the choice must be kept apart from the entry
    // and joined to it on reading. A store that only updated an entry's row would lose the 700 ms.
    this->Save(MakeEntry("ws", "later", 20s, 1000ms));
    EXPECT_EQ(this->Stored("ws", "later").SubtitleDelay, 700ms);

    // Lists carry the choices too.
    const auto listed = Await(store.GetEntriesForSourceAsync("ws"));
    const auto found = std::find_if(listed.begin(), listed.end(), [](const auto& e) { return e.FileKey == "e2"; });
    // Stops the test before a missing entry's end iterator would be dereferenced.
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->AudioDelay, 100ms);

    // Removing e2 drops its own choices. Once saved again under tv-1 it falls back to the title's
    // values: 100 ms, last written through e2, and -500 ms, written through e1.
    Await(store.RemoveWatchHistoryEntryAsync("ws", "e2"));
    auto again = MakeEntry("ws", "e2", 30s, 1000ms);
    again.TitleId = "tv-1";
    this->Save(again);
    EXPECT_EQ(this->Stored("ws", "e2").AudioDelay, 100ms) << "removal forgets the file's own choices, not the title's";
    EXPECT_EQ(this->Stored("ws", "e2").SubtitleDelay, -500ms);
}

TYPED_TEST_P(LibraryStoreContract, ProfilesAreIsolated) {
    auto& store = *this->store;
    this->Save(MakeEntry("ws", "a", 10s, 1000ms));
    Await(store.SaveAudioDelayAsync("ws", "a", 300ms));

    // The same store object is used throughout, so a store that read the profile once when created
    // would still show the first profile's entry here.
    this->profiles->SetCurrentProfileId("kids");
    EXPECT_EQ(this->Get("ws", "a"), std::nullopt);
    EXPECT_TRUE(Await(store.GetRecentHistoryAsync(All)).empty());
    // Same source and key as the first profile's entry but another position, so the profile has to
    // be part of what identifies an entry.
    auto kids = MakeEntry("ws", "a", 20s, 5000ms);
    this->Save(kids);
    EXPECT_EQ(this->Stored("ws", "a").AudioDelay, 0ms) << "choices are per profile too";
    this->AddSaved(MakeEntry("ws", "k", 30s));

    this->profiles->SetCurrentProfileId(std::string(DefaultProfileId));
    EXPECT_EQ(this->Stored("ws", "a").Position, 1000ms);
    EXPECT_TRUE(Await(store.GetSavedListAsync(All)).empty());

    // Removal acts on the profile named, not the current one. The default profile is current here
    // and must keep both its entry and its delay.
    Await(store.RemoveProfileDataAsync("kids"));
    EXPECT_EQ(this->Stored("ws", "a").AudioDelay, 300ms) << "the current profile keeps its data";
    this->profiles->SetCurrentProfileId("kids");
    EXPECT_TRUE(Await(store.GetEntryListBAsync(All)).empty());
    EXPECT_TRUE(Await(store.GetSavedListAsync(All)).empty());
    EXPECT_EQ(this->Get("ws", "a"), std::nullopt);
    // A profile without data is removed without an error.
    EXPECT_NO_THROW(Await(store.RemoveProfileDataAsync("never-used")));
}

TYPED_TEST_P(LibraryStoreContract, EmptyIdsAreArgumentErrors) {
    auto& store = *this->store;
    // Wraps the call so that it runs inside ExpectArgumentError, which then accepts an error
    // thrown before a task is returned as well as one carried by the task.
    struct Call {
        const char* param;
        std::function<Task<>()> run;
    };
    const auto noSource = MakeEntry("", "k", 1s);
    const auto noKey = MakeEntry("ws", "", 1s);
    // For calls that take a whole entry the error names entry, though the empty value is one of
    // its ids. With separate parameters it names the empty one.
    const std::vector<Call> calls = {
        {"entry", [&] { return store.SaveWatchHistoryEntryAsync(noSource); }},
        {"entry", [&] { return store.SaveWatchHistoryEntryAsync(noKey); }},
        {"entry", [&] { return store.AddToSavedListAsync(noKey); }},
        {"sourceId", [&] { return store.SetEntryFlagAsync("", "k", true); }},
        {"fileKey", [&] { return store.SetEntryFlagAsync("ws", "", true); }},
        {"fileKey", [&] { return store.RemoveWatchHistoryEntryAsync("ws", ""); }},
        {"sourceId", [&] { return store.RemoveAllWatchHistoryAsync(""); }},
        {"profileId", [&] { return store.RemoveProfileDataAsync(""); }},
        {"fileKey", [&] { return store.SetEntryTitleAsync("ws", "", "t", 1); }},
        {"fileKey", [&] { return store.ForgetItemAsync("ws", ""); }},
        {"titleKey", [&] { return store.SaveTitleLinkAsync("ws", "k", "", std::nullopt, std::nullopt); }},
        {"fileKey", [&] { return store.SaveSubtitleChoiceAsync("ws", "", "s"); }},
        {"sourceId", [&] { return store.SaveAudioDelayAsync("", "k", 1ms); }},
        {"fileKey", [&] { return store.SaveSubtitleDelayAsync("ws", "", 1ms); }},
        {"fileKey", [&] { return store.SaveScaleModeAsync("ws", "", static_cast<VideoScaleMode>(1)); }},
        {"fileKey", [&] { return store.RemoveFromSavedListAsync("ws", ""); }},
        {"sourceId", [&] { return store.ClearSavedListAsync(""); }},
        {"fileKey", [&] { return store.RecordPlaybackStartAsync("ws", "", "n", "l"); }},
        {"sourceId", [&] { return store.UpdateEntryArtworkAsync("", "k", std::nullopt, std::nullopt); }},
    };
    for (const auto& call : calls) ExpectArgumentError([&] { Await(call.run()); }, call.param);
    // The queries return tasks of other types, so they cannot share the table above and are
    // checked one at a time.
    ExpectArgumentError([&] { Await(store.GetWatchHistoryEntryAsync("", "k")); }, "sourceId");
    ExpectArgumentError([&] { Await(store.GetWatchHistoryEntryAsync("ws", "")); }, "fileKey");
    ExpectArgumentError([&] { Await(store.GetTitleEntriesAsync("ws", "")); }, "titleKey");
    ExpectArgumentError([&] { Await(store.GetTitleEntriesAsync("", "t")); }, "sourceId");
    ExpectArgumentError([&] { Await(store.GetEntriesForTitlesAsync("", Strings{"t"})); }, "sourceId");
    ExpectArgumentError([&] { Await(store.GetEntriesForSourceAsync("")); }, "sourceId");
    // List B shows entries that were only started, so a rejected RecordPlaybackStartAsync that had
    // still inserted a row would be seen here.
    EXPECT_TRUE(Await(store.GetEntryListBAsync(All)).empty()) << "nothing was stored";
}

TYPED_TEST_P(LibraryStoreContract, CancelledCallsChangeNothing) {
    auto& store = *this->store;
    // The token is cancelled before the first call, so the result does not depend on timing.
    const auto token = CanceledToken();
    ExpectCanceled([&] { Await(store.SaveWatchHistoryEntryAsync(MakeEntry("ws", "a", 1s, 1000ms), token)); });
    ExpectCanceled([&] { Await(store.AddToSavedListAsync(MakeEntry("ws", "a", 1s), token)); });
    ExpectCanceled([&] { Await(store.GetRecentHistoryAsync(10, token)); });
    // Both the cancelled save and the cancelled add used this key; neither may leave an entry
    // behind.
    EXPECT_EQ(this->Get("ws", "a"), std::nullopt);
}

TYPED_TEST_P(LibraryStoreContract, CallsFromManyThreadsAllComplete) {
    auto& store = *this->store;
    constexpr int Threads = 8;
    constexpr int SavesPerThread = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            // An exception that leaves a thread's function ends the whole program, so failures are
            // counted here and checked after the join.
            try {
                for (int i = 0; i < SavesPerThread; ++i) {
                    // Thread and index together make 8 x 40 = 320 distinct keys, so no save
                    // replaces another and a lost write shows in the count.
                    const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                    Await(store.SaveWatchHistoryEntryAsync(MakeEntry("ws", key, std::chrono::seconds(i), 1000ms)));
                    // Reads run among the writes, so a store that cannot do both at once fails
                    // here.
                    if (i % 4 == 0) Await(store.GetEntryListAAsync(20));
                    // Taken for 8 of the 40 indexes, which gives 64 marked entries over all
                    // threads. The added entry has no progress, so the position just saved stays
                    // and the history still counts all 320.
                    if (i % 5 == 0) Await(store.AddToSavedListAsync(MakeEntry("ws", key, std::chrono::seconds(i))));
                }
            } catch (...) {
                ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Await(store.GetRecentHistoryAsync(All)).size(), static_cast<std::size_t>(Threads * SavesPerThread));
    EXPECT_EQ(Await(store.GetSavedListAsync(All)).size(), static_cast<std::size_t>(Threads * SavesPerThread / 5));
}

// A typed test must be listed here by name as well as defined above; GoogleTest reports one that
// is missing from the list. Implementations then instantiate the registered suite with their own
// factory.
REGISTER_TYPED_TEST_SUITE_P(LibraryStoreContract, EmptyStoreGivesNoneAndEmptyLists, SavedEntryReadsBackAsGiven,
                            ProgressSaveKeepsTheSavedListMark, AddingToTheSavedListKeepsTheResumePosition,
                            AddingToTheSavedListStoresANewEntryMarked, SaveReplacesProgressOnlyWhenItCarriesSome,
                            EmptyValuesOfASaveKeepTheStoredOnes, SavesNeverTakeChoiceValues,
                            ListsSelectByProgressAndMark, ListsAreNewestFirstAndHoldAtMostTheCount,
                            EqualTimesAreOrderedBySourceThenKey, TitleAndSourceQueriesFilter,
                            EntryChangesApplyOnlyToExistingEntries, RemovalsAndTheSavedList,
                            PlaybackStartInsertsOnlyAMissingEntry, ChoicesArePerFileAndPerTitle, ProfilesAreIsolated,
                            EmptyIdsAreArgumentErrors, CancelledCallsChangeNothing, CallsFromManyThreadsAllComplete);

}  // namespace Tavro::Core::Contract

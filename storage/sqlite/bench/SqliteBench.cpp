// The library store over a file of 10,000 history entries: the continue-watching query and the
// history lists (goal: under 5 ms each once warm) and one progress save (goal: under 2 ms). Each
// operation is measured end to end, queue hop to the database worker included.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/testing/InMemoryProfileContext.h"
#include "storage/sqlite/SqliteLibraryStore.h"
#include "testing/TemporaryDirectory.h"

using namespace Tavro::Core;
using namespace Tavro::Storage::Sqlite;
using namespace std::chrono_literals;

namespace {

constexpr int EntryCount = 10000;

// Gives the same entry for the same index, so seeding and later saves agree on keys. Index 10
// becomes a finished "demo" entry at 60,010 ms; index 21 becomes a "ws" entry for tv-21 with no
// position, on the saved list only.
WatchHistoryEntry MakeEntry(int index) {
    WatchHistoryEntry entry;
    entry.SourceId = index % 10 == 0 ? "demo" : "ws";
    entry.FileKey = "file-" + std::to_string(index);
    entry.FileName = "Some.Series.S01E" + std::to_string(index % 24) + ".1080p.WEB-DL.mkv";
    entry.Link = "https://files.example/" + entry.FileKey;
    // 10,000 entries over 700 titles put 14 or 15 files under each title.
    entry.TitleId = "tv-" + std::to_string(index % 700);
    entry.TitleKind = 2;
    entry.Image1 = "https://img.example/p/" + std::to_string(index % 700) + ".jpg";
    entry.Image2 = "https://img.example/b/" + std::to_string(index % 700) + ".jpg";
    entry.Season = 1;
    entry.Episode = index % 24;
    // One second apart, so a higher index is newer and newest-first order has no ties.
    entry.Time = std::chrono::system_clock::time_point{} + std::chrono::hours(480000) + std::chrono::seconds(index);
    // A mix: most entries in progress, some finished, some only on the saved list.
    entry.Position = index % 7 == 0 ? 0ms : std::chrono::milliseconds(60000 + index);
    entry.Duration = entry.Position.count() > 0 ? 2700000ms : 0ms;
    // The position test keeps entries without progress, such as index 35, from counting as
    // finished.
    entry.Finished = index % 5 == 0 && entry.Position.count() > 0;
    entry.SavedListMark = index % 7 == 0;
    return entry;
}

// One database of EntryCount entries, shared by the benchmarks of this run.
struct Library {
    Library() {
        database = std::make_shared<SqliteDatabase>((folder / "bench.db").string());
        store = std::make_shared<SqliteLibraryStore>(database, std::make_shared<InMemoryProfileContext>());
        std::vector<Task<>> saves;
        saves.reserve(EntryCount);
        // Queues the saves without waiting for each in turn; the tasks are kept so that the next
        // loop can wait for them and rethrow a failure.
        for (int i = 0; i < EntryCount; ++i) saves.push_back(store->SaveWatchHistoryEntryAsync(MakeEntry(i)));
        for (auto& save : saves) save.Wait();
        for (int i = 0; i < 700; i += 3) store->SaveAudioDelayAsync("ws", "file-" + std::to_string(i), 150ms).Wait();
    }

    // Declared first and so destroyed last, after the store and the database have let go of the
    // file in it.
    Tavro::Testing::TemporaryDirectory folder;
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<SqliteLibraryStore> store;
};

// Built on first use. The benchmarks call this before their timing loop, so seeding is not part of
// the first measurement.
Library& Shared() {
    static Library library;
    return library;
}

void BM_ContinueWatching(benchmark::State& state) {
    auto& store = *Shared().store;
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(store.GetEntryListAAsync(count).Result());
}
BENCHMARK(BM_ContinueWatching)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_HistoryList(benchmark::State& state) {
    auto& store = *Shared().store;
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(store.GetEntryListBAsync(count).Result());
}
BENCHMARK(BM_HistoryList)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_ViewingProgress(benchmark::State& state) {
    auto& store = *Shared().store;
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(store.GetRecentHistoryAsync(count).Result());
}
// The second size asks for as many rows as were seeded.
BENCHMARK(BM_ViewingProgress)->Arg(200)->Arg(EntryCount)->Unit(benchmark::kMicrosecond);

void BM_SavedList(benchmark::State& state) {
    auto& store = *Shared().store;
    for (auto _ : state) benchmark::DoNotOptimize(store.GetSavedListAsync(50).Result());
}
BENCHMARK(BM_SavedList)->Unit(benchmark::kMicrosecond);

void BM_ProgressSave(benchmark::State& state) {
    auto& store = *Shared().store;
    int tick = 0;
    // Walks through the seeded keys and starts over after 10,000 saves. The position keeps
    // growing, so file-0 gets 100,000 ms at tick 0 and 110,000 ms at tick 10,000, and a save never
    // repeats the stored position.
    for (auto _ : state) {
        auto entry = MakeEntry(tick % EntryCount);
        entry.Position = std::chrono::milliseconds(100000 + tick++);
        store.SaveWatchHistoryEntryAsync(entry).Wait();
    }
}
BENCHMARK(BM_ProgressSave)->Unit(benchmark::kMicrosecond);

}  // namespace

// The main browse rows from 10,000 viewing-history entries: one mark lookup over all their title
// keys (a search log in memory, asked once) and 10,000 history cards with their content texts and
// marks. The goal: the whole build in well under one frame (16 ms), so the screen keeps most of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/host/MainApplication.h"
#include "app/uikit/MediaCardFactory.h"
#include "app/uikit/MediaCardInfo.h"
#include "core/async/Task.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ITitleSearchLog.h"
#include "core/search/FileNameFacts.h"
#include "resources/UiTexts.h"

namespace {

using namespace std::chrono_literals;
using Tavro::App::MainApplication;
using Tavro::App::MediaCardFactory;
using Tavro::App::MediaCardInfo;
using namespace Tavro::Core;

constexpr int EntryCount = 10000;

// Answers from a map at once, as a warm store would.
class MemoryLog : public ITitleSearchLog {
public:
    Task<> RecordAsync(std::string key, std::chrono::system_clock::time_point at, std::int32_t count,
                       CancellationToken = {}) override {
        entries[key] = SearchLogEntry{key, at, count};
        return Task<>::CompletedTask();
    }
    Task<std::map<std::string, SearchLogEntry>> GetEntriesAsync(std::vector<std::string> keys, CancellationToken = {}) override {
        std::map<std::string, SearchLogEntry> found;
        for (const auto& key : keys) {
            if (auto entry = entries.find(key); entry != entries.end()) found.emplace(key, entry->second);
        }
        return Task<>::FromResult(std::move(found));
    }
    Task<> RemoveEntryAsync(std::string key, CancellationToken = {}) override {
        entries.erase(key);
        return Task<>::CompletedTask();
    }
    Task<std::int32_t> CleanUpAsync(CancellationToken = {}) override { return Task<>::FromResult(std::int32_t{0}); }
    Task<std::int32_t> CountAsync(CancellationToken = {}) override {
        return Task<>::FromResult(static_cast<std::int32_t>(entries.size()));
    }
    std::map<std::string, SearchLogEntry> entries;
};

const char* const Names[] = {
    "Amber.Tide.2016.1080p.BluRay.x264.DTS-HD.MA.5.1.CZ.mkv",
    "Brass Orchard (1982) 720p WEB-DL AAC2.0 EN.mp4",
    "Cinder.Vale.S02E05.2160p.HDR10.HEVC.Atmos.mkv",
    "Dusk Harbour S01E03 CZ dabing.avi",
    "Ember Quay 2014 DVDRip XviD.avi",
};

std::vector<WatchHistoryEntry> Entries() {
    std::vector<WatchHistoryEntry> entries;
    entries.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i) {
        WatchHistoryEntry entry;
        entry.SourceId = "webshare";
        entry.FileKey = "file-" + std::to_string(i);
        entry.FileName = std::string(Names[i % 5]) + " " + std::to_string(i);
        entry.TitleId = "tt" + std::to_string(i % 3000);  // titles recur across files
        entry.Image2 = "https://img.example/" + std::to_string(i) + ".jpg";
        entry.Position = std::chrono::seconds(60 * (i % 120));
        entry.Duration = (i % 4 == 0) ? 0ms : std::chrono::milliseconds(std::chrono::minutes(90 + i % 40));
        entry.Finished = i % 7 == 0;
        entry.SavedListMark = i % 5 == 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void BuildRows(benchmark::State& state, const std::optional<MediaDetails>& details) {
    Tavro::Resources::UiTexts::SetCultureSource([] { return std::string("en-US"); });
    auto log = std::make_shared<MemoryLog>();
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 3000; i += 3) log->entries["tt" + std::to_string(i)] = SearchLogEntry{"tt" + std::to_string(i), now - 30h * (i % 20), i % 2};
    ServiceCollection services;
    services.AddSingleton<ITitleSearchLog>(log);
    MainApplication::SetServices(services.BuildServiceProvider());

    const auto entries = Entries();
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) keys.push_back(entry.TitleId);

    for (auto _ : state) {
        // The screen gets its entries fresh from the store and moves them into the cards.
        state.PauseTiming();
        auto fresh = entries;
        state.ResumeTiming();
        auto lookup = MediaCardFactory::CreateKeyBadgeLookupAsync(keys).Result();
        std::vector<MediaCardInfo> cards;
        cards.reserve(fresh.size());
        for (auto& entry : fresh) {
            const auto mark = lookup(entry.TitleId);
            cards.emplace_back(std::move(entry), details ? std::optional(*details) : std::nullopt, std::nullopt, mark);
        }
        benchmark::DoNotOptimize(cards.data());
        // The rows it replaces go later, outside the frame that builds them.
        state.PauseTiming();
        cards.clear();
        fresh.clear();
        state.ResumeTiming();
    }
    state.counters["cards"] = EntryCount;
    MainApplication::SetServices(nullptr);
}

// The label of each card comes from the file name (the core reads the name).
void BuildHistoryRows(benchmark::State& state) { BuildRows(state, std::nullopt); }
BENCHMARK(BuildHistoryRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The label of each card comes from the file's stored media details.
void BuildHistoryRowsWithDetails(benchmark::State& state) {
    MediaDetails details;
    details.Video = VideoTrackDetails{"hevc", 1920, 1080, 25.0};
    details.AudioTracks.push_back(MediaTrackEntry{1, "cze", std::nullopt, "ac3"});
    BuildRows(state, details);
}
BENCHMARK(BuildHistoryRowsWithDetails)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The key lookup alone: one query with 10,000 keys (3,000 distinct), then 10,000 marks.
void KeyLookupOnly(benchmark::State& state) {
    auto log = std::make_shared<MemoryLog>();
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 3000; i += 3) log->entries["tt" + std::to_string(i)] = SearchLogEntry{"tt" + std::to_string(i), now, 0};
    ServiceCollection services;
    services.AddSingleton<ITitleSearchLog>(log);
    MainApplication::SetServices(services.BuildServiceProvider());
    std::vector<std::string> keys;
    for (int i = 0; i < EntryCount; ++i) keys.push_back("tt" + std::to_string(i % 3000));
    for (auto _ : state) {
        auto lookup = MediaCardFactory::CreateKeyBadgeLookupAsync(keys).Result();
        int marked = 0;
        for (const auto& key : keys) marked += lookup(key);
        benchmark::DoNotOptimize(marked);
    }
    MainApplication::SetServices(nullptr);
}
BENCHMARK(KeyLookupOnly)->Unit(benchmark::kMillisecond);

// The part of the cards that the core's file-name reading takes: the media label of each name.
void MediaLabelsOnly(benchmark::State& state) {
    const auto entries = Entries();
    for (auto _ : state) {
        std::size_t length = 0;
        for (const auto& entry : entries) {
            if (auto label = Tavro::Core::FileNameFacts::MediaLabelOf(entry.FileName)) length += label->size();
        }
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(MediaLabelsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

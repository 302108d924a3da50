// One rows run of the main browse screen over a real SQLite library holding 10,000 viewing-history
// entries, on the demonstration source and catalogue, offscreen: from LoadRowsAsync's start until
// it has handed over every row. The goal: the median within one frame (16 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/browse/MainBrowseActivity.h"
#include "app/browse/MainBrowseFragment.h"
#include "app/host/HostNames.h"
#include "app/host/LauncherGates.h"
#include "app/host/MainApplication.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ILibraryStore.h"
#include "platform/app/Intent.h"
#include "platform/content/AssetManager.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/os/SystemProperties.h"
#include "platform/testing/PlatformHarness.h"

namespace {

using namespace std::chrono_literals;
using namespace Tavro;

const int EntryCount = std::getenv("TAVRO_BENCH_ENTRIES") ? std::atoi(std::getenv("TAVRO_BENCH_ENTRIES")) : 10000;
constexpr int DemoFilmCount = 40;

void FillHistory(Core::ILibraryStore& library, const std::string& sourceId) {
    const auto now = std::chrono::system_clock::now();
    std::vector<Core::Task<>> saves;
    saves.reserve(EntryCount + EntryCount / 50);
    for (int i = 0; i < EntryCount; ++i) {
        Core::WatchHistoryEntry entry;
        entry.SourceId = sourceId;
        entry.FileKey = "bench-" + std::to_string(i);
        entry.FileName = "Bench.File." + std::to_string(i) + ".1080p.mkv";
        const int film = 1 + i % DemoFilmCount;
        entry.TitleId = std::string("movie:m") + (film < 10 ? "0" : "") + std::to_string(film);
        entry.Time = now - std::chrono::minutes(i);
        entry.Position = std::chrono::minutes(i % 90);
        entry.Duration = 100min;
        entry.SavedListMark = i % 50 == 0;
        // Issued together, so the database worker takes them one after the other without waits.
        if (entry.SavedListMark) saves.push_back(library.AddToSavedListAsync(entry));
        saves.push_back(library.SaveWatchHistoryEntryAsync(std::move(entry)));
    }
    for (auto& save : saves) save.Wait();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Platform::Testing::PlatformHarness harness;
    Platform::AssetManager::Instance().AddForTesting(
        App::HostNames::ConfigurationFile, R"({"Source": "demo", "Metadata": "demo", "BackendBaseAddress": "none"})");
    Platform::SystemProperties::SetForTesting(App::HostNames::DemoSourceProperty, "1");
    App::MainApplication::RegisterActivities();
    auto& hooks = App::MainApplication::Hooks();
    hooks.CreateLibVlc = false;
    hooks.EndProcessAfterCrash = false;
    auto application = std::make_shared<App::MainApplication>();
    harness.GetPlatform().SetApplication(application);
    harness.RunUntilIdle();

    auto services = App::MainApplication::Services();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    std::cerr << "Filling the library with " << EntryCount << " history entries...\n";
    // The store may finish its work on the main loop, so the loop keeps running meanwhile.
    std::atomic<bool> filled = false;
    std::thread filler([&] {
        FillHistory(*library, source->Id());
        filled = true;
    });
    while (!filled) {
        if (harness.RunUntilIdle() == 0) std::this_thread::sleep_for(1ms);
    }
    filler.join();

    // The start gate and the start checks are not what is measured.
    auto gates = App::LauncherGates::Current();
    gates.RefreshStartGate = [](App::LauncherGates::ActivityPtr) { return Core::Task<>::FromResult(true); };
    App::LauncherGates::SetCurrent(gates);
    Platform::Intent intent(Platform::Intent::ActionMain);
    intent.SetComponent(App::MainBrowseActivity::ClassName);
    auto activity = harness.StartActivity<App::MainBrowseActivity>(intent);
    harness.RunUntilIdle();
    auto fragment = std::dynamic_pointer_cast<App::MainBrowseFragment>(
        activity->GetSupportFragmentManager().FindFragmentById(App::MainBrowseActivity::FragmentContainerId()));
    if (!fragment) {
        std::cerr << "The main browse screen did not open\n";
        return 1;
    }

    auto runOnce = [&] {
        auto run = fragment->LoadRowsAsync();
        while (!run.IsCompleted()) {
            if (harness.RunUntilIdle() == 0) std::this_thread::yield();
        }
        run.Result();
    };
    runOnce();  // warm the caches and the database pages
    std::cerr << "Rows: " << fragment->RowsAdapter()->Size() << "\n";

    const std::string name = "MainBrowse/LoadRowsAsync/" + std::to_string(EntryCount) + "_history_entries";
    benchmark::RegisterBenchmark(name.c_str(),
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) runOnce();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    activity->Finish();
    harness.RunUntilIdle();
    App::MainApplication::ResetForTesting();
    return 0;
}

// Cost of the stream search's near-duplicate grouping and of reading the file-name facts, over
// generated release names (the goal: grouping 5,000 names in under 20 ms, growing linearly).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/lists/NearDuplicateGrouping.h"
#include "core/search/FileNameFacts.h"
#include "bench/ReleaseNames.h"

using namespace Tavro::Core;
using Tavro::Bench::File;
using Tavro::Bench::MakeFiles;

namespace {

// The names are made before the timed loop, so only the grouping is measured. The same count gives
// the same names in every run, which keeps the group counter comparable.
void BM_GroupNearDuplicates(benchmark::State& state) {
    const auto files = MakeFiles(static_cast<std::size_t>(state.range(0)));
    std::size_t groups = 0;
    for (auto _ : state) {
        const auto grouped = NearDuplicateGrouping::GroupNearDuplicates(
            files, [](const File& f) -> const std::string& { return f.Name; }, [](const File& f) { return f.Size; },
            0.01);
        groups = grouped.size();
        // Keeps the compiler from dropping a grouping whose result is otherwise hardly used.
        benchmark::DoNotOptimize(grouped.data());
    }
    state.counters["groups"] = static_cast<double>(groups);
    // Counts names rather than iterations, so linear growth shows as about the same rate for each
    // argument.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// From 5,000 to 20,000 names the time should grow about fourfold if the grouping is linear.
BENCHMARK(BM_GroupNearDuplicates)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FileNameFacts(benchmark::State& state) {
    const auto files = MakeFiles(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t seen = 0;
        for (const auto& file : files) {
            const ParsedTitle parsed = FileNameFacts::ParseTitle(file.Name);
            const auto label = FileNameFacts::MediaLabelOf(file.Name);
            const auto language = FileNameFacts::LanguageOf(file.Name);
            // Folds all three readings into one sum so none of them can be optimized away: a title
            // of 6 bytes, a label of 11 and a found language add 18.
            seen += parsed.Title.size() + (label ? label->size() : 0) + (language ? 1 : 0);
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileNameFacts)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

// The stream search screen's work on the main thread for one page of 1,000 files with
// near-duplicates: the core's page (grouping), the cards, each of the four filters and each sort
// order (the goal: the whole page in at most 8 ms, half a frame at 60 Hz), and the file-name facts
// the filters and sorts read, per name.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/streamsearch/StreamFilters.h"
#include "app/streamsearch/StreamSearchFragment.h"
#include "bench/ReleaseNames.h"
#include "core/search/FileNameFacts.h"
#include "core/search/StreamSearchFilter.h"
#include "core/testing/InMemoryStreamItem.h"
#include "core/testing/InMemoryStreamSource.h"

using namespace Tavro;

namespace {

constexpr std::int32_t PageFiles = 1000;

// Answers every query with the same files, in order.
class FixedSource : public Core::Testing::InMemoryStreamSource {
public:
    explicit FixedSource(const std::vector<Bench::File>& files) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            m_items.push_back(std::make_shared<Core::Testing::InMemoryStreamItem>(
                "k" + std::to_string(i), files[i].Name, files[i].Size, std::nullopt));
        }
    }
    Core::Task<Core::StreamSourceSearchResult> SearchAsync(std::string, std::int32_t offset, std::int32_t limit,
                                                           std::optional<std::string>,
                                                           Core::CancellationToken = {}) override {
        Core::StreamSourceSearchResult result;
        result.TotalCount = static_cast<std::int32_t>(m_items.size());
        for (std::int32_t i = offset; i < offset + limit && i < result.TotalCount; ++i) result.Items.push_back(m_items[i]);
        return Core::Task<Core::StreamSourceSearchResult>::FromResult(std::move(result));
    }

private:
    std::vector<std::shared_ptr<const Core::IStreamItem>> m_items;
};

Core::StreamSearchRequest PageRequest() {
    Core::StreamSearchRequest request;
    request.Query = "film";
    request.PageSize = PageFiles;
    request.PageLimit = 1;
    return request;
}

std::vector<App::StreamFilterState> FilterStates() {
    std::vector<App::StreamFilterState> states(4);
    states[0].LanguageFilter = App::StreamFilters::LanguageOptions()[0];
    states[1].MinimumResolutionFilter = "1080p";
    states[2].CodecFilter = App::StreamFilters::CodecOptions()[0];
    states[3].HdrOnlyFilter = true;
    return states;
}

// The whole page: search with grouping, cards, every filter alone and every sort order.
void BM_StreamSearchPage(benchmark::State& state) {
    auto source = std::make_shared<FixedSource>(Bench::MakeFiles(PageFiles));
    Core::StreamSearchFilter filter(source);
    const auto states = FilterStates();
    std::size_t shown = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        auto run = filter.RunAsync(PageRequest());
        const auto page = run.Result();
        auto cards = App::StreamSearchFragment::BuildCards(page, 0);
        entries = cards.size();
        shown = 0;
        for (const auto& filterState : states) shown += App::StreamFilters::Shown(filterState, cards).size();
        for (auto order : App::StreamFilters::SortOrders) {
            shown += App::StreamFilters::SortCards(cards, order).size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_StreamSearchPage)->Unit(benchmark::kMillisecond);

// The same steps one by one.
void BM_PageGrouping(benchmark::State& state) {
    auto source = std::make_shared<FixedSource>(Bench::MakeFiles(PageFiles));
    Core::StreamSearchFilter filter(source);
    for (auto _ : state) {
        auto run = filter.RunAsync(PageRequest());
        benchmark::DoNotOptimize(run.Result().Entries.size());
    }
}
BENCHMARK(BM_PageGrouping)->Unit(benchmark::kMillisecond);

void BM_FiltersAndSorts(benchmark::State& state) {
    auto source = std::make_shared<FixedSource>(Bench::MakeFiles(PageFiles));
    auto run = Core::StreamSearchFilter(source).RunAsync(PageRequest());
    const auto cards = App::StreamSearchFragment::BuildCards(run.Result(), 0);
    const auto states = FilterStates();
    const auto which = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::size_t count = 0;
        if (which < states.size()) count = App::StreamFilters::Shown(states[which], cards).size();
        else count = App::StreamFilters::SortCards(cards, App::StreamFilters::SortOrders[which - states.size()]).size();
        benchmark::DoNotOptimize(count);
    }
}
// 0-3: language, minimum resolution, codec and HDR filter; 4-7: the four sort orders.
BENCHMARK(BM_FiltersAndSorts)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The file-name facts the filters and sorts read, per name.
void BM_FileNameFactsOfFilters(benchmark::State& state) {
    const auto files = Bench::MakeFiles(PageFiles);
    for (auto _ : state) {
        std::size_t seen = 0;
        for (const auto& file : files) {
            seen += Core::FileNameFacts::ResolutionLabelOf(file.Name) ? 1 : 0;
            seen += Core::FileNameFacts::CodecLabelOf(file.Name) ? 1 : 0;
            seen += Core::FileNameFacts::LanguageOf(file.Name) ? 1 : 0;
            seen += Core::FileNameFacts::IsHdr(file.Name) ? 1 : 0;
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * PageFiles);
}
BENCHMARK(BM_FileNameFactsOfFilters)->Unit(benchmark::kMicrosecond);

}  // namespace

// Cost of the task model's two hot paths: awaiting tasks that are already complete, and hopping
// back to a synchronization context after work finished elsewhere.
#include <benchmark/benchmark.h>

#include "core/async/ManualSynchronizationContext.h"
#include "core/async/Task.h"

using namespace Tavro::Core;

namespace {

Task<int> Completed(int value) { co_return value; }

Task<long> AwaitCompletedChain(int count) {
    long sum = 0;
    for (int i = 0; i < count; ++i) sum += co_await Completed(i);
    co_return sum;
}

Task<int> HopChain(int count) {
    for (int i = 0; i < count; ++i) {
        TaskCompletionSource<> source;
        source.SetResult();  // its continuation is posted to the awaiting context, never run inline
        co_await source.GetTask();
    }
    co_return count;
}

void BM_AwaitCompletedTasks(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(AwaitCompletedChain(count).Result());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AwaitCompletedTasks)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ContextHops(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto context = std::make_shared<ManualSynchronizationContext>();
    SynchronizationContextScope scope(context);
    for (auto _ : state) {
        auto task = HopChain(count);
        context->RunUntil([&] { return task.IsCompleted(); });
        benchmark::DoNotOptimize(task.Result());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ContextHops)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

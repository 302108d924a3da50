// A row of 30 cached cards through the image loader: from the memory cache and from the cache
// files on disk (a fresh memory cache each row), with PNG cards of 640 × 360 and JPEG cards of
// 780 × 439 as the catalogues serve them. The goal: at most 2 ms per card for a cache hit. The
// pixels the memory cache holds after the rows (the resident memory it adds; the decoded pixels
// are all touched) and its limit are reported as counters.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/uikit/ImageLoader.h"
#include "core/async/Task.h"
#include "net/curl/CurlHttpClient.h"
#include "platform/PlatformApplication.h"
#include "platform/graphics/Bitmap.h"

namespace fs = std::filesystem;
using Tavro::App::ImageLoader;
using Tavro::Core::Task;
using Tavro::Platform::Bitmap;

namespace {

constexpr int RowLength = 30;

// A picture with some detail (a gradient with stripes), so it does not compress to nothing.
std::string CardBytes(int width, int height, Bitmap::CompressFormat format, int seed) {
    auto bitmap = Bitmap::CreateBitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255 / width + seed * 37) & 0xFF;
            const int g = (y * 255 / height + seed * 11) & 0xFF;
            const int b = ((x / 7 + y / 5 + seed) % 2) ? 200 : 40;
            bitmap->SetPixel(x, y, 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
                                       static_cast<std::uint32_t>(b));
        }
    }
    std::vector<std::uint8_t> bytes;
    bitmap->Compress(format, 85, bytes);
    return std::string(bytes.begin(), bytes.end());
}

struct Row {
    std::vector<std::string> addresses;
};

// The cache files of a row, written as the loader writes them.
Row MakeRow(const std::string& name, int width, int height, Bitmap::CompressFormat format) {
    Row row;
    for (int i = 0; i < RowLength; ++i) {
        const std::string address = "http://127.0.0.1:9/" + name + "/" + std::to_string(i);
        std::ofstream(*ImageLoader::CacheDirectory() / (ImageLoader::CacheKeyFor(address) + ImageLoader::CacheFileExtension),
                      std::ios::binary)
            << CardBytes(width, height, format, i);
        row.addresses.push_back(address);
    }
    return row;
}

// Every card of the row at once, as a row of cards asks for them.
void LoadRow(const Row& row) {
    std::vector<Task<ImageLoader::BitmapPtr>> loads;
    loads.reserve(row.addresses.size());
    for (const auto& address : row.addresses) loads.push_back(ImageLoader::LoadBitmapAsync(address));
    for (const auto& load : loads) {
        if (!load.Result()) std::abort();
    }
}

const Row& PngRow() {
    static const Row row = MakeRow("png", 640, 360, Bitmap::CompressFormat::Png);
    return row;
}
const Row& JpegRow() {
    static const Row row = MakeRow("jpeg", 780, 439, Bitmap::CompressFormat::Jpeg);
    return row;
}

void FromDisk(benchmark::State& state, const Row& row) {
    for (auto _ : state) {
        state.PauseTiming();
        ImageLoader::ClearMemoryCache();
        state.ResumeTiming();
        LoadRow(row);
    }
    state.counters["per_card"] = benchmark::Counter(static_cast<double>(state.iterations() * RowLength),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FromMemory(benchmark::State& state, const Row& row) {
    ImageLoader::ClearMemoryCache();
    LoadRow(row);
    for (auto _ : state) LoadRow(row);
    state.counters["per_card"] = benchmark::Counter(static_cast<double>(state.iterations() * RowLength),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cache_KiB"] = static_cast<double>(ImageLoader::MemoryCacheBytes()) / 1024.0;
}

// One card after the other: the latency of a single cache hit from disk.
void OneByOneFromDisk(benchmark::State& state, const Row& row) {
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImageLoader::ClearMemoryCache();
        state.ResumeTiming();
        if (!ImageLoader::LoadBitmapAsync(row.addresses[next++ % row.addresses.size()]).Result()) std::abort();
    }
}

void BM_PngRowFromDisk(benchmark::State& state) { FromDisk(state, PngRow()); }
void BM_PngCardFromDisk(benchmark::State& state) { OneByOneFromDisk(state, PngRow()); }
void BM_JpegCardFromDisk(benchmark::State& state) { OneByOneFromDisk(state, JpegRow()); }
void BM_JpegRowFromDisk(benchmark::State& state) { FromDisk(state, JpegRow()); }
void BM_PngRowFromMemory(benchmark::State& state) { FromMemory(state, PngRow()); }
void BM_JpegRowFromMemory(benchmark::State& state) { FromMemory(state, JpegRow()); }

// Both rows held at once: what the memory cache keeps of 60 cards and what it costs in memory.
void BM_BothRowsHeld(benchmark::State& state) {
    ImageLoader::ClearMemoryCache();
    LoadRow(PngRow());
    LoadRow(JpegRow());
    for (auto _ : state) {
        LoadRow(PngRow());
        LoadRow(JpegRow());
    }
    state.counters["cache_KiB"] = static_cast<double>(ImageLoader::MemoryCacheBytes()) / 1024.0;
    state.counters["cache_limit_KiB"] = static_cast<double>(ImageLoader::MemoryCacheLimitBytes) / 1024.0;
}

BENCHMARK(BM_PngRowFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegRowFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngCardFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegCardFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngRowFromMemory)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JpegRowFromMemory)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BothRowsHeld)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char name[] = "tavro_bench_images";
    char* qtArgv[] = {name, nullptr};
    Tavro::Platform::PlatformApplication application(qtArgc, qtArgv);

    const fs::path base = fs::temp_directory_path() / ("tavro-bench-images-" + std::to_string(::getpid()));
    ImageLoader::Initialize(base.string(), std::make_shared<Tavro::Net::Curl::CurlHttpClient>(), {});
    ImageLoader::CleanupTask().Wait();
    PngRow();
    JpegRow();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(base, error);
    return 0;
}

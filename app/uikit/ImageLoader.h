#pragma once

// The shared loader of the screens' artwork (cards, backdrops, the screensaver): fetches an image
// address and yields a platform bitmap reduced by a power of two towards 320 × 180 (never below).
//
// - http(s) addresses go through the shared Core::IHttpClient (15 s, at most 16 MiB). Bytes that
//   decode to an image are kept as one file per address in CacheDirectory(), written under a
//   temporary name and renamed (never cut short by a caller's cancellation); a cache file is served
//   next time and its time stamp refreshed; one that cannot be read or holds no image is deleted
//   and downloaded again. Files unused for 30 days go in a clean-up that runs once per process on
//   the pool.
// - file: addresses (the demonstration catalogue's artwork) are read in place, without a cache copy,
//   and only inside the roots given to Initialize/SetSources; anything else is not read.
// - A memory cache of decoded bitmaps (least recently used out, MemoryCacheLimitBytes of pixels) sits
//   in front; a hit still honours cancellation and refreshes the cache file's stamp once per process.
// - Reading and decoding run on the pool, never on the calling thread; the caller continues on its
//   own context. Every failure (network, status, time-out, cancellation, bad data) yields none and
//   is neither logged nor shown. Bitmaps are shared between callers: never recycle one.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class IHttpClient;
}
namespace Tavro::Platform {
class Bitmap;
}

namespace Tavro::App {

class ImageLoader {
public:
    using BitmapPtr = std::shared_ptr<Platform::Bitmap>;

    static constexpr std::chrono::milliseconds Timeout{15000};
    static constexpr std::int64_t MaxImageBytes = 16LL * 1024 * 1024;
    static constexpr std::chrono::hours MaxCacheAge{24 * 30};
    static constexpr int TargetWidth = 320;
    static constexpr int TargetHeight = 180;
    static constexpr std::int64_t MemoryCacheLimitBytes = 32LL * 1024 * 1024;
    static constexpr const char* CacheSubdirectory = "images";
    static constexpr const char* CacheFileExtension = ".img";

    // Start-up: the cache directory becomes <baseDirectory>/images (made when missing; a later call
    // replaces it), the client and the file roots are set (SetSources), and the first call starts the
    // clean-up. A blank base path is an ArgumentException; a missing client an ArgumentNullException.
    static void Initialize(const std::string& baseDirectory, std::shared_ptr<Core::IHttpClient> client,
                           std::vector<std::filesystem::path> fileRoots);
    // The client for downloads and the folders file: addresses may be read from (without a cache
    // folder, the host calls this instead of Initialize).
    static void SetSources(std::shared_ptr<Core::IHttpClient> client, std::vector<std::filesystem::path> fileRoots);
    // Where the cache files are; none before Initialize.
    static std::optional<std::filesystem::path> CacheDirectory();

    // The bitmap of the address, or none.
    static Core::Task<BitmapPtr> LoadBitmapAsync(std::string address, Core::CancellationToken cancellationToken = {});
    // Downloads and decodes (on the pool); with a cache path the bytes of an image are written there.
    static Core::Task<BitmapPtr> DownloadAsync(std::string address, std::optional<std::filesystem::path> cachePath,
                                               Core::CancellationToken cancellationToken = {});
    // DecodeBytes on the pool.
    static Core::Task<BitmapPtr> DecodeAsync(std::string bytes, Core::CancellationToken cancellationToken = {});
    // Bounds first, then the sample size towards TargetWidth × TargetHeight; none for bytes that are
    // no image.
    static BitmapPtr DecodeBytes(const std::string& bytes);
    // The largest power of two that keeps both sides at or above the target; 1 when a side is 0 or less.
    static int CalculateSampleSize(int width, int height, int targetWidth, int targetHeight);
    // The first 8 bytes of the address's SHA-256 as 16 lower-case hexadecimal digits.
    static std::string CacheKeyFor(const std::string& address);
    // Deletes the files in the cache folder last stamped before now − MaxCacheAge (failures on
    // single files are skipped); on the pool.
    static Core::Task<> CleanCacheAsync();

    // The clean-up started by the first Initialize (a completed task before it).
    static Core::Task<> CleanupTask();
    // Pixels held by the memory cache.
    static std::int64_t MemoryCacheBytes();
    static void ClearMemoryCache();
    // Tests: forget everything (the next Initialize cleans again); observe each decode.
    static void ResetForTesting();
    static void SetDecodeObserverForTesting(std::function<void()> observer);
};

}  // namespace Tavro::App

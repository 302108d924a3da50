/*
 * Turns image addresses into scaled bitmaps, using a memory cache, a folder of downloaded files
 * and an HTTP client. LoadBitmapAsync tries memory first; a file: address is then read from the
 * permitted folders, and other addresses go to the cache folder and at last to the network.
 * Decoded results pass through DecodeAndRemember, which fills the memory cache. File stamps record
 * the last use, and the cleanup started by Initialize deletes files whose stamp is too old. Shared
 * settings live in one LoaderState under its mutex, while the memory cache has its own lock.
 * Failures and cancellation both reach the caller as a null bitmap.
 */
#include "app/uikit/ImageLoader.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/http/IHttpClient.h"
#include "core/subtitlelogic/Sha256.h"
#include "platform/app/Uri.h"
#include "platform/graphics/Bitmap.h"
#include "platform/os/Folders.h"

namespace Tavro::App {

namespace fs = std::filesystem;
using Platform::Bitmap;
using Platform::BitmapFactory;

namespace {

// Decoded bitmaps by address, least recently used first out, bounded by their pixel bytes.
class MemoryCache {
public:
    ImageLoader::BitmapPtr Get(const std::string& address) {
        std::lock_guard lock(m_mutex);
        auto it = m_index.find(address);
        if (it == m_index.end()) return nullptr;
        if (!it->second->bitmap || it->second->bitmap->IsRecycled()) {
            // Someone recycled a shared bitmap: it is of no use any more.
            EraseLocked(it);
            return nullptr;
        }
        // Moves the entry to the back as the most recently used. A splice keeps list iterators
        // valid, so the index needs no update.
        m_order.splice(m_order.end(), m_order, it->second);
        return it->second->bitmap;
    }

    // Adds or replaces an entry, then evicts from the front until the total fits. With a limit of
    // 100 and entries of 60 and 30 bytes, adding 40 gives 130; the oldest, 60, goes and 70 remain.
    void Put(const std::string& address, const ImageLoader::BitmapPtr& bitmap) {
        if (!bitmap) return;
        const std::int64_t size = bitmap->GetByteCount();
        std::lock_guard lock(m_mutex);
        // The old entry goes before the size test, so a replacement too large for the cache does
        // not leave the outdated bitmap behind.
        if (auto it = m_index.find(address); it != m_index.end()) EraseLocked(it);
        if (size > ImageLoader::MemoryCacheLimitBytes) return;
        m_order.push_back(Entry{address, bitmap, size});
        m_index[address] = std::prev(m_order.end());
        m_bytes += size;
        while (m_bytes > ImageLoader::MemoryCacheLimitBytes && !m_order.empty()) EraseLocked(m_index.find(m_order.front().address));
    }

    std::int64_t Bytes() const {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

    void Clear() {
        std::lock_guard lock(m_mutex);
        m_order.clear();
        m_index.clear();
        m_bytes = 0;
    }

private:
    // The address is kept here as well so that eviction, which starts from the list, can find the
    // index entry. The size is noted at insertion, so the same number is subtracted later even if
    // the bitmap has been recycled since.
    struct Entry {
        std::string address;
        ImageLoader::BitmapPtr bitmap;
        std::int64_t bytes = 0;
    };
    using Index = std::unordered_map<std::string, std::list<Entry>::iterator>;
    // The caller holds m_mutex and passes a valid iterator. The size is read before the list node
    // dies, and the index entry goes last because it holds the iterator to that node.
    void EraseLocked(Index::iterator it) {
        m_bytes -= it->second->bytes;
        m_order.erase(it->second);
        m_index.erase(it);
    }

    mutable std::mutex m_mutex;
    std::list<Entry> m_order;
    Index m_index;
    std::int64_t m_bytes = 0;
};

// The mutex guards the fields declared beside it, but not memory, which locks itself. It is not
// recursive, so code holding it must not call helpers such as Client, CacheDirectory or
// SetSources.
struct LoaderState {
    std::mutex mutex;
    std::optional<fs::path> cacheDirectory;
    std::shared_ptr<Core::IHttpClient> client;
    std::vector<fs::path> fileRoots;
    bool cleanupStarted = false;
    Core::Task<> cleanup = Core::Task<>::CompletedTask();
    // Cache files whose stamp this process has refreshed already (memory hits refresh once).
    std::set<std::string> refreshed;
    std::function<void()> decodeObserver;
    MemoryCache memory;
};

// Built at the first call, and C++ guarantees that this happens once even when several threads
// arrive together.
LoaderState& State() {
    static LoaderState state;
    return state;
}

// Hands out a shared pointer copied under the lock, so a request runs without the lock and keeps
// its client alive if SetSources replaces it meanwhile.
std::shared_ptr<Core::IHttpClient> Client() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.client;
}

std::vector<fs::path> FileRoots() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.fileRoots;
}

// Converts the wall time of Core::Clock to the file system's clock. CleanCache computes its cutoff
// from the same source, so stamps and cutoff stay comparable.
fs::file_time_type Now() {
    return std::chrono::time_point_cast<fs::file_time_type::duration>(
        fs::file_time_type::clock::from_sys(Core::Clock::Current()->WallNow()));
}

// The write time serves as the time of last use. An error is ignored; the file then merely keeps
// its older stamp and may be cleaned up sooner.
void Stamp(const fs::path& path) {
    std::error_code error;
    fs::last_write_time(path, Now(), error);
}

// Refreshes the stamp of an address's cache file the first time this process serves it from memory.
void RefreshOnce(const std::string& key) {
    auto& state = State();
    std::optional<fs::path> directory;
    {
        std::lock_guard lock(state.mutex);
        // The directory is tested first, so without one the key is not recorded and a refresh
        // stays possible after Initialize. A key already in the set makes insert report false and
        // ends the call.
        if (!state.cacheDirectory || !state.refreshed.insert(key).second) return;
        directory = state.cacheDirectory;
    }
    const fs::path path = *directory / (key + ImageLoader::CacheFileExtension);
    std::error_code error;
    // Pictures from file: addresses also come from memory but have no cache file, so a missing
    // file is normal here.
    if (fs::is_regular_file(path, error)) Stamp(path);
}

// Records the key without touching a file, so that a later memory hit does not stamp it again in
// RefreshOnce.
void MarkRefreshed(const std::string& key) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.refreshed.insert(key);
}

// Reads a whole file of at most MaxImageBytes; none when it cannot be read or is larger.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    if (error || size > static_cast<std::uintmax_t>(ImageLoader::MaxImageBytes)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Fewer bytes than announced means that the file shrank after its size was taken; a partial
    // image is refused.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

// Writes the bytes under a temporary name in the same folder and renames it over the file, so no
// reader ever sees a partial file. Failures are swallowed: the image was decoded already.
void WriteCacheFile(const fs::path& path, const std::string& bytes) {
    // Process id and counter keep simultaneous writers apart, even for the same address. In
    // process 4321 the first write ends in ".4321-0.tmp", the next in ".4321-1.tmp".
    static std::atomic<std::uint64_t> counter{0};
    const fs::path temporary = path.string() + "." + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1)) + ".tmp";
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show up only now; the stream is therefore
        // tested after the close and before the rename.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return;
    }
    Stamp(path);
}

// The local path of a file: address ("file:///…" or "file:/…", host empty or localhost).
std::optional<fs::path> LocalPathOf(const std::string& address) {
    const auto uri = Platform::Uri::Parse(address);
    if (!uri.GetScheme() || (*uri.GetScheme() != "file" && *uri.GetScheme() != "FILE")) return std::nullopt;
    // "file:pic.png" has no slash after the scheme and is opaque, so it names no absolute path and
    // is refused.
    if (uri.IsOpaque()) return std::nullopt;
    if (uri.GetHost() && !uri.GetHost()->empty() && *uri.GetHost() != "localhost") return std::nullopt;
    const auto path = uri.GetPath();
    // A NUL character would end the path early in system calls, so the file opened would differ
    // from the one named.
    if (!path || path->empty() || (*path)[0] != '/' || path->find('\0') != std::string::npos) return std::nullopt;
    return fs::path(*path);
}

// Looks at the prefix alone. An address such as "file:pic.png" therefore goes to LoadFileAsync,
// which answers null, and is not sent to the HTTP client.
bool IsFileAddress(const std::string& address) {
    return address.size() >= 5 && (address.compare(0, 5, "file:") == 0 || address.compare(0, 5, "FILE:") == 0);
}

// Whether the (resolved) path lies inside one of the roots (resolved as well).
bool InsideRoots(const fs::path& resolved, const std::vector<fs::path>& roots) {
    for (const auto& root : roots) {
        std::error_code error;
        const fs::path base = fs::canonical(root, error);
        // A root that cannot be resolved, for instance a folder that does not exist, is skipped
        // and the others still count. With no roots at all the answer is false.
        if (error) continue;
        if (Platform::Folders::IsInside(base, resolved)) return true;
    }
    return false;
}

// The bitmap is stored before the callers look at their token again, so work finished for a
// cancelled request still serves the next one.
ImageLoader::BitmapPtr DecodeAndRemember(const std::string& address, const std::string& bytes) {
    auto bitmap = ImageLoader::DecodeBytes(bytes);
    if (bitmap) State().memory.Put(address, bitmap);
    return bitmap;
}

Core::Task<ImageLoader::BitmapPtr> LoadFileAsync(std::string address, Core::CancellationToken token) {
    auto path = LocalPathOf(address);
    if (!path) co_return nullptr;
    auto roots = FileRoots();
    co_await Core::ResumeBackground();
    std::error_code error;
    // Links and ".." are resolved before the comparison with the roots. A link inside a root that
    // points outside is thus judged by its target, and the resolved path is also the one that is
    // read.
    const fs::path resolved = fs::canonical(*path, error);
    if (error || !InsideRoots(resolved, roots) || !fs::is_regular_file(resolved, error)) co_return nullptr;
    auto bytes = ReadFile(resolved);
    if (!bytes || token.IsCancellationRequested()) co_return nullptr;
    auto bitmap = DecodeAndRemember(address, *bytes);
    if (token.IsCancellationRequested()) co_return nullptr;
    co_return bitmap;
}

// Missing sends the caller on to the download, while Served and Cancelled both end the load, the
// latter with a null bitmap.
enum class CachedOutcome { Missing, Served, Cancelled };

struct CachedResult {
    CachedOutcome outcome = CachedOutcome::Missing;
    ImageLoader::BitmapPtr bitmap;
};

// The cache file step (on the pool): served, or missing (also when unreadable or no image, in which
// case the file is gone and the caller downloads again).
CachedResult ReadCached(const std::string& address, const std::string& key, const fs::path& path,
                        const Core::CancellationToken& token) {
    try {
        std::error_code error;
        if (!fs::is_regular_file(path, error)) return {};
        // Stamped before reading, so a cleanup running at the same time is more likely to find the
        // file fresh and leave it.
        Stamp(path);
        MarkRefreshed(key);
        auto bytes = ReadFile(path);
        if (!bytes) {
            // The file is unreadable or above MaxImageBytes; removing it lets the coming download
            // write a new one.
            fs::remove(path, error);
            return {};
        }
        if (token.IsCancellationRequested()) return {CachedOutcome::Cancelled, nullptr};
        auto bitmap = DecodeAndRemember(address, *bytes);
        if (!bitmap) {
            // The process is ending: the file was not looked at.
            if (!BitmapFactory::CodecsOpen()) return {CachedOutcome::Cancelled, nullptr};
            // Bytes that are no image would otherwise be served (as none) for good.
            fs::remove(path, error);
            return {};
        }
        if (token.IsCancellationRequested()) return {CachedOutcome::Cancelled, nullptr};
        return {CachedOutcome::Served, std::move(bitmap)};
    } catch (...) {
        // An unexpected failure counts as a miss, so the picture can still come from the network.
        return {};
    }
}

void CleanCache() {
    std::optional<fs::path> directory;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        directory = state.cacheDirectory;
    }
    if (!directory) return;
    // Files stamped before this moment are deleted. If MaxCacheAge were ten days, a file last used
    // eleven days ago would go and one used nine days ago would stay.
    const auto cutoff = Core::Clock::Current()->WallNow() - ImageLoader::MaxCacheAge;
    std::error_code error;
    fs::directory_iterator it(*directory, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        // A separate error for the entry, so a file that vanishes or cannot be examined is skipped
        // without ending the scan.
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || fileError) continue;
        const auto stamp = it->last_write_time(fileError);
        if (fileError) continue;
        // Names are not examined, so temporary files left by an interrupted write disappear by age
        // too.
        if (fs::file_time_type::clock::to_sys(stamp) < cutoff) fs::remove(it->path(), fileError);
    }
}

}  // namespace

void ImageLoader::SetSources(std::shared_ptr<Core::IHttpClient> client, std::vector<fs::path> fileRoots) {
    // Tested before anything is stored: after the exception the previous client and roots are
    // still in place.
    if (!client) throw Core::ArgumentNullException("client");
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.client = std::move(client);
    state.fileRoots = std::move(fileRoots);
}

void ImageLoader::Initialize(const std::string& baseDirectory, std::shared_ptr<Core::IHttpClient> client,
                             std::vector<fs::path> fileRoots) {
    if (baseDirectory.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        throw Core::ArgumentException("The base directory is missing or blank.", "baseDirectory");
    }
    // Called before the lock below is taken, because SetSources locks the same mutex itself.
    SetSources(std::move(client), std::move(fileRoots));
    const fs::path directory = fs::path(baseDirectory) / CacheSubdirectory;
    std::error_code error;
    // The error is ignored. Without the folder, cache reads miss and cache writes fail quietly,
    // and pictures still come from the network.
    fs::create_directories(directory, error);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.cacheDirectory = directory;
    // A later call may change the folder but starts no second cleanup.
    if (!state.cleanupStarted) {
        state.cleanupStarted = true;
        // Started while the mutex is held, and CleanCache takes that mutex too, so the cleanup
        // must run on another thread and not inline here.
        state.cleanup = CleanCacheAsync();
    }
}

std::optional<fs::path> ImageLoader::CacheDirectory() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.cacheDirectory;
}

Core::Task<ImageLoader::BitmapPtr> ImageLoader::LoadBitmapAsync(std::string address, Core::CancellationToken token) {
    if (address.empty() || token.IsCancellationRequested()) co_return nullptr;
    const std::string key = CacheKeyFor(address);
    // Memory is asked before the move to the background, so a hit is returned without a change of
    // thread.
    if (auto hit = State().memory.Get(address)) {
        if (token.IsCancellationRequested()) co_return nullptr;
        RefreshOnce(key);
        co_return hit;
    }
    if (IsFileAddress(address)) co_return co_await LoadFileAsync(std::move(address), token);
    const auto directory = CacheDirectory();
    // Before Initialize there is no cache folder; the picture is downloaded and kept in memory
    // only.
    if (!directory) co_return co_await DownloadAsync(std::move(address), std::nullopt, token);
    const fs::path path = *directory / (key + CacheFileExtension);
    co_await Core::ResumeBackground();
    auto cached = ReadCached(address, key, path, token);
    if (cached.outcome == CachedOutcome::Served) co_return cached.bitmap;
    if (cached.outcome == CachedOutcome::Cancelled) co_return nullptr;
    co_return co_await DownloadAsync(std::move(address), path, token);
}

// Fetches and decodes one picture, and writes it to cachePath when a path is given. A missing
// client, a failed request, a non-success status and an exception all give null.
Core::Task<ImageLoader::BitmapPtr> ImageLoader::DownloadAsync(std::string address, std::optional<fs::path> cachePath,
                                                             Core::CancellationToken token) {
    auto client = Client();
    if (!client) co_return nullptr;
    std::string body;
    try {
        auto request = Core::HttpRequest::Get(address);
        request.Timeout = Timeout;
        request.MaxResponseBodyBytes = MaxImageBytes;
        auto response = co_await client->SendAsync(std::move(request), token);
        if (!response.IsSuccessStatusCode()) co_return nullptr;
        body = std::move(response.Body);
    } catch (...) {
        co_return nullptr;
    }
    if (token.IsCancellationRequested()) co_return nullptr;
    // The response may resume this coroutine on a thread that must not be held up, so decoding and
    // file writing move to the background.
    co_await Core::ResumeBackground();
    auto bitmap = DecodeAndRemember(address, body);
    // Only an image is kept, and its file is written whatever happens to the caller's token.
    if (bitmap && cachePath) {
        WriteCacheFile(*cachePath, body);
        MarkRefreshed(CacheKeyFor(address));
    }
    // The caller no longer wants the picture, but it is already in memory and, given a path, was
    // offered to the disk cache.
    if (token.IsCancellationRequested()) co_return nullptr;
    co_return bitmap;
}

// Puts nothing in either cache, and looks at the token just once, before the work is queued.
Core::Task<ImageLoader::BitmapPtr> ImageLoader::DecodeAsync(std::string bytes, Core::CancellationToken token) {
    if (token.IsCancellationRequested()) co_return nullptr;
    co_await Core::ResumeBackground();
    co_return DecodeBytes(bytes);
}

// Decodes in two passes: the first reads the dimensions, the second produces pixels at a reduced
// size, so a huge picture is not unpacked in full.
ImageLoader::BitmapPtr ImageLoader::DecodeBytes(const std::string& bytes) {
    std::function<void()> observer;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        observer = state.decodeObserver;
    }
    // Called after the lock is released, so the observer may itself use ImageLoader without a
    // deadlock.
    if (observer) observer();
    if (bytes.empty()) return nullptr;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    BitmapFactory::Options bounds;
    bounds.InJustDecodeBounds = true;
    BitmapFactory::DecodeByteArray(data, bytes.size(), &bounds);
    // Data that is no image leaves no positive dimensions, and the second pass is spared.
    if (bounds.OutWidth <= 0 || bounds.OutHeight <= 0) return nullptr;
    BitmapFactory::Options options;
    options.InSampleSize = CalculateSampleSize(bounds.OutWidth, bounds.OutHeight, TargetWidth, TargetHeight);
    return BitmapFactory::DecodeByteArray(data, bytes.size(), &options);
}

// Finds the largest power of two that keeps both sides at or above the target. For 1920 × 1080 and
// a 280 × 158 target, 2 gives 960 × 540 and 4 gives 480 × 270, but 8 would give a width of 240, so
// the answer is 4.
int ImageLoader::CalculateSampleSize(int width, int height, int targetWidth, int targetHeight) {
    if (width <= 0 || height <= 0) return 1;
    int sample = 1;
    // The bound on sample keeps the doubling within int: the largest result is 2^30. Without it, a
    // target of zero or less would let the loop run into overflow.
    while (sample <= (1 << 29) && width / (sample * 2) >= targetWidth && height / (sample * 2) >= targetHeight) {
        sample *= 2;
    }
    return sample;
}

// Sixteen hex digits, or 64 bits of the digest, make a short file name of fixed length without
// characters from the address. Changing this would orphan the files already cached.
std::string ImageLoader::CacheKeyFor(const std::string& address) { return Core::Sha256::HexDigest(address).substr(0, 16); }

Core::Task<> ImageLoader::CleanCacheAsync() {
    return Core::Task<>::Run([] { CleanCache(); });
}

// Gives a completed task until Initialize has started a cleanup, so waiting on it is possible at
// any time.
Core::Task<> ImageLoader::CleanupTask() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.cleanup;
}

std::int64_t ImageLoader::MemoryCacheBytes() { return State().memory.Bytes(); }

void ImageLoader::ClearMemoryCache() { State().memory.Clear(); }

void ImageLoader::ResetForTesting() {
    auto& state = State();
    // Cleared before the state mutex is taken, since the memory cache uses its own lock and the
    // two need not be held together.
    state.memory.Clear();
    std::lock_guard lock(state.mutex);
    state.cacheDirectory.reset();
    state.client.reset();
    state.fileRoots.clear();
    // Lets the next Initialize start a cleanup again, as in a new process.
    state.cleanupStarted = false;
    state.cleanup = Core::Task<>::CompletedTask();
    state.refreshed.clear();
    state.decodeObserver = nullptr;
}

void ImageLoader::SetDecodeObserverForTesting(std::function<void()> observer) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.decodeObserver = std::move(observer);
}

}  // namespace Tavro::App

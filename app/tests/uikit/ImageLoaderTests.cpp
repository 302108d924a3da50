/*
 * Runs the image loader with a real HTTP client against a local server and checks where each
 * bitmap comes from: memory, the cache folder, a file inside the permitted roots or the network.
 * The tests tell these apart by counting requests and decodes and by comparing file stamps and
 * bitmap pointers. Initialize sets the cache folder, the client and the roots and starts the
 * clean-up, so tests that look into the folder call it first. The last three tests use no fixture
 * and cover sample sizes, decoding and cache names.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/ImageLoader.h"
#include "core/Errors.h"
#include "core/http/IHttpClient.h"
#include "core/subtitlelogic/Sha256.h"
#include "net/curl/CurlHttpClient.h"
#include "platform/app/Uri.h"
#include "platform/graphics/Bitmap.h"
#include "platform/os/Looper.h"
#include "testing/LocalHttpServer.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::App::Tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Platform::Bitmap;
using Testing::LocalHttpServer;
using Testing::ScriptedResponse;

std::string ImageBytes(int width, int height, Bitmap::CompressFormat format = Bitmap::CompressFormat::Png) {
    auto bitmap = Bitmap::CreateBitmap(width, height);
    bitmap->EraseColor(0xFF3366AA);
    std::vector<std::uint8_t> bytes;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
    // compile in a function that returns a string.
    EXPECT_TRUE(bitmap->Compress(format, 90, bytes));
    return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ImageLoaderTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        // The loader's folder, client and memory cache are static state. Without the reset, a test
        // could be served from what an earlier one had loaded.
        ImageLoader::ResetForTesting();
        client = std::make_shared<Net::Curl::CurlHttpClient>();
        png = ImageBytes(640, 360);
        // 640 by 360 is twice the 320 by 180 target, so a load of this picture yields a bitmap
        // halved in both directions.
        server.On("GET", "/card.png", ScriptedResponse::Text(200, png, "image/png"));
    }
    void TearDown() override {
        ImageLoader::ResetForTesting();
        UiKitTest::TearDown();
    }

    fs::path Base() const { return home.Path() / "cache"; }
    // Dereferences the optional folder, so it may be called only after Initialize; until then
    // CacheDirectory is nullopt.
    fs::path CacheFile(const std::string& address) const {
        return *ImageLoader::CacheDirectory() / (ImageLoader::CacheKeyFor(address) + ImageLoader::CacheFileExtension);
    }
    ImageLoader::BitmapPtr Load(const std::string& address, Core::CancellationToken token = {}) {
        return Await(ImageLoader::LoadBitmapAsync(address, token));
    }
    // Counts from the harness clock and not the real one, so that Stamp({}) can exactly equal the
    // time the loader writes. The cast brings the value to the file clock's own resolution for
    // that comparison.
    fs::file_time_type Stamp(std::chrono::system_clock::duration fromNow) {
        return std::chrono::time_point_cast<fs::file_time_type::duration>(
            fs::file_time_type::clock::from_sys(harness.Clock().WallNow() + fromNow));
    }
    std::vector<fs::path> FilesIn(const fs::path& folder) const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        return files;
    }

    // Declared first and so destroyed last, which keeps the cache folder in place until the client
    // and the server are gone.
    Testing::TemporaryDirectory home;
    LocalHttpServer server;  // before the client: the client goes first
    std::shared_ptr<Core::IHttpClient> client;
    std::string png;
};

TEST_F(ImageLoaderTest, ASecondLoadMakesNoRequestAndRefreshesTheStamp) {
    ImageLoader::Initialize(Base().string(), client, {});
    const std::string address = server.Url("/card.png");
    auto first = Load(address);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 320);
    EXPECT_EQ(first->GetHeight(), 180);
    EXPECT_EQ(server.RequestsTo("GET", "/card.png").size(), 1u);
    ASSERT_TRUE(fs::is_regular_file(CacheFile(address)));
    EXPECT_EQ(ReadAll(CacheFile(address)), png);
    EXPECT_EQ(FilesIn(*ImageLoader::CacheDirectory()).size(), 1u);  // no temporary file left

    // From the disk: the stamp is refreshed.
    fs::last_write_time(CacheFile(address), Stamp(-std::chrono::hours(24 * 10)));
    ImageLoader::ClearMemoryCache();
    auto second = Load(address);
    ASSERT_TRUE(second);
    EXPECT_EQ(server.RequestsTo("GET", "/card.png").size(), 1u);
    EXPECT_EQ(fs::last_write_time(CacheFile(address)), Stamp({}));

    // From memory: the same bitmap; the stamp was refreshed once in this process already.
    fs::last_write_time(CacheFile(address), Stamp(-std::chrono::hours(24)));
    auto third = Load(address);
    EXPECT_EQ(third, second);
    // The stamp was set back by a day on purpose; finding it unchanged shows that this load did
    // not write it.
    EXPECT_EQ(fs::last_write_time(CacheFile(address)), Stamp(-std::chrono::hours(24)));
    EXPECT_EQ(server.RequestsTo("GET", "/card.png").size(), 1u);

    // A cancelled caller gets none, also from memory.
    Core::CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_EQ(Load(address, cancelled.Token()), nullptr);
}

TEST_F(ImageLoaderTest, TheCleanUpRemovesOldFilesOncePerProcess) {
    const fs::path folder = Base() / ImageLoader::CacheSubdirectory;
    // The files must be there before Initialize, which starts the clean-up. At 31 and 29 days they
    // lie on either side of the age limit.
    WriteFile(folder / "old.img", png);
    WriteFile(folder / "recent.img", png);
    fs::last_write_time(folder / "old.img", Stamp(-std::chrono::hours(24 * 31)));
    fs::last_write_time(folder / "recent.img", Stamp(-std::chrono::hours(24 * 29)));
    ImageLoader::Initialize(Base().string(), client, {});
    EXPECT_EQ(ImageLoader::CacheDirectory(), folder);
    Await(ImageLoader::CleanupTask());
    EXPECT_FALSE(fs::exists(folder / "old.img"));
    EXPECT_TRUE(fs::exists(folder / "recent.img"));

    // At 60 days the file is well past the limit, so it survives only because the second
    // Initialize starts no new clean-up.
    WriteFile(folder / "older.img", png);
    fs::last_write_time(folder / "older.img", Stamp(-std::chrono::hours(24 * 60)));
    ImageLoader::Initialize(Base().string(), client, {});
    Await(ImageLoader::CleanupTask());
    EXPECT_TRUE(fs::exists(folder / "older.img"));
}

TEST_F(ImageLoaderTest, ABadCacheFileIsDownloadedAgain) {
    ImageLoader::Initialize(Base().string(), client, {});
    const std::string address = server.Url("/card.png");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
    };
    // The 20 bytes keep the PNG signature but end inside the first chunk. The last case is a link
    // to nowhere: the entry exists but cannot be opened. create_symlink makes no folders, so the
    // cache folder must exist by then.
    const std::vector<Case> cases = {
        {"no image", [](const fs::path& path) { WriteFile(path, "<html>not an image</html>"); }},
        {"cut short", [this](const fs::path& path) { WriteFile(path, png.substr(0, 20)); }},
        {"unreadable", [](const fs::path& path) { fs::create_symlink("/nonexistent/card.img", path); }},
    };
    for (const auto& c : cases) {
        // Each round starts afresh: no counted requests, no bitmap in memory from the round before
        // and no cache file, since create_symlink fails on an existing path.
        server.ClearRequests();
        ImageLoader::ClearMemoryCache();
        std::error_code error;
        fs::remove(CacheFile(address), error);
        c.spoil(CacheFile(address));
        auto bitmap = Load(address);
        EXPECT_TRUE(bitmap) << c.what;
        EXPECT_EQ(server.RequestsTo("GET", "/card.png").size(), 1u) << c.what;
        EXPECT_EQ(ReadAll(CacheFile(address)), png) << c.what;
    }
}

// While the process ends the pool gets no images: a cached file it reads then is no bad file.
TEST_F(ImageLoaderTest, ACacheFileReadAfterThePlatformEndedIsKept) {
    ImageLoader::Initialize(Base().string(), client, {});
    const std::string address = server.Url("/card.png");
    ASSERT_TRUE(Load(address));
    ImageLoader::ClearMemoryCache();
    // From here on decoding fails although the bytes on the disk are good. The load yields none,
    // but it must neither delete the file nor download it again. The codecs are opened again below
    // for later tests.
    Platform::BitmapFactory::CloseCodecs();
    EXPECT_EQ(Load(address), nullptr);
    Platform::BitmapFactory::OpenCodecs();
    EXPECT_TRUE(ReadAll(CacheFile(address)) == png) << "the cache file was removed or changed";
    EXPECT_EQ(server.RequestsTo("GET", "/card.png").size(), 1u);
}

TEST_F(ImageLoaderTest, AnUnwritableCacheStillYieldsTheImage) {
    ImageLoader::Initialize(Base().string(), client, {});
    const std::string address = server.Url("/card.png");
    // A folder with an entry in it takes the cache file's name, so no file can be written there or
    // renamed over it.
    fs::create_directories(CacheFile(address) / "in-the-way");
    EXPECT_TRUE(Load(address));
    EXPECT_TRUE(fs::is_directory(CacheFile(address)));
    EXPECT_EQ(FilesIn(*ImageLoader::CacheDirectory()).size(), 1u);
}

TEST_F(ImageLoaderTest, AnswersThatAreNoImageYieldNoneAndLeaveNoFile) {
    ImageLoader::Initialize(Base().string(), client, {});
    server.On("GET", "/text", ScriptedResponse::Text(200, "hello"));
    server.On("GET", "/missing", ScriptedResponse::StatusOnly(404));
    server.On("GET", "/error-image", ScriptedResponse::Text(500, png, "image/png"));
    server.On("GET", "/huge", ScriptedResponse::Text(200, std::string(ImageLoader::MaxImageBytes + 1, 'x'), "image/png"));
    for (const char* path : {"/text", "/missing", "/error-image", "/huge", "/unscripted"}) {
        EXPECT_EQ(Load(server.Url(path)), nullptr) << path;
    }
    EXPECT_EQ(Load("ftp://127.0.0.1/card.png"), nullptr);
    EXPECT_EQ(Load(""), nullptr);
    EXPECT_TRUE(FilesIn(*ImageLoader::CacheDirectory()).empty());
}

// Answers after cancelling the caller's token: the download is over when the caller gives up.
class CancellingClient final : public Core::IHttpClient {
public:
    // The source is a copy that must share its state with the test's own; otherwise Cancel would
    // not reach the token given to Load.
    CancellingClient(std::string body, Core::CancellationTokenSource source) : m_body(std::move(body)), m_source(std::move(source)) {}
    // Notes the request, cancels the caller and only then returns a complete 200 answer. Its own
    // token goes unused, so the answer arrives in spite of the cancellation.
    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest request, Core::CancellationToken) override {
        requests.push_back(request);
        m_source.Cancel();
        Core::HttpResponse response;
        response.StatusCode = 200;
        response.Body = m_body;
        return Core::Task<>::FromResult(response);
    }
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest, Core::CancellationToken) override {
        throw Core::InvalidOperationException("not used");
    }
    std::vector<Core::HttpRequest> requests;

private:
    std::string m_body;
    Core::CancellationTokenSource m_source;
};

TEST_F(ImageLoaderTest, CancellingAfterTheDownloadYieldsNone) {
    Core::CancellationTokenSource source;
    auto cancelling = std::make_shared<CancellingClient>(png, source);
    ImageLoader::Initialize(Base().string(), cancelling, {});
    EXPECT_EQ(Load("http://127.0.0.1:9/card.png", source.Token()), nullptr);
    ASSERT_EQ(cancelling->requests.size(), 1u);
    EXPECT_EQ(cancelling->requests[0].Method, "GET");
    EXPECT_EQ(cancelling->requests[0].Timeout, std::chrono::milliseconds(15000));
    EXPECT_EQ(cancelling->requests[0].MaxResponseBodyBytes, 16 * 1024 * 1024);
    // The whole body had arrived, yet nothing is kept for a caller who cancelled.
    EXPECT_TRUE(FilesIn(*ImageLoader::CacheDirectory()).empty());
}

TEST_F(ImageLoaderTest, FileAddressesAreReadInPlaceOnlyInsideTheRoots) {
    Testing::TemporaryDirectory root, outside;
    WriteFile(root / "art" / "poster one.png", png);
    WriteFile(outside / "secret.png", png);
    // The link lies inside the root but leads out of it, so links have to be followed before the
    // path is compared with the roots.
    fs::create_symlink(outside / "secret.png", root / "art" / "link.png");
    ImageLoader::Initialize(Base().string(), client, {root.Path(), home.Path() / "missing-root"});

    auto inside = Load(Platform::Uri::FromFile((root / "art" / "poster one.png").string()).ToString());
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->GetWidth(), 320);
    EXPECT_TRUE(Load("file://localhost" + (root / "art" / "poster%20one.png").string()));
    // In order: a file outside the roots, the link leading out, a path climbing out through "..",
    // a foreign host, a path that is not absolute and a file that is absent. Each yields none
    // without an exception.
    for (const std::string& address : {
             Platform::Uri::FromFile((outside / "secret.png").string()).ToString(),
             Platform::Uri::FromFile((root / "art" / "link.png").string()).ToString(),
             "file://" + (root / "art" / ".." / ".." / outside.Path().filename() / "secret.png").string(),
             "file://otherhost" + (root / "art" / "poster%20one.png").string(),
             std::string("file:art/poster%20one.png"),
             Platform::Uri::FromFile((root / "art" / "absent.png").string()).ToString(),
         }) {
        EXPECT_EQ(Load(address), nullptr) << address;
    }
    EXPECT_TRUE(FilesIn(*ImageLoader::CacheDirectory()).empty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ImageLoaderTest, DecodingRunsOffTheMainThread) {
    std::mutex mutex;
    std::vector<bool> onMain;
    ImageLoader::SetDecodeObserverForTesting([&] {
        std::lock_guard lock(mutex);
        onMain.push_back(Platform::IsMainThread());
    });
    Testing::TemporaryDirectory root;
    WriteFile(root / "a.png", png);
    ImageLoader::Initialize(Base().string(), client, {root.Path()});
    EXPECT_TRUE(Load(server.Url("/card.png")));                                // downloaded
    // Otherwise the next load would come from memory without decoding, and the list would end up
    // with three entries where four are expected.
    ImageLoader::ClearMemoryCache();
    EXPECT_TRUE(Load(server.Url("/card.png")));                                // from the cache file
    EXPECT_TRUE(Load(Platform::Uri::FromFile((root / "a.png").string()).ToString()));  // a file address
    EXPECT_TRUE(Await(ImageLoader::DecodeAsync(png)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(onMain, (std::vector<bool>{false, false, false, false}));
}

TEST_F(ImageLoaderTest, WithoutInitializeEveryLoadDownloadsAndKeepsNoFile) {
    EXPECT_EQ(Load(server.Url("/card.png")), nullptr);  // no client yet
    // This gives the loader a client but no cache folder, so images load while nothing is written
    // to the disk.
    ImageLoader::SetSources(client, {});
    EXPECT_TRUE(Load(server.Url("/card.png")));
    EXPECT_EQ(ImageLoader::CacheDirectory(), std::nullopt);
    EXPECT_FALSE(fs::exists(Base()));
    EXPECT_THROW(ImageLoader::Initialize("  ", client, {}), Core::ArgumentException);
    EXPECT_THROW(ImageLoader::Initialize(Base().string(), nullptr, {}), Core::ArgumentNullException);
}

TEST_F(ImageLoaderTest, TheMemoryCacheDropsTheLeastRecentlyUsed) {
    Testing::TemporaryDirectory root;
    WriteFile(root / "a.png", png);
    ImageLoader::Initialize(Base().string(), client, {root.Path()});
    // The query gives each address its own entry in memory, while all of them read the same file.
    // One picture can thus fill the cache with entries of equal size.
    const auto address = [&](int i) { return Platform::Uri::FromFile((root / "a.png").string()).ToString() + "?" + std::to_string(i); };
    auto first = Load(address(0));
    ASSERT_TRUE(first);
    const std::int64_t each = first->GetByteCount();
    // How many bitmaps fit. If it were 3, then 0, 1 and 2 would fill the cache, reading 0 would
    // leave 1 as the oldest, and loading 3 would push out 1.
    const int fits = static_cast<int>(ImageLoader::MemoryCacheLimitBytes / each);
    for (int i = 1; i < fits; ++i) ASSERT_TRUE(Load(address(i)));
    EXPECT_EQ(Load(address(0)), first);  // still there, and now the most recently used
    ASSERT_TRUE(Load(address(fits)));     // one more: address 1 goes
    EXPECT_LE(ImageLoader::MemoryCacheBytes(), ImageLoader::MemoryCacheLimitBytes);
    EXPECT_EQ(Load(address(0)), first);
    int decodes = 0;
    // Set only now, so that it counts nothing but the reload of address 1; a count of 0 would mean
    // the bitmap was still in memory.
    ImageLoader::SetDecodeObserverForTesting([&] { ++decodes; });
    EXPECT_TRUE(Load(address(1)));
    EXPECT_EQ(decodes, 1);
}

TEST(ImageLoaderSizesTest, SampleSizesKeepBothSidesAtOrAboveTheTarget) {
    struct Case {
        int width, height, expected;
    };
    // 1280 by 720 divided by 4 is exactly 320 by 180, which is still allowed. 1920 by 1080 also
    // stops at 4, as 8 would leave a width of 240. 500 by 281 stays at 1, since half is 250. A
    // side of zero or less gives 1.
    for (const auto& c : {Case{1280, 720, 4}, Case{1920, 1080, 4}, Case{3840, 2160, 8}, Case{500, 281, 1},
                          Case{200, 100, 1}, Case{640, 360, 2}, Case{780, 439, 2}, Case{0, 720, 1}, Case{1280, -1, 1}}) {
        EXPECT_EQ(ImageLoader::CalculateSampleSize(c.width, c.height, 320, 180), c.expected) << c.width << "x" << c.height;
    }
}

TEST(ImageLoaderSizesTest, SmallImagesDecodeAtFullSizeAndOthersAreNoImage) {
    // No fixture sets up the platform here, so the Qt application is made before any image is
    // handled.
    Platform::Testing::PlatformHarness::EnsureQtApplication();
    auto small = ImageLoader::DecodeBytes(ImageBytes(200, 100));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->GetWidth(), 200);
    auto jpeg = ImageLoader::DecodeBytes(ImageBytes(1920, 1080, Bitmap::CompressFormat::Jpeg));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->GetWidth(), 480);
    EXPECT_EQ(jpeg->GetHeight(), 270);
    EXPECT_EQ(ImageLoader::DecodeBytes("GIF89a but not really"), nullptr);
    EXPECT_EQ(ImageLoader::DecodeBytes(""), nullptr);
}

TEST(ImageLoaderSizesTest, CacheNamesAreTheDigestsFirstEightBytes) {
    const std::string address = "https://images.example/t/p/w300/poster.jpg";
    // Each byte takes two hex digits, so the first eight bytes are the first 16 characters of the
    // digest.
    EXPECT_EQ(ImageLoader::CacheKeyFor(address), Core::Sha256::HexDigest(address).substr(0, 16));
    EXPECT_EQ(ImageLoader::CacheKeyFor(address).size(), 16u);
    EXPECT_NE(ImageLoader::CacheKeyFor(address), ImageLoader::CacheKeyFor(address + "?v=2"));
}

}  // namespace
}  // namespace Tavro::App::Tests

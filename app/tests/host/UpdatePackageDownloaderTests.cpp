/*
 * Runs the update downloader against a scripted HTTP server on the local machine and checks the
 * result, the files left on disk and the log. A test scripts an answer for one path, starts a
 * download into a folder inside a temporary directory, and blocks on Result() before it looks at
 * what the callbacks wrote. The expected hash is normally computed from the same generated package
 * that the server sends. The later tests leave the network aside and cover the housekeeping of old
 * packages and the rules for their file names.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "app/host/HostNames.h"
#include "app/host/UpdatePackageDownloader.h"
#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "net/curl/CurlHttpClient.h"
#include "security/openssl/Sha256Stream.h"
#include "testing/LocalHttpServer.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::App {
namespace {

namespace fs = std::filesystem;
using Testing::ScriptedResponse;

std::string HashOf(const std::string& bytes) {
    Security::OpenSsl::Sha256Stream digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.FinishHex();
}

// Matches the level exactly: an Error record does not satisfy a question about Warning.
bool HasLevel(const Core::MemoryLogSink& logs, Core::LogLevel level) {
    for (const auto& record : logs.Records()) {
        if (record.Level == level) return true;
    }
    return false;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

class UpdatePackageDownloaderTest : public ::testing::Test {
protected:
    Testing::LocalHttpServer server;
    Testing::TemporaryDirectory home;
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Trace);
    std::shared_ptr<Core::MemoryLogSink> logs = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Net::Curl::CurlHttpClient> http = std::make_shared<Net::Curl::CurlHttpClient>();
    fs::path folder = home.Path() / "updates";
    // The members depend on their order: folder is built from home, and this one takes http,
    // folder and a logger, so those must be declared above it.
    UpdatePackageDownloader downloader{http, folder.string(), loggers->CreateLogger("UpdatePackageDownloader")};
    // A body longer than one buffer and not a multiple of it.
    std::string package = MakePackage(UpdatePackageDownloader::BufferBytes * 3 + 17);

    // The downloader already holds its logger when this runs, because member initialisers come
    // before SetUp. The log checks therefore rely on a sink added later reaching loggers created
    // earlier.
    void SetUp() override { loggers->AddSink(logs); }

    // Fills the body with a pattern that repeats only after 253 bytes: 0, 76, 152, 228, 51 and so
    // on, since 7919 leaves 76 when divided by 253. A block that lands in the wrong place changes
    // the content unless the shift is a multiple of 253.
    static std::string MakePackage(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) % 253);
        return bytes;
    }

    // A folder that does not exist gives an empty list, just like an empty one. Directory
    // iteration has no defined order, so the names are sorted before tests compare them.
    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        std::error_code error;
        if (!fs::is_directory(folder, error)) return names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void Touch(const std::string& name) {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "x";
    }
};

TEST_F(UpdatePackageDownloaderTest, APackageWithALengthReportsItsProgressAndIsVerified) {
    ScriptedResponse answer = ScriptedResponse::Text(200, package, "application/octet-stream");
    server.On("GET", "/package", answer);
    std::vector<double> fractions;
    auto result = downloader.DownloadAsync(server.Url("/package"), HashOf(package), 10300,
                                           [&](double fraction) { fractions.push_back(fraction); })
                      .Result();
    ASSERT_TRUE(result.IsSuccess()) << result.ToString();
    EXPECT_EQ(*result.FilePath, (folder / "tavro-update-10300.deb").string());
    EXPECT_EQ(ReadFile(*result.FilePath), package);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"tavro-update-10300.deb"}) << "no temporary is left";
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(logs->Contains("is ready"));
}

TEST_F(UpdatePackageDownloaderTest, WithoutALengthThePackageArrivesWithoutProgress) {
    ScriptedResponse chunked;
    // substr throws when its start lies past the end, so the package must keep at least 101000
    // bytes. That means a BufferBytes of 33661 or more (33661 * 3 + 17 = 101000).
    chunked.Chunks = {package.substr(0, 1000), package.substr(1000, 100000), package.substr(101000)};
    server.On("GET", "/package", chunked);
    int reports = 0;
    // The expected hash matches whatever the letter case of its digits.
    auto result =
        downloader.DownloadAsync(server.Url("/package"), Upper(HashOf(package)), 7, [&](double) { ++reports; }).Result();
    ASSERT_TRUE(result.IsSuccess()) << result.ToString();
    EXPECT_EQ(ReadFile(*result.FilePath), package);
    EXPECT_EQ(reports, 0);
}

TEST_F(UpdatePackageDownloaderTest, FailuresLeaveNoFile) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
    };
    const std::vector<Case> cases = {
        {"not found", ScriptedResponse::StatusOnly(404)},
        {"server error", ScriptedResponse::Text(500, "broken")},
        {"cut off", ScriptedResponse::Dropped(package.substr(0, 5000))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.On("GET", "/package", c.answer);
        // Without this a warning from the case before would satisfy the check below.
        logs->Clear();
        auto result = downloader.DownloadAsync(server.Url("/package"), HashOf(package), 5).Result();
        EXPECT_EQ(result.Status, DownloadStatus::Failed);
        EXPECT_FALSE(result.FilePath);
        EXPECT_FALSE(result.IsSuccess());
        EXPECT_TRUE(FilesInFolder().empty());
        EXPECT_TRUE(HasLevel(*logs, Core::LogLevel::Warning));
    }
}

TEST_F(UpdatePackageDownloaderTest, AWrongHashIsAMismatchWithBothHashesInTheLog) {
    server.On("GET", "/package", ScriptedResponse::Text(200, package, "application/octet-stream"));
    // Has the length and the digits of a real SHA-256 hash, so the outcome is a mismatch and not
    // an argument error.
    const std::string wrong(64, 'a');
    auto result = downloader.DownloadAsync(server.Url("/package"), wrong, 5).Result();
    EXPECT_EQ(result.Status, DownloadStatus::HashMismatch);
    EXPECT_FALSE(result.FilePath);
    EXPECT_TRUE(FilesInFolder().empty());
    bool logged = false;
    for (const auto& record : logs->Records()) {
        // Both hashes must stand in one Error record, so that a single entry shows what was
        // expected and what arrived.
        if (record.Level == Core::LogLevel::Error && record.Message.find(wrong) != std::string::npos &&
            record.Message.find(HashOf(package)) != std::string::npos) {
            logged = true;
        }
    }
    EXPECT_TRUE(logged);
}

TEST_F(UpdatePackageDownloaderTest, ACancelledDownloadLeavesNoFileAndNoLog) {
    Core::CancellationTokenSource cancellation;
    ScriptedResponse streamed;
    // Sends 4096 bytes and then cancels from inside the server's answer, so the token fires while
    // the body is still open.
    streamed.Stream = [&](Testing::BodyWriter& writer) {
        writer.Write(package.substr(0, 4096));
        cancellation.Cancel();
        // Holds the rest back until the client goes away or the server stops.
        while (writer.Sleep(std::chrono::milliseconds(20)) && writer.Write("x")) {
        }
    };
    server.On("GET", "/package", streamed);
    logs->Clear();
    auto result = downloader.DownloadAsync(server.Url("/package"), HashOf(package), 5, {}, cancellation.Token()).Result();
    EXPECT_EQ(result.Status, DownloadStatus::Cancelled);
    EXPECT_TRUE(FilesInFolder().empty());
    EXPECT_FALSE(HasLevel(*logs, Core::LogLevel::Warning));
}

TEST_F(UpdatePackageDownloaderTest, OnlyHttpsOrNumericLoopbackIsAsked) {
    server.On("GET", "/package", ScriptedResponse::Text(200, package));
    // A name instead of the numeric loopback address counts as a remote http address.
    const std::string remote = "http://localhost:" + std::to_string(server.Port()) + "/package";
    auto result = downloader.DownloadAsync(remote, HashOf(package), 5).Result();
    EXPECT_EQ(result.Status, DownloadStatus::Failed);
    // The server would have answered 200, so a count of zero shows that the address was turned
    // down before a request went out.
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(UpdatePackageDownloaderTest, MissingArgumentsAreRefusedBeforeAnyRequest) {
    server.On("GET", "/package", ScriptedResponse::Text(200, package));
    // Result() stays inside the macro so that the exception is caught whether it comes from the
    // call itself or is carried by the returned task.
    EXPECT_THROW(downloader.DownloadAsync("", HashOf(package), 5).Result(), Core::ArgumentNullException);
    EXPECT_THROW(downloader.DownloadAsync(server.Url("/package"), "  ", 5).Result(), Core::ArgumentException);
    EXPECT_THROW(downloader.DownloadAsync(server.Url("/package"), HashOf(package), -1).Result(),
                 Core::ArgumentOutOfRangeException);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(UpdatePackageDownloaderTest, TwoDownloadsOfOneVersionLeaveOneVerifiedFile) {
    std::atomic<int> arrived{0};
    ScriptedResponse held;
    held.Stream = [&](Testing::BodyWriter& writer) {
        // Both transfers are under way before either sends its body.
        ++arrived;
        // Waits at most 500 times 10 ms, about five seconds, so the answer goes on even if the
        // second request does not come.
        for (int i = 0; i < 500 && arrived.load() < 2; ++i) writer.Sleep(std::chrono::milliseconds(10));
        // The last piece is shorter, because substr cuts the count at the end: a body of 101000
        // bytes would go out as three pieces of 30000 and one of 11000.
        for (std::size_t at = 0; at < package.size(); at += 30000) writer.Write(std::string_view(package).substr(at, 30000));
    };
    server.On("GET", "/package", held);
    auto first = downloader.DownloadAsync(server.Url("/package"), HashOf(package), 9);
    auto second = downloader.DownloadAsync(server.Url("/package"), HashOf(package), 9);
    const auto a = first.Result();
    const auto b = second.Result();
    ASSERT_TRUE(a.IsSuccess()) << a.ToString();
    ASSERT_TRUE(b.IsSuccess()) << b.ToString();
    EXPECT_EQ(a.FilePath, b.FilePath);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"tavro-update-9.deb"});
    EXPECT_EQ(ReadFile(*a.FilePath), package);
}

TEST_F(UpdatePackageDownloaderTest, ObsoletePackagesAndTheirTemporariesGo) {
    for (const char* name : {"tavro-update-11.deb", "tavro-update-12.deb", "tavro-update-13.deb", "tavro-update-1a2.deb",
                             "tavro-update-.deb", "other.deb", "tavro-update-10.deb.0f3a.tmp",
                             "tavro-update-14.deb.0f3a.tmp", "notes.txt"}) {
        Touch(name);
    }
    // The bound is inclusive: 11 and 12 go and 13 stays, and the temporary of version 10 goes
    // while that of 14 stays. Names without a plain number, such as tavro-update-1a2.deb, are not
    // judged old and stay.
    downloader.DeleteObsoletePackages(12);
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"notes.txt", "other.deb", "tavro-update-.deb",
                                                         "tavro-update-13.deb", "tavro-update-14.deb.0f3a.tmp",
                                                         "tavro-update-1a2.deb"}));
    // No version is needed here: other.deb goes too, as does the temporary of version 14, and only
    // notes.txt is left.
    downloader.DeleteAllPackages();
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"notes.txt"});
}

TEST_F(UpdatePackageDownloaderTest, HousekeepingOfAMissingFolderDoesNothing) {
    ASSERT_FALSE(fs::exists(folder));
    downloader.DeleteAllPackages();
    downloader.DeleteObsoletePackages(100);
    EXPECT_FALSE(fs::exists(folder));
    downloader.TryDeleteFile((folder / "tavro-update-1.deb").string());
    EXPECT_TRUE(logs->Records().empty());
}

TEST(UpdatePackageNamesTest, OnlyDigitsBetweenThePrefixAndTheExtensionAreAVersion) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> code;
    };
    // Zero is a version, but a sign, a space or a comma is refused, though many number parsers let
    // some of them through. The long run of nines exceeds the largest signed 64-bit value,
    // 9223372036854775807, and gives no version instead of a wrapped one. Prefix and extension
    // must match in letter case.
    for (const auto& c : std::vector<Case>{{"tavro-update-12.deb", 12},
                                           {"tavro-update-0.deb", 0},
                                           {"tavro-update-.deb", std::nullopt},
                                           {"tavro-update-+1.deb", std::nullopt},
                                           {"tavro-update- 1.deb", std::nullopt},
                                           {"tavro-update-1,000.deb", std::nullopt},
                                           {"Tavro-update-1.deb", std::nullopt},
                                           {"tavro-update-1.DEB", std::nullopt},
                                           {"tavro-update-99999999999999999999.deb", std::nullopt}}) {
        EXPECT_EQ(UpdatePackageDownloader::ParseVersionCode(c.name), c.code) << c.name;
    }
    EXPECT_EQ(UpdatePackageDownloader::GetPackageFileName(10300), "tavro-update-10300.deb");
    // A temporary name carries a further part between .deb and .tmp; 00ff fills it here, and
    // without it the name gives no version.
    EXPECT_EQ(UpdatePackageDownloader::ParseTemporaryVersionCode("tavro-update-7.deb.00ff.tmp"), 7);
    EXPECT_EQ(UpdatePackageDownloader::ParseTemporaryVersionCode("tavro-update-7.deb.tmp"), std::nullopt);
    EXPECT_NE(DownloadResult{}.ToString().find("IsSuccess = false"), std::string::npos);
}

}  // namespace
}  // namespace Tavro::App

/*
 * Checks the path of a subtitle from search to disk: finding files beside a film, hashing the
 * film's stream, ranking candidates by length and storing a download under a derived name. Network
 * answers come from a fake HTTP client that maps addresses to prepared responses and records the
 * requests, so the tests can check the ranges asked for. Downloads go to a temporary directory and
 * are read back from there. SHA-256 is tested first because the stored file names are built from
 * its digest.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/subtitlelogic/Sha256.h"
#include "core/subtitlelogic/SourceSubtitleFinder.h"
#include "core/subtitlelogic/StreamFileHash.h"
#include "core/subtitlelogic/SubtitleFiles.h"
#include "core/subtitlelogic/SubtitleRanking.h"
#include "core/testing/FakeSubtitleCandidate.h"
#include "core/testing/InMemoryStreamSource.h"
#include "core/tests/services/FakeHttpClient.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using Testing::FakeHttpClient;
using Testing::FakeSubtitleCandidate;

// The lengths exercise the padding. 56 bytes leave no room in the 64-byte block for the end marker
// and the length, so a second block is needed. A million bytes are exactly 15625 blocks, so the
// padding forms a block of its own.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Sha256::HexDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::HexDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256::HexDigest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256::HexDigest(std::string(1'000'000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(SubtitleFiles, NamesAreDerivedAndNeverTakenFromOutside) {
    // The same pair must give the same name each time, since that is how an earlier download is
    // found again.
    const std::string name = SubtitleFiles::BuildFileName("webshare", "abc123");
    EXPECT_EQ(name, SubtitleFiles::BuildFileName("webshare", "abc123"));
    EXPECT_NE(name, SubtitleFiles::BuildFileName("webshar", "eabc123")) << "the separator keeps the pair apart";
    // The separator is a zero byte, so the length is passed explicitly (8 + 1 + 6 = 15); without
    // it the string would end at the zero. The result is "sub-", 32 hex digits and ".srt".
    EXPECT_EQ(name, "sub-" + Sha256::HexDigest(std::string("webshare\0abc123", 15)).substr(0, 32) + ".srt");
    // The key only enters the digest, so path parts in it cannot reach the file name.
    EXPECT_TRUE(SubtitleFiles::IsFileName(SubtitleFiles::BuildFileName("a", "../../etc/passwd")));
    EXPECT_THROW(SubtitleFiles::BuildFileName("", "k"), ArgumentException);

    // Each value misses the exact form in its own way: a path around a valid name, upper-case
    // letters, a digit that is not hex, a second extension or another one. A check that merely
    // searched for the pattern would let several of them through.
    const std::vector<std::string> refused = {
        "", "..", "../" + name, "sub-.srt", name + "/", "x/" + name, name.substr(0, 20) + "/../" + name.substr(20),
        "SUB-" + name.substr(4), name + ".srt", std::string(5000, 'a'), "sub-" + std::string(32, 'g') + ".srt",
        "sub-0123456789abcdef0123456789ABCDEF.srt", name.substr(0, 36) + ".ass",
    };
    // Each way in has to refuse by itself. The queries answer with false, an empty string or no
    // value, while building a reference throws.
    for (const auto& bad : refused) {
        EXPECT_FALSE(SubtitleFiles::IsFileName(bad)) << bad.substr(0, 60);
        EXPECT_THROW(SubtitleFiles::ToReference(bad), ArgumentException) << bad.substr(0, 60);
        EXPECT_FALSE(SubtitleFiles::IsDownloadedReference(SubtitleFiles::ReferencePrefix + bad));
        EXPECT_EQ(SubtitleFiles::GetFileName(SubtitleFiles::ReferencePrefix + bad), "");
        EXPECT_EQ(SubtitleFiles::FindExisting("/tmp", bad), std::nullopt);
    }
    const auto reference = SubtitleFiles::ToReference(name);
    EXPECT_TRUE(SubtitleFiles::IsDownloadedReference(reference));
    EXPECT_EQ(SubtitleFiles::GetFileName(reference), name);
    EXPECT_FALSE(SubtitleFiles::IsDownloadedReference("source-file-key"));
    EXPECT_EQ(SubtitleFiles::GetFileName("source-file-key"), "");
}

// Binary mode keeps line endings as they are on disk, so the comparison is byte for byte. A file
// that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SubtitleFiles, DownloadWritesTheFileAndRefusesWhatItMustNot) {
    Tavro::Testing::TemporaryDirectory folder;
    auto http = std::make_shared<FakeHttpClient>();
    http->Add("https://subs.example/1", {"1\n00:00:01,000 --> 00:00:02,000\nAhoj\n"});
    // One byte above the limit, the smallest size that has to fail.
    http->Add("https://subs.example/big", {std::string(SubtitleFiles::MaxDownloadBytes + 1, 'x')});
    http->Add("https://subs.example/gone", {"", 404});
    const std::string name = SubtitleFiles::BuildFileName("webshare", "abc");
    // This folder does not exist yet, so the first download has to create it.
    const auto cache = (folder.Path() / "cache").string();

    const auto path = SubtitleFiles::DownloadAsync(http, {"https://subs.example/1"}, cache, name).Result();
    EXPECT_EQ(path, (folder.Path() / "cache" / name).string());
    EXPECT_EQ(ReadFile(path), "1\n00:00:01,000 --> 00:00:02,000\nAhoj\n");
    EXPECT_EQ(SubtitleFiles::FindExisting(cache, name), path);

    EXPECT_THROW(SubtitleFiles::DownloadAsync(http, {"https://subs.example/1"}, cache, "../evil.srt").Result(),
                 ArgumentException);
    EXPECT_THROW(SubtitleFiles::DownloadAsync(http, {"file:///etc/passwd"}, cache, name).Result(),
                 InvalidOperationException);
    // The file from the first download is still there under this name, yet the 404 surfaces: an
    // existing file does not replace the request.
    EXPECT_THROW(SubtitleFiles::DownloadAsync(http, {"https://subs.example/gone"}, cache, name).Result(),
                 HttpRequestException);
    // A name of its own, so that the lookup after the failure would reveal a partly written file.
    // The count that follows also catches leftovers under other names.
    const std::string big = SubtitleFiles::BuildFileName("webshare", "big");
    EXPECT_THROW(SubtitleFiles::DownloadAsync(http, {"https://subs.example/big"}, cache, big).Result(), IOException);
    EXPECT_EQ(SubtitleFiles::FindExisting(cache, big), std::nullopt);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(cache)) ++files;
    EXPECT_EQ(files, 1u) << "nothing is left behind by the failures";

    // The link has a valid name, so only its type can rule it out. It is created after the count,
    // which it would otherwise raise.
    std::filesystem::create_symlink("/etc/hostname", folder.Path() / "cache" / big);
    EXPECT_EQ(SubtitleFiles::FindExisting(cache, big), std::nullopt) << "links are not subtitle files";
}

TEST(SubtitleRanking, OrdersByHowWellTheLengthFits) {
    auto candidate = [](std::string id, std::optional<std::chrono::milliseconds> length) {
        return std::make_shared<const FakeSubtitleCandidate>(id, id, "cs", length);
    };
    const auto exact = candidate("exact", 90min);
    const auto close = candidate("close", 88min);
    const auto longer = candidate("longer", 100min);
    const auto unknown = candidate("unknown", std::nullopt);
    const auto zero = candidate("zero", 0ms);
    // The figures agree with the shorter length divided by the longer, as a rounded percentage: 88
    // / 90 is 97.8 and gives 98, 90 / 100 gives 90. A missing or zero length on either side of
    // that division has no meaning, so there is no figure rather than a 0.
    EXPECT_EQ(SubtitleRanking::GetMatchFigure(exact, 90min), 100);
    EXPECT_EQ(SubtitleRanking::GetMatchFigure(close, 90min), 98);
    EXPECT_EQ(SubtitleRanking::GetMatchFigure(longer, 90min), 90);
    EXPECT_EQ(SubtitleRanking::GetMatchFigure(unknown, 90min), std::nullopt);
    EXPECT_EQ(SubtitleRanking::GetMatchFigure(zero, 90min), std::nullopt);
    EXPECT_EQ(SubtitleRanking::GetMatchFigure(exact, std::nullopt), std::nullopt);

    const auto ordered = SubtitleRanking::Order({unknown, longer, zero, close, exact}, 90min);
    std::vector<std::string> ids;
    for (const auto& c : ordered) ids.push_back(c->Id());
    // Candidates without a figure go last and keep the order they were given in, "unknown" before
    // "zero".
    EXPECT_EQ(ids, (std::vector<std::string>{"exact", "close", "longer", "unknown", "zero"}));
    const auto unchanged = SubtitleRanking::Order({unknown, longer, exact}, std::nullopt);
    EXPECT_EQ(unchanged[0]->Id(), "unknown") << "without a duration the order stays";
}

// The hash as the subtitle services define it, computed here on its own.
std::string ExpectedHash(const std::string& file) {
    // The sum starts from the file size and wraps at 64 bits, which unsigned arithmetic permits.
    // The file must hold at least 65536 bytes, or the start of the last block would wrap as well.
    std::uint64_t sum = file.size();
    auto add = [&](std::size_t from) {
        for (std::size_t i = 0; i < 65536; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, file.data() + from + i, 8);  // little-endian machine
            sum += word;
        }
    };
    add(0);
    add(file.size() - 65536);
    // Sixteen hex digits and the terminator. The zero padding keeps the length fixed when the sum
    // has leading zeros.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(sum));
    return text;
}

TEST(StreamFileHash, ReadsBothEndsWithRanges) {
    std::string file(300'000, '\0');
    // The pattern repeats every 256 bytes, so it is the Range headers checked below that pin down
    // where both blocks start.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    auto http = std::make_shared<FakeHttpClient>();
    http->Add("https://files.example/film", {file});
    http->Add("https://files.example/small", {std::string(100'000, 'x')});
    http->Add("https://files.example/norange", {file, 200, true});
    http->Add("https://files.example/gone", {"", 404});

    const auto hash = StreamFileHash::ComputeAsync(http, "https://files.example/film").Result();
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->SizeBytes, 300'000);
    EXPECT_EQ(hash->Hash, ExpectedHash(file));
    EXPECT_EQ(hash->Hash.size(), 16u);
    // Taken before the later calls add their own requests. Two are enough because the size is
    // learned from the first answer, and the second range follows from it: 300000 - 65536 =
    // 234464.
    const auto requests = http->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Headers.Get("Range"), "bytes=0-65535");
    EXPECT_EQ(requests[1].Headers.Get("Range"), "bytes=234464-299999");

    // 100000 bytes are fewer than the two blocks of 65536. Such a file, like an address that is
    // not a web address, simply has no hash, whereas a failed request or an empty address throws.
    EXPECT_EQ(StreamFileHash::ComputeAsync(http, "https://files.example/small").Result(), std::nullopt);
    EXPECT_EQ(StreamFileHash::ComputeAsync(http, "https://files.example/norange").Result(), std::nullopt);
    EXPECT_EQ(StreamFileHash::ComputeAsync(http, "file:///data/film.mkv").Result(), std::nullopt);
    EXPECT_THROW(StreamFileHash::ComputeAsync(http, "https://files.example/gone").Result(), HttpRequestException);
    EXPECT_THROW(StreamFileHash::ComputeAsync(http, "").Result(), ArgumentException);
}

TEST(SourceSubtitleFinder, KeepsSubtitleFilesOfTheSameBaseName) {
    auto source = std::make_shared<Testing::InMemoryStreamSource>("memory");
    source->AddFile({"v", "Film.2020.1080p.mkv", 1000, "https://files.example/v", std::nullopt});
    source->AddFile({"s1", "Film.2020.1080p.srt", 10, "https://files.example/s1", std::nullopt});
    source->AddFile({"s2", "film.2020.1080p.EN.SRT", 10, "https://files.example/s2", std::nullopt});
    source->AddFile({"s3", "Film.2020.1080p.extra.srt", 10, "https://files.example/s3", std::nullopt});
    source->AddFile({"s4", "Film.2020.720p.srt", 10, "https://files.example/s4", std::nullopt});
    source->AddFile({"s5", "Film.2020.1080p.vtt", 10, "https://files.example/s5", std::nullopt});
    source->AddFile({"s6", "Film.2020.1080p.nfo", 10, "https://files.example/s6", std::nullopt});
    // Case is ignored and a language code may follow the base name, so "s2" matches. "extra" is
    // not taken as a language, "s4" has another base name and "s6" is not a subtitle type.
    const auto found = SourceSubtitleFinder::FindAsync(source, "Film.2020.1080p.mkv").Result();
    std::vector<std::string> keys;
    for (const auto& item : found) keys.push_back(item->Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"s1", "s2", "s5"}));
    EXPECT_TRUE(SourceSubtitleFinder::FindAsync(source, "...").Result().empty());
    ASSERT_FALSE(source->Searches().empty());
    // The search is sent without the extension and with dots turned into spaces. A name such as
    // "..." leaves nothing to match and finds no files.
    EXPECT_EQ(source->Searches().front().Query, "Film 2020 1080p");
}

}  // namespace
}  // namespace Tavro::Core

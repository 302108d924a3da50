/*
 * Tests how MediaAddressPolicy turns an address into a media location or refuses it. The first
 * test runs a table of addresses against a policy whose root is a temporary folder, with a second
 * folder outside it as the target of a link. The other two cover percent encoding and decoding,
 * and that an accepted path can be decoded back to the same file on disk.
 */
#include "playback/libvlc/MediaAddressPolicy.h"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/TemporaryDirectory.h"

namespace Tavro::Playback::LibVlc {
namespace {

TEST(MediaAddressPolicyTests, AcceptsHttpAndFilesInsideTheRootsOnly) {
    Testing::TemporaryDirectory root;
    Testing::TemporaryDirectory outside;
    std::filesystem::create_directories(root / "media");
    // By its text a path through this link lies inside the root, but it leads to the other folder.
    // It catches a check that compares text without resolving links.
    std::filesystem::create_symlink(outside.Path(), root / "link");
    // The second root is relative; the absolute one must keep working beside it.
    MediaAddressPolicy policy({root.Path(), std::filesystem::path("relative/ignored")});
    // The one form expected for several spellings below: a plain path, file: with one slash, the
    // host localhost, and a path with a step back. No clip.mp4 is created, so acceptance does not
    // depend on the file being there.
    const auto inRoot = MediaAddressPolicy::ToFileAddress(root / "media" / "clip.mp4");

    struct Case {
        std::string address;
        std::optional<MediaLocation> expected;
    };
    // The flag in the expected location is true for HTTP and false for files. Among the refused
    // ones, a%2 is a cut escape and %00 decodes to a zero byte, which would end a C string early.
    const Case cases[] = {
        {"http://127.0.0.1:8080/a b", std::nullopt},  // white space is never part of an address
        {"https://cdn.example/v/clip.mkv?t=1", MediaLocation{"https://cdn.example/v/clip.mkv?t=1", true}},
        {"HTTP://cdn.example/x", MediaLocation{"http://cdn.example/x", true}},
        {"http:///nohost", std::nullopt},
        {inRoot, MediaLocation{inRoot, false}},
        {(root / "media" / "clip.mp4").string(), MediaLocation{inRoot, false}},
        {"file:" + (root / "media" / "clip.mp4").string(), MediaLocation{inRoot, false}},
        {"file://localhost" + (root / "media" / "clip.mp4").string(), MediaLocation{inRoot, false}},
        {"file://" + (root / "media" / "x" / ".." / "clip.mp4").string(), MediaLocation{inRoot, false}},
        {"file://" + (root / "media" / ".." / ".." / "etc" / "passwd").string(), std::nullopt},
        {MediaAddressPolicy::ToFileAddress(root / "link" / "clip.mp4"), std::nullopt},  // leaves through a link
        {"file://" + root.Path().string(), std::nullopt},  // the root itself is no file
        {"file://otherhost/clip.mp4", std::nullopt},
        {"file://" + (root / "media" / "a%2").string(), std::nullopt},
        {"file://" + (root / "media" / "a%00b").string(), std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://host/clip.mp4", std::nullopt},
        {"rtsp://host/stream", std::nullopt},
        {"clip.mp4", std::nullopt},
        {"", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(policy.Accept(c.address), c.expected) << c.address;
}

TEST(MediaAddressPolicyTests, FileAddressesArePercentEncoded) {
    // The letter č is the two UTF-8 bytes C4 8D, so it becomes %C4%8D. Unencoded, # and ? would
    // start a fragment or a query and cut the file name short; the slashes stay.
    EXPECT_EQ(MediaAddressPolicy::ToFileAddress("/tmp/a b/č#?.srt"), "file:///tmp/a%20b/%C4%8D%23%3F.srt");
    EXPECT_EQ(MediaAddressPolicy::PercentDecode("a%20b%C4%8D"), "a b\xC4\x8D");
    // A malformed escape gives no result at all, rather than being passed through as text.
    EXPECT_EQ(MediaAddressPolicy::PercentDecode("bad%zz"), std::nullopt);
    EXPECT_EQ(MediaAddressPolicy::PercentDecode("cut%4"), std::nullopt);
}

TEST(MediaAddressPolicyTests, EncodedAddressRoundTripsToTheSameFile) {
    Testing::TemporaryDirectory root;
    const auto file = root / "titulky česky #1 (2024).srt";
    // The file must exist, because equivalent below looks at the files on disk.
    std::ofstream(file) << "1\n";
    MediaAddressPolicy policy({root.Path()});
    const auto location = policy.Accept(file.string());
    ASSERT_TRUE(location.has_value());
    const auto decoded = MediaAddressPolicy::PercentDecode(location->Address.substr(7));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(std::filesystem::equivalent(*decoded, file));
}

}  // namespace
}  // namespace Tavro::Playback::LibVlc

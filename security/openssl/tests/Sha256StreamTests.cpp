/*
 * Checks that the digest depends on the bytes and not on how they are split, that hashing a file
 * agrees with hashing the same bytes in memory, and that a finished digest refuses further use.
 * HexOf feeds a text in pieces of a chosen size for the first two.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/Errors.h"
#include "security/openssl/Sha256Stream.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Security::OpenSsl {
namespace {

// The piece size must be above zero, or the loop would not advance. An empty text makes no Update
// call, so it tests finishing a fresh digest.
std::string HexOf(const std::string& text, std::size_t pieceSize) {
    Sha256Stream digest;
    for (std::size_t i = 0; i < text.size(); i += pieceSize) {
        digest.Update(text.data() + i, std::min(pieceSize, text.size() - i));
    }
    return digest.FinishHex();
}

TEST(Sha256StreamTest, KnownDigestsWhateverThePieces) {
    struct Case {
        std::string input;
        const char* expected;
    };
    const std::string million(1'000'000, 'a');
    for (const auto& c : std::vector<Case>{
             {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}}) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{81920}}) {
            // A million one-byte updates would add time but little proof.
            if (c.input.size() > 1000 && piece == 1) continue;
            EXPECT_EQ(HexOf(c.input, piece), c.expected) << c.input.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(Sha256StreamTest, AFileIsHashedInFullAndAMissingOneIsAnInputError) {
    Testing::TemporaryDirectory folder;
    const auto path = folder.Path() / "package.bin";
    // Longer than one read buffer, and not a multiple of it.
    std::string content(Sha256Stream::FileBufferBytes * 2 + 123, '\0');
    // The pattern repeats every 251 bytes, which does not divide the buffer size, so a buffer
    // hashed twice or out of order would change the digest.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
    std::ofstream(path, std::ios::binary) << content;
    // The 163,963 bytes fill two buffers and leave 123 bytes, while the pieces of 4096 split them
    // differently.
    EXPECT_EQ(Sha256Stream::HashFileHex(path), HexOf(content, 4096));
    EXPECT_THROW(Sha256Stream::HashFileHex(folder.Path() / "missing.bin"), Core::IOException);
}

TEST(Sha256StreamTest, AFinishedDigestTakesNoMore) {
    Sha256Stream digest;
    digest.Update("a", 1);
    // Finishing through FinishHex must close the digest for Update and for Finish alike.
    digest.FinishHex();
    EXPECT_THROW(digest.Update("b", 1), Core::InvalidOperationException);
    EXPECT_THROW(digest.Finish(), Core::InvalidOperationException);
}

}  // namespace
}  // namespace Tavro::Security::OpenSsl

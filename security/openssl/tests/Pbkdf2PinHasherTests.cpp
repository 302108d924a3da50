/*
 * Checks the stored text of a hashed PIN and which texts verification accepts. The tests hash a
 * PIN with a real hasher, then verify it with right and wrong PINs, with another iteration count,
 * or after a field of the text was changed. The last test covers the constructor's range.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "security/openssl/Pbkdf2PinHasher.h"

namespace Tavro::Security::OpenSsl {
namespace {

using Core::ArgumentOutOfRangeException;

TEST(Pbkdf2PinHasher, StoredFormIsSaltedPbkdf2AndVerifiesOnlyTheSamePin) {
    const Pbkdf2PinHasher hasher;
    const std::string stored = hasher.HashPin("8264");
    // Unpadded base64 carries 6 bits a character, so the 16-byte salt takes 22 characters and the
    // 32-byte result 43.
    EXPECT_TRUE(std::regex_match(stored, std::regex(R"(pbkdf2-sha256\$150000\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})")))
        << stored;
    EXPECT_EQ(stored.find("8264"), std::string::npos);
    EXPECT_TRUE(hasher.VerifyPin("8264", stored));
    // Includes a shortened, a lengthened and a space-prefixed PIN, so cutting or trimming the
    // input would show up here.
    for (const std::string wrong : {"8265", "0000", "826", "82640", "", " 8264"}) {
        EXPECT_FALSE(hasher.VerifyPin(wrong, stored)) << wrong;
    }
    const std::string again = hasher.HashPin("8264");
    EXPECT_NE(again, stored) << "every hash has its own salt";
    EXPECT_TRUE(hasher.VerifyPin("8264", again));
}

TEST(Pbkdf2PinHasher, VerifiesHashesMadeWithAnotherIterationCount) {
    const Pbkdf2PinHasher strong(200'000);
    const std::string stored = strong.HashPin("1357");
    EXPECT_NE(stored.find("$200000$"), std::string::npos);
    // The verifying hasher has the default 150,000 iterations, so this passes only if the count
    // comes from the stored text.
    EXPECT_TRUE(Pbkdf2PinHasher().VerifyPin("1357", stored));
}

TEST(Pbkdf2PinHasher, MalformedOrWeakenedStoredTextsNeverMatch) {
    const Pbkdf2PinHasher hasher;
    const std::string good = hasher.HashPin("2468");
    // Splits at each '$', which base64 does not use, into scheme, iterations, salt and hash.
    const auto parts = [&] {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t at; (at = good.find('$', start)) != std::string::npos; start = at + 1) {
            result.push_back(good.substr(start, at - start));
        }
        result.push_back(good.substr(start));
        return result;
    }();
    // Stops the test here on a wrong count, as the cases below index parts[2] and parts[3].
    ASSERT_EQ(parts.size(), 4u);
    // Most cases keep the real salt and hash and spoil one field, so a refusal points at that
    // field. The padded hash shows that even harmless "==" is not accepted.
    const std::vector<std::string> cases = {
        "",
        "2468",
        "pbkdf2-sha256",
        "pbkdf2-sha1$150000$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$1000$" + parts[2] + "$" + parts[3],       // too few iterations to be accepted
        "pbkdf2-sha256$99999999$" + parts[2] + "$" + parts[3],   // too many: would stall the check
        "pbkdf2-sha256$15e4$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$150000$$" + parts[3],
        "pbkdf2-sha256$150000$" + parts[2] + "$" + parts[3].substr(0, 20),
        "pbkdf2-sha256$150000$" + parts[2] + "$" + parts[3] + "==",
        "pbkdf2-sha256$150000$" + parts[2] + "$" + parts[3] + "$extra",
        "pbkdf2-sha256$150000$!!!!$" + parts[3],
    };
    for (const auto& stored : cases) {
        EXPECT_FALSE(hasher.VerifyPin("2468", stored)) << stored;
    }
}

TEST(Pbkdf2PinHasher, IterationCountMustBeStrong) {
    // One below the minimum and one above the maximum are refused, while the minimum itself is
    // allowed.
    EXPECT_THROW(Pbkdf2PinHasher(99'999), ArgumentOutOfRangeException);
    EXPECT_THROW(Pbkdf2PinHasher(0), ArgumentOutOfRangeException);
    EXPECT_THROW(Pbkdf2PinHasher(10'000'001), ArgumentOutOfRangeException);
    EXPECT_NO_THROW(Pbkdf2PinHasher(100'000));
}

}  // namespace
}  // namespace Tavro::Security::OpenSsl

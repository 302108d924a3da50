/*
 * Pins the salted MD5 crypt string, the hex password field and the log-in digest of
 * WebsharePasswordHash to fixed values. No server or client takes part, so a failure here points
 * at the hashing itself. The password digests for secret with AbCd1234 and heslo with Xy9 are the
 * same values the stream source tests expect in the form fields the client sends.
 */
#include <gtest/gtest.h>

#include "sources/webshare/WebsharePasswordHash.h"

namespace {

using Tavro::Sources::Webshare::WebsharePasswordHash;

TEST(WebsharePasswordHashTest, Md5CryptMatchesTheClassicAlgorithm) {
    struct Case {
        const char* password;
        const char* salt;
        const char* expected;
    };
    for (const Case c : {Case{"secret", "AbCd1234", "$1$AbCd1234$.jW7dWqIG8p9UzaDAwC4f/"},
                         Case{"secret", "", "$1$$ysVNzQc4CTMkp5daOdZ.3/"},
                         Case{"heslo", "Xy9", "$1$Xy9$f.E.dOI/.6u6ZoRhBjtJG1"},
                         // Only eight salt characters count, and a "$1$" prefix or a '$' ends it.
                         Case{"secret", "AbCd1234EXTRA", "$1$AbCd1234$.jW7dWqIG8p9UzaDAwC4f/"},
                         Case{"secret", "$1$AbCd1234$rest", "$1$AbCd1234$.jW7dWqIG8p9UzaDAwC4f/"}}) {
        EXPECT_EQ(WebsharePasswordHash::Md5Crypt(c.password, c.salt), c.expected) << c.password << " / " << c.salt;
    }
}

TEST(WebsharePasswordHashTest, LogInFieldsAreLowerCaseHexDigests) {
    EXPECT_EQ(WebsharePasswordHash::PasswordField("secret", "AbCd1234"), "ca2862a0a98d47ce3c2451c7f310d0f2cc88f3ef");
    EXPECT_EQ(WebsharePasswordHash::PasswordField("heslo", "Xy9"), "8c48e81b026db40f547a05bee575bc839a39f99d");
    EXPECT_EQ(WebsharePasswordHash::LoginDigest("alice", "secret"), "86635685919f3da73c03df4f4524cc69");
}

TEST(WebsharePasswordHashTest, LongAndNonAsciiPasswordsHash) {
    // Longer than one MD5 block of the alternate sum, and UTF-8 bytes.
    const std::string longPassword(40, 'p');
    const std::string crypt = WebsharePasswordHash::Md5Crypt(longPassword, "salt");
    EXPECT_EQ(crypt.substr(0, 8), "$1$salt$");
    // A 128-bit digest at six bits a character takes 22 characters, after the eight of "$1$salt$".
    EXPECT_EQ(crypt.size(), 8u + 22u);
    // The accented word is 13 bytes long and its plain spelling 9. Stripping accents before
    // hashing would make the two digests equal.
    EXPECT_NE(WebsharePasswordHash::PasswordField("\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", "s"),
              WebsharePasswordHash::PasswordField("zlutoucky", "s"));
}

}  // namespace

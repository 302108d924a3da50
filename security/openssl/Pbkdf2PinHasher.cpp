/*
 * Hashes PINs with PBKDF2-HMAC-SHA256 and verifies them against a stored text. Hashing draws a
 * random salt, derives 32 bytes and joins scheme, iteration count, salt and hash with '$'.
 * Verification splits that text, checks every part, derives again with the stored salt and count,
 * and compares the results. Malformed stored text yields false, while a failure in OpenSSL's
 * derivation or random generator throws.
 */
#include "security/openssl/Pbkdf2PinHasher.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/Errors.h"

namespace Tavro::Security::OpenSsl {

namespace {

constexpr std::string_view Scheme = "pbkdf2-sha256";
constexpr std::size_t SaltBytes = 16;
constexpr std::size_t HashBytes = 32;
// A character's position is its six-bit value. '$' is not among them, so it can separate the
// stored parts without ambiguity.
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Wipes a buffer when it goes out of scope.
template <std::size_t N>
struct SecretBytes {
    std::array<unsigned char, N> Bytes{};
    // OPENSSL_cleanse is used because a plain memset just before the buffer dies may be optimized
    // away. As a destructor it also runs when an exception leaves the scope.
    ~SecretBytes() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

std::string Base64(const unsigned char* data, std::size_t size) {
    std::string text;
    std::size_t i = 0;
    // Three bytes become four characters: 4D 61 6E gives the values 19, 22, 5 and 46, so "TWFu".
    for (; i + 3 <= size; i += 3) {
        const unsigned value = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        text += Alphabet[(value >> 18) & 63];
        text += Alphabet[(value >> 12) & 63];
        text += Alphabet[(value >> 6) & 63];
        text += Alphabet[value & 63];
    }
    // One byte left over gives two characters and two bytes give three, with no '=' padding. The
    // 16-byte salt thus takes 22 characters and the 32-byte hash 43.
    if (size - i == 1) {
        const unsigned value = data[i] << 16;
        text += Alphabet[(value >> 18) & 63];
        text += Alphabet[(value >> 12) & 63];
    } else if (size - i == 2) {
        const unsigned value = (data[i] << 16) | (data[i + 1] << 8);
        text += Alphabet[(value >> 18) & 63];
        text += Alphabet[(value >> 12) & 63];
        text += Alphabet[(value >> 6) & 63];
    }
    return text;
}

// Unpadded base64 back to bytes; none for anything else.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
    std::vector<unsigned char> bytes;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        // The length of 64 leaves out the array's terminating zero, so a zero character in the
        // text is rejected like any other foreign one.
        const char* at = std::char_traits<char>::find(Alphabet, 64, c);
        if (at == nullptr) return std::nullopt;
        value = (value << 6) | static_cast<unsigned>(at - Alphabet);
        bits += 6;
        if (bits >= 8) {
            // For "TQ" the values 19 and 16 make 1232 with 12 bits; 4 bits remain and 1232 >> 4 is
            // 4D. Older high bits may overflow out of value harmlessly, since only the low bits
            // are still needed.
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((value >> bits) & 0xFF));
        }
    }
    if (bits >= 6) return std::nullopt;  // a lone trailing character carries no byte
    return bytes;
}

// The buffer at out must have room for HashBytes bytes. A failure throws, so it also passes
// through VerifyPin as an exception instead of looking like a wrong PIN.
void Derive(const std::string& pin, const unsigned char* salt, std::size_t saltSize, std::int32_t iterations,
            unsigned char* out) {
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt, static_cast<int>(saltSize), iterations,
                          EVP_sha256(), static_cast<int>(HashBytes), out) != 1) {
        throw Core::InvalidOperationException("The PIN could not be hashed.");
    }
}

// The parts are views into text, which must outlive them. Empty parts are kept: "a$$b" gives
// three, and a text without the separator gives one.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

Pbkdf2PinHasher::Pbkdf2PinHasher(std::int32_t iterations) : m_iterations(iterations) {
    if (iterations < MinimumIterations || iterations > MaximumIterations) {
        throw Core::ArgumentOutOfRangeException("iterations", "The iteration count must be 100000 to 10000000.");
    }
}

std::string Pbkdf2PinHasher::HashPin(const std::string& pin) const {
    // The salt is stored in the clear as part of the result, so it needs no wiping buffer.
    std::array<unsigned char, SaltBytes> salt{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        throw Core::InvalidOperationException("No random salt could be made for the PIN.");
    }
    SecretBytes<HashBytes> hash;
    Derive(pin, salt.data(), salt.size(), m_iterations, hash.Bytes.data());
    // The count is written along with the hash, so hashes made with another setting can still be
    // verified.
    return std::string(Scheme) + "$" + std::to_string(m_iterations) + "$" + Base64(salt.data(), salt.size()) + "$" +
           Base64(hash.Bytes.data(), hash.Bytes.size());
}

bool Pbkdf2PinHasher::VerifyPin(const std::string& pin, const std::string& storedHash) const {
    const auto parts = Split(storedHash, '$');
    if (parts.size() != 4 || parts[0] != Scheme) return false;
    std::int32_t iterations = 0;
    const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // from_chars stops at the first character that is no digit, so the end must be compared too:
    // "100000x" is refused.
    if (error != std::errc() || end != parts[1].data() + parts[1].size()) return false;
    // The range is checked before deriving, because the stored count decides how much work Derive
    // does.
    if (iterations < MinimumIterations || iterations > MaximumIterations) return false;
    const auto salt = FromBase64(parts[2]);
    const auto expected = FromBase64(parts[3]);
    // A salt of any length but zero is accepted, while the hash must be exactly 32 bytes because
    // the comparison below reads that many.
    if (!salt || salt->empty() || !expected || expected->size() != HashBytes) return false;
    SecretBytes<HashBytes> actual;
    Derive(pin, salt->data(), salt->size(), iterations, actual.Bytes.data());
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not show how
    // much of the hash matched.
    return CRYPTO_memcmp(actual.Bytes.data(), expected->data(), HashBytes) == 0;
}

}  // namespace Tavro::Security::OpenSsl

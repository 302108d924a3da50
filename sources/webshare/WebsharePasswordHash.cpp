/*
 * Derives the log-in and file password fields with OpenSSL digests. The password field chains two
 * steps: the salted MD5-crypt string is built first, then its text is hashed with SHA-1 and
 * written as hex. The log-in digest is a single MD5 over joined text and takes no salt. Every hash
 * runs in its own short-lived context, which is fed in order and finished once.
 */
#include "sources/webshare/WebsharePasswordHash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

#include "sources/webshare/WebshareProtocol.h"

namespace Tavro::Sources::Webshare {

namespace {

using Md5 = std::array<unsigned char, 16>;

class Digest {
public:
    explicit Digest(const EVP_MD* type) : m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        if (!m_context || EVP_DigestInit_ex(m_context.get(), type, nullptr) != 1) {
            throw std::runtime_error("The message digest is not available.");
        }
    }
    Digest& Add(std::string_view bytes) {
        EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size());
        return *this;
    }
    Digest& Add(const unsigned char* bytes, std::size_t length) {
        EVP_DigestUpdate(m_context.get(), bytes, length);
        return *this;
    }
    std::string Finish() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context.get(), out, &length);
        return std::string(reinterpret_cast<const char*>(out), length);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_context;
};

// Finishes the digest, so it takes no more input afterwards. It must be an MD5 one, since 16 bytes
// are copied unconditionally.
Md5 Md5Of(Digest& digest) {
    const std::string bytes = digest.Finish();
    Md5 out{};
    std::copy_n(reinterpret_cast<const unsigned char*>(bytes.data()), out.size(), out.begin());
    return out;
}

std::string Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte from 0x80 up would give a negative
        // index.
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

// Emits the lowest six bits first, so value 1 with count 2 gives "/.".
void To64(std::string& out, unsigned long value, int count) {
    static constexpr char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    while (count-- > 0) {
        out.push_back(alphabet[value & 0x3F]);
        value >>= 6;
    }
}

}  // namespace

std::string WebsharePasswordHash::Md5Crypt(std::string_view password, std::string_view salt) {
    constexpr std::string_view magic = "$1$";
    if (salt.starts_with(magic)) salt.remove_prefix(magic.size());
    // Accepts a bare salt or a whole crypt string: "$1$abcdefghij$xyz" is cut to "abcdefghij",
    // then to "abcdefgh".
    salt = salt.substr(0, std::min(salt.find('$'), salt.size()));
    salt = salt.substr(0, std::min<std::size_t>(salt.size(), 8));

    Digest context(EVP_md5());
    context.Add(password).Add(magic).Add(salt);
    Digest alternate(EVP_md5());
    alternate.Add(password).Add(salt).Add(password);
    const Md5 alternateSum = Md5Of(alternate);
    // Adds as many bytes of the alternate sum as the password has, repeating it: 20 password bytes
    // take 16, then 4.
    for (std::size_t left = password.size(); left > 0; left -= std::min<std::size_t>(left, 16)) {
        context.Add(alternateSum.data(), std::min<std::size_t>(left, 16));
    }
    static constexpr unsigned char zero = 0;
    // Walks the bits of the length from the lowest: length 6 (binary 110) adds the first
    // character, then zero, zero. An empty password skips the loop.
    for (std::size_t bits = password.size(); bits != 0; bits >>= 1) {
        if (bits & 1) {
            context.Add(&zero, 1);
        } else {
            context.Add(password.substr(0, 1));
        }
    }
    Md5 sum = Md5Of(context);

    // 1000 rounds that mix password, salt and the running sum.
    for (int round = 0; round < 1000; ++round) {
        // The order of the parts matters: round 0 hashes sum, password; round 1 hashes password,
        // salt, password, sum.
        Digest step(EVP_md5());
        if (round & 1) {
            step.Add(password);
        } else {
            step.Add(sum.data(), sum.size());
        }
        if (round % 3) step.Add(salt);
        if (round % 7) step.Add(password);
        if (round & 1) {
            step.Add(sum.data(), sum.size());
        } else {
            step.Add(password);
        }
        sum = Md5Of(step);
    }

    std::string out;
    out.reserve(magic.size() + salt.size() + 1 + 22);
    out.append(magic).append(salt).push_back('$');
    // The byte order is part of the format. Five triples give 20 characters and the leftover byte
    // 11 gives two, 22 in all.
    To64(out, (static_cast<unsigned long>(sum[0]) << 16) | (sum[6] << 8) | sum[12], 4);
    To64(out, (static_cast<unsigned long>(sum[1]) << 16) | (sum[7] << 8) | sum[13], 4);
    To64(out, (static_cast<unsigned long>(sum[2]) << 16) | (sum[8] << 8) | sum[14], 4);
    To64(out, (static_cast<unsigned long>(sum[3]) << 16) | (sum[9] << 8) | sum[15], 4);
    To64(out, (static_cast<unsigned long>(sum[4]) << 16) | (sum[10] << 8) | sum[5], 4);
    To64(out, sum[11], 2);
    return out;
}

std::string WebsharePasswordHash::PasswordField(std::string_view password, std::string_view salt) {
    Digest sha1(EVP_sha1());
    return Hex(sha1.Add(Md5Crypt(password, salt)).Finish());
}

std::string WebsharePasswordHash::LoginDigest(std::string_view userName, std::string_view password) {
    Digest md5(EVP_md5());
    return Hex(md5.Add(userName).Add(":").Add(WebshareProtocol::DigestRealm).Add(":").Add(password).Finish());
}

}  // namespace Tavro::Sources::Webshare

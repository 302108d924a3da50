/*
 * Wraps an OpenSSL digest context so that a SHA-256 can be fed in pieces and read once. The
 * constructor starts the digest, Update adds bytes, and Finish or FinishHex ends it for good. The
 * Finished flag keeps that order, and each call out of turn throws. HashFileHex runs the whole
 * sequence over a file.
 */
#include "security/openssl/Sha256Stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "core/Errors.h"

namespace Tavro::Security::OpenSsl {

struct Sha256Stream::Context {
    EVP_MD_CTX* Digest = nullptr;
    bool Finished = false;
    ~Context() {
        // Also runs when the Sha256Stream constructor throws, since m_context is complete by then
        // and the outer destructor would not run.
        if (Digest) EVP_MD_CTX_free(Digest);
    }
};

Sha256Stream::Sha256Stream() : m_context(std::make_unique<Context>()) {
    m_context->Digest = EVP_MD_CTX_new();
    if (!m_context->Digest || EVP_DigestInit_ex(m_context->Digest, EVP_sha256(), nullptr) != 1) {
        throw Core::InvalidOperationException("The SHA-256 digest could not be started.");
    }
}

// Defaulted here because unique_ptr needs the complete Context to delete it, and the header only
// declares it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(const void* data, std::size_t size) {
    // Checked before the size, so even an empty update throws once the digest is finished.
    if (m_context->Finished) throw Core::InvalidOperationException("The digest is already finished.");
    // Comes before the null check, so an empty buffer may pass a null pointer.
    if (size == 0) return;
    if (!data) throw Core::ArgumentNullException("data");
    if (EVP_DigestUpdate(m_context->Digest, data, size) != 1) {
        throw Core::InvalidOperationException("The SHA-256 digest could not take the data.");
    }
}

std::array<std::uint8_t, Sha256Stream::DigestBytes> Sha256Stream::Finish() {
    if (m_context->Finished) throw Core::InvalidOperationException("The digest is already finished.");
    // Set before the final step, so a digest that failed to finish cannot be fed or finished
    // again.
    m_context->Finished = true;
    std::array<std::uint8_t, DigestBytes> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->Digest, digest.data(), &length) != 1 || length != DigestBytes) {
        throw Core::InvalidOperationException("The SHA-256 digest could not be finished.");
    }
    return digest;
}

std::string Sha256Stream::FinishHex() {
    static constexpr char Digits[] = "0123456789abcdef";
    const auto digest = Finish();
    std::string text;
    text.reserve(DigestBytes * 2);
    for (std::uint8_t byte : digest) {
        // High half first: 0x0A gives "0a".
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

std::string Sha256Stream::HashFileHex(const std::filesystem::path& path, Core::CancellationToken token) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Core::IOException("The file cannot be opened for its digest: " + std::string(std::strerror(errno)));
    // Closes the descriptor on each way out, including cancellation and read errors.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    Sha256Stream digest;
    std::vector<char> buffer(FileBufferBytes);
    while (true) {
        token.ThrowIfCancellationRequested();
        const ssize_t read = ::read(fd, buffer.data(), buffer.size());
        if (read < 0) {
            // A signal interrupted the read before any data came; the retry passes the
            // cancellation check again.
            if (errno == EINTR) continue;
            throw Core::IOException("The file cannot be read for its digest: " + std::string(std::strerror(errno)));
        }
        if (read == 0) break;
        digest.Update(buffer.data(), static_cast<std::size_t>(read));
    }
    return digest.FinishHex();
}

}  // namespace Tavro::Security::OpenSsl

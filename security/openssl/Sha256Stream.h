#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/async/CancellationToken.h"

namespace Tavro::Security::OpenSsl {

// SHA-256 over OpenSSL's EVP digest, fed piece by piece, so a large file is never held in memory.
// One object per digest; not thread-safe.
class Sha256Stream {
public:
    static constexpr std::size_t DigestBytes = 32;
    // The read buffer of HashFileHex.
    static constexpr std::size_t FileBufferBytes = 81920;

    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    // Adds bytes; after Finish an InvalidOperationException.
    void Update(const void* data, std::size_t size);
    // The digest of everything added; only once.
    std::array<std::uint8_t, DigestBytes> Finish();
    // Finish as 64 lower-case hexadecimal digits.
    std::string FinishHex();

    // The digest of a file's whole content as lower-case hexadecimal digits, read with one buffer of
    // FileBufferBytes. Blocks: call it off the main thread. IOException when the file cannot be
    // opened or read; OperationCanceledException when the token fires between two reads.
    static std::string HashFileHex(const std::filesystem::path& path, Core::CancellationToken token = {});

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace Tavro::Security::OpenSsl

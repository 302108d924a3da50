#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/http/IHttpClient.h"

namespace Tavro::Core {

// The file hash subtitle services match videos by: the 64-bit sum of the file size and of the
// little-endian 64-bit words of the first and the last 64 KiB, as 16 lower-case hexadecimal digits.
struct StreamFileHash {
    static constexpr std::int64_t ChunkBytes = 64 * 1024;

    std::string Hash;
    std::int64_t SizeBytes = 0;

    // Reads the two ends of the stream with two Range requests. None when the address is not
    // http(s), the size cannot be learnt, the file is smaller than 128 KiB or the server ignores
    // the range. HTTP failures raise the HTTP error; an empty address is an argument error.
    static Task<std::optional<StreamFileHash>> ComputeAsync(std::shared_ptr<IHttpClient> httpClient, std::string address,
                                                            CancellationToken cancellationToken = {});

    // The hash of a size and the two 64 KiB ends (each exactly ChunkBytes long).
    static std::string Combine(std::int64_t size, const std::string& head, const std::string& tail);

    bool operator==(const StreamFileHash&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tavro::Core {

// SHA-256 (FIPS 180-4) of bytes, for names derived from keys; not for secrets.
class Sha256 {
public:
    static std::array<std::uint8_t, 32> Digest(std::string_view data);
    // The digest as 64 lower-case hexadecimal digits.
    static std::string HexDigest(std::string_view data);
};

}  // namespace Tavro::Core

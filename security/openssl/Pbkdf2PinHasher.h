#pragma once

#include <cstdint>
#include <string>

#include "core/profiles/IPinHasher.h"

namespace Tavro::Security::OpenSsl {

// IPinHasher over OpenSSL: PBKDF2-HMAC-SHA256 with a 16-byte salt from OpenSSL's random generator
// and a 32-byte result, stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>" (unpadded base64).
// Verification recomputes with the stored salt and iteration count and compares in constant time.
// Stored iteration counts outside MinimumIterations .. MaximumIterations are refused as malformed,
// so a tampered record can neither weaken the check nor make it run for ever.
class Pbkdf2PinHasher : public Core::IPinHasher {
public:
    static constexpr std::int32_t MinimumIterations = 100'000;
    static constexpr std::int32_t MaximumIterations = 10'000'000;
    static constexpr std::int32_t DefaultIterations = 150'000;

    // Fewer than MinimumIterations (or more than MaximumIterations) is an argument error.
    explicit Pbkdf2PinHasher(std::int32_t iterations = DefaultIterations);

    std::string HashPin(const std::string& pin) const override;
    bool VerifyPin(const std::string& pin, const std::string& storedHash) const override;

private:
    std::int32_t m_iterations;
};

}  // namespace Tavro::Security::OpenSsl

#pragma once

#include <string>

namespace Tavro::Core {

// Turns a PIN into the text that is stored for it, and checks a PIN against that text. The stored
// form is a salted, deliberately slow hash ("pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and
// hash in unpadded base64); the PIN itself is never kept. Both operations take noticeable time and
// must not run on the main thread. Thread-safe.
class IPinHasher {
public:
    virtual ~IPinHasher() = default;

    // A new hash of the PIN under a new random salt.
    virtual std::string HashPin(const std::string& pin) const = 0;
    // True when the PIN hashes to the stored text; the comparison takes the same time wherever the
    // texts differ. A malformed stored text gives false.
    virtual bool VerifyPin(const std::string& pin, const std::string& storedHash) const = 0;
};

}  // namespace Tavro::Core

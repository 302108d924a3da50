#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Tavro::BackendServices::Contracts {

// The fresh value of one pairing session: an ephemeral X25519 key pair made on the device
// (PairingProtocol::CreateClientValue). The private key never leaves the process: it is not
// written to any text, log or store, and its bytes are wiped when the value goes.
class PairingClientValue {
public:
    // No key (the answer read from the wire carries none).
    PairingClientValue() = default;
    PairingClientValue(const PairingClientValue&) = default;
    PairingClientValue(PairingClientValue&&) noexcept = default;
    PairingClientValue& operator=(const PairingClientValue&) = default;
    PairingClientValue& operator=(PairingClientValue&&) noexcept = default;
    ~PairingClientValue();

    bool IsEmpty() const noexcept { return !m_hasKey; }
    // The public key, base64url without padding (43 characters); "" without a key.
    std::string PublicKey() const;

    bool operator==(const PairingClientValue&) const = default;

private:
    friend class PairingProtocol;
    std::array<std::uint8_t, 32> m_privateKey{};
    std::array<std::uint8_t, 32> m_publicKey{};
    bool m_hasKey = false;
};

// The part of the session keys that stays on the device and opens the confirmed answer: the
// session the answer belongs to and the key pair.
struct PairingKeptPart {
    std::string SessionId;
    PairingClientValue KeyPair;

    bool operator==(const PairingKeptPart&) const = default;
};

// The key record of one session.
struct PairingKeys {
    PairingKeptPart KeptPart;
    // Sent with every poll: the public key, base64url.
    std::string SendablePart;

    bool operator==(const PairingKeys&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

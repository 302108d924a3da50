#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavro::BackendServices::Contracts {

// A confirmed poll's body: the payload sealed for this device. All three members are base64url:
// {"senderKey": "<X25519 public key of the sender>", "nonce": "<12 bytes>",
//  "ciphertext": "<AES-256-GCM ciphertext followed by its 16-byte tag>"}.
// Only PairingProtocol::DecodePayload reads it.
struct PairingPollAnswer {
    std::string SenderKey;
    std::string Nonce;
    std::string Ciphertext;

    // None for JSON null; JsonFormatException when it is not JSON, not an object or a member is
    // not a text. Absent members read as "" (and then fail to decode).
    static std::optional<PairingPollAnswer> Parse(std::string_view json);
    std::string ToJson() const;

    bool operator==(const PairingPollAnswer&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

#pragma once

// The pairing operations over the wire records: the link and the code the viewer sees, the
// session check, the poll path, and the end-to-end encryption of the payload.
//
// Encryption: the device makes an ephemeral X25519 key pair per session and sends its public key
// with every poll. The sender (the pairing page on the viewer's other device) makes its own
// ephemeral pair, computes the X25519 shared secret, derives a 32-byte key with HKDF-SHA256
// (no salt; info = "tavro-pairing-v1" || device public key || sender public key) and seals the
// payload JSON with AES-256-GCM under a random 12-byte nonce, the session id being the associated
// data. The backend only relays the sealed answer. The code text is a digest of the session id
// and the device's public key, so the sender can check that the key it seals for is the one this
// device shows.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "backend/contracts/BackendAddress.h"
#include "backend/contracts/PairingClientValue.h"
#include "backend/contracts/PairingPayload.h"
#include "backend/contracts/PairingPollAnswer.h"
#include "backend/contracts/PairingSession.h"
#include "backend/contracts/PairingSessionAnswer.h"

namespace Tavro::BackendServices::Contracts {

class PairingProtocol {
public:
    // The session resource, relative to the base address (POST starts a session).
    static constexpr std::string_view SessionsPath = "pairing/sessions";
    // The pairing page at the backend's origin.
    static constexpr std::string_view PairingPagePath = "/pair";

    // "<origin>/pair?code=<code, percent-encoded>".
    static std::string PairingLink(const BackendAddress& baseAddress, std::string_view code);

    // An id of 8 to 64 characters A-Z, a-z, 0-9, '_' and '-' (so the poll path cannot leave the
    // session resource).
    static bool IsValidSessionId(std::string_view id);
    // A valid id and an expiry after `now` (the process clock's wall time when not given).
    static bool IsUsable(const PairingSession& session);
    static bool IsUsable(const PairingSession& session, std::chrono::system_clock::time_point now);

    // A new X25519 key pair.
    static PairingClientValue CreateClientValue();
    // "XXXX-XXXX" (Crockford base 32) from the answer's session id and the device's public key.
    // An invalid id or an empty client value is an argument error.
    static std::string CodeText(const PairingSessionAnswer& answer);
    // The session's key record. An invalid id or an empty value is an argument error.
    static PairingKeys DeriveKeys(const PairingSession& session, const PairingClientValue& value);
    // "pairing/sessions/<id>/poll". An invalid id is an argument error.
    static std::string PollPath(const PairingSession& session);

    // Opens a sealed answer with the kept part; none for anything that does not authenticate or
    // does not hold a payload (wrong key, another session, a changed byte, bad encodings).
    static std::optional<PairingPayload> DecodePayload(const PairingPollAnswer& answer, const PairingKeptPart& keptPart);

    // The sender's half: seals `plaintext` for the device whose public key (base64url) is given.
    // An unusable key or session id is an argument error.
    static PairingPollAnswer Seal(std::string_view plaintext, std::string_view sessionId, std::string_view clientKey);
};

}  // namespace Tavro::BackendServices::Contracts

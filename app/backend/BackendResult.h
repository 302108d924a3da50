#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "backend/contracts/PairingClientValue.h"
#include "backend/contracts/PairingPayload.h"
#include "backend/contracts/PairingSession.h"

namespace Tavro::App {

// The handle of one pairing session, held by the pairing step and passed back to every poll. Its
// keys hold the session's private key: it lives in memory only and is never logged or stored.
struct BackendResult {
    BackendServices::Contracts::PairingSession Session;
    // The code the viewer enters, or that the link carries.
    std::string UserCode;
    BackendServices::Contracts::PairingKeys Keys;
    std::chrono::system_clock::time_point ExpiresAt;

    bool operator==(const BackendResult&) const = default;
};

// The outcome of one poll. The caller stops on Completed, Expired and Invalid, and polls again
// after Pending and Unavailable.
enum class PairingPollStatus : std::int32_t {
    Pending = 0,      // 204: not confirmed yet
    Completed = 1,    // 200 with a payload that opened
    Expired = 2,      // 404, or another status that is neither a success nor a passing trouble
    Invalid = 3,      // 200 with JSON null, or an answer that does not open
    Unavailable = 4,  // no address, transport failure, HTTP time-out, malformed JSON, 429 or 5xx
};

struct PairingPollResult {
    PairingPollStatus Status = PairingPollStatus::Unavailable;
    // Present only with Completed.
    std::optional<BackendServices::Contracts::PairingPayload> Payload;

    bool operator==(const PairingPollResult&) const = default;
};

}  // namespace Tavro::App

#pragma once

#include <chrono>
#include <string>

namespace Tavro::BackendServices::Contracts {

// One pairing session as the backend describes it. JSON: {"id": "…", "expiresAt": "<ISO 8601
// date-time with offset>"}.
struct PairingSession {
    std::string Id;
    std::chrono::system_clock::time_point ExpiresAt;

    bool operator==(const PairingSession&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

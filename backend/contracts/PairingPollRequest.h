#pragma once

#include <string>

namespace Tavro::BackendServices::Contracts {

// The body of a poll (POST pairing/sessions/{id}/poll): {"clientKey": "<base64url public key>"}.
struct PairingPollRequest {
    std::string ClientKey;

    std::string ToJson() const;

    bool operator==(const PairingPollRequest&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

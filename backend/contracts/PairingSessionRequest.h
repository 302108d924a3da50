#pragma once

#include <string>

namespace Tavro::BackendServices::Contracts {

// The body that starts a pairing session (POST pairing/sessions): {"restart": true}. The flag
// tells the backend that the device restarts after a delivery that signed it in.
struct PairingSessionRequest {
    bool Restart = false;

    std::string ToJson() const;

    bool operator==(const PairingSessionRequest&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

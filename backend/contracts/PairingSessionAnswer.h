#pragma once

#include <optional>
#include <string_view>

#include "backend/contracts/PairingClientValue.h"
#include "backend/contracts/PairingSession.h"

namespace Tavro::BackendServices::Contracts {

// The backend's answer to a session request: {"session": {"id": "…", "expiresAt": "…"}}. The
// same shape, with the device's fresh value as its second member, is what the code text is made
// from; the wire never carries that member.
struct PairingSessionAnswer {
    PairingSession Session;
    PairingClientValue Client;

    // None for JSON null or an answer without a session; JsonFormatException when it is not JSON,
    // not an object, a member has another type or the expiry is not a date-time with offset.
    static std::optional<PairingSessionAnswer> Parse(std::string_view json);

    bool operator==(const PairingSessionAnswer&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::BackendServices::Contracts {

// One named value of a pairing payload. Values are secrets or the viewer's settings: never log them.
struct PairingEntry {
    std::string Name;
    std::string Value;

    bool operator==(const PairingEntry&) const = default;
};

// What the viewer sent from another device: plain settings and account credentials, each group
// in the order sent. The decrypted JSON:
// {"settings": [{"name": "…", "value": "…"}, …], "credentials": [{"name": "…", "value": "…"}, …]}.
struct PairingPayload {
    std::vector<PairingEntry> Settings;
    std::vector<PairingEntry> Credentials;

    // Every entry: the settings, then the credentials.
    std::vector<PairingEntry> Entries() const;
    // The settings group (true) or the credentials group (false).
    const std::vector<PairingEntry>& GroupEntries(bool settings) const;
    // The value of the first entry of that name (ordinal), or none.
    std::optional<std::string> ValueOf(std::string_view name) const;

    // None unless the text is that shape: an object whose two members (either may be absent) are
    // arrays of objects with a non-empty text name and a text value.
    static std::optional<PairingPayload> Parse(std::string_view json);
    std::string ToJson() const;

    bool operator==(const PairingPayload&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

/*
 * Converts the pairing payload between JSON and two ordered lists of entries. Reading is all or
 * nothing: ReadGroup reports a bad shape as false and Parse turns that into no payload, without
 * throwing. WriteGroup produces the shape that ReadGroup accepts.
 */
#include "backend/contracts/PairingPayload.h"

#include <nlohmann/json.hpp>

namespace Tavro::BackendServices::Contracts {

namespace {

// An absent or null group succeeds and leaves out empty. On failure out may already hold earlier
// entries, so the caller has to discard it, as Parse does.
bool ReadGroup(const nlohmann::json& body, const char* name, std::vector<PairingEntry>& out) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const auto& item : *it) {
        if (!item.is_object()) return false;
        const auto entryName = item.find("name");
        const auto entryValue = item.find("value");
        if (entryName == item.end() || !entryName->is_string() || entryValue == item.end() ||
            !entryValue->is_string()) {
            return false;
        }
        PairingEntry entry{entryName->get<std::string>(), entryValue->get<std::string>()};
        if (entry.Name.empty()) return false;
        out.push_back(std::move(entry));
    }
    return true;
}

nlohmann::json WriteGroup(const std::vector<PairingEntry>& entries) {
    // Starting from an explicit array makes an empty group "[]" and not null.
    nlohmann::json group = nlohmann::json::array();
    for (const auto& entry : entries) group.push_back({{"name", entry.Name}, {"value", entry.Value}});
    return group;
}

}  // namespace

std::vector<PairingEntry> PairingPayload::Entries() const {
    std::vector<PairingEntry> all = Settings;
    all.insert(all.end(), Credentials.begin(), Credentials.end());
    return all;
}

const std::vector<PairingEntry>& PairingPayload::GroupEntries(bool settings) const {
    return settings ? Settings : Credentials;
}

// Settings are searched first, so a name present in both groups gives the setting's value.
std::optional<std::string> PairingPayload::ValueOf(std::string_view name) const {
    for (const auto* group : {&Settings, &Credentials}) {
        for (const auto& entry : *group) {
            if (entry.Name == name) return entry.Value;
        }
    }
    return std::nullopt;
}

std::optional<PairingPayload> PairingPayload::Parse(std::string_view json) {
    // The false argument turns off exceptions; bad JSON comes back as a discarded value instead.
    const nlohmann::json body = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    PairingPayload payload;
    if (!ReadGroup(body, "settings", payload.Settings) || !ReadGroup(body, "credentials", payload.Credentials)) {
        return std::nullopt;
    }
    return payload;
}

std::string PairingPayload::ToJson() const {
    // Writes compact JSON. The replace handler substitutes invalid UTF-8, where the default
    // handler would make dump throw.
    return nlohmann::json{{"settings", WriteGroup(Settings)}, {"credentials", WriteGroup(Credentials)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Tavro::BackendServices::Contracts

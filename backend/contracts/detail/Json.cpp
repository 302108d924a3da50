#include "backend/contracts/detail/Json.h"

namespace Tavro::BackendServices::Contracts::detail {

nlohmann::json ParseBody(std::string_view body, std::string_view record) {
    nlohmann::json value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded()) throw JsonFormatException(std::string(record) + " is not JSON.");
    return value;
}

void RequireObject(const nlohmann::json& value, std::string_view record) {
    if (!value.is_object()) throw JsonFormatException(std::string(record) + " is not a JSON object.");
}

const nlohmann::json* OptionalMember(const nlohmann::json& object, std::string_view name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> OptionalText(const nlohmann::json& object, std::string_view name, std::string_view record) {
    const nlohmann::json* member = OptionalMember(object, name);
    if (!member) return std::nullopt;
    if (!member->is_string()) {
        throw JsonFormatException(std::string(record) + "." + std::string(name) + " is not a text.");
    }
    return member->get<std::string>();
}

std::optional<std::int64_t> OptionalInteger(const nlohmann::json& object, std::string_view name,
                                            std::string_view record) {
    const nlohmann::json* member = OptionalMember(object, name);
    if (!member) return std::nullopt;
    if (member->is_number_integer()) return member->get<std::int64_t>();
    if (member->is_number_unsigned() && member->get<std::uint64_t>() <= std::uint64_t(INT64_MAX)) {
        return static_cast<std::int64_t>(member->get<std::uint64_t>());
    }
    throw JsonFormatException(std::string(record) + "." + std::string(name) + " is not a whole number.");
}

}  // namespace Tavro::BackendServices::Contracts::detail

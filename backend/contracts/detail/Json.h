#pragma once

// Reading helpers over nlohmann-json for the records' Parse operations (never in a public header).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/contracts/JsonFormatException.h"

namespace Tavro::BackendServices::Contracts::detail {

// The parsed body; JsonFormatException naming `record` when it is not JSON.
nlohmann::json ParseBody(std::string_view body, std::string_view record);
// Throws JsonFormatException("<record> is not a JSON object") unless the value is an object.
void RequireObject(const nlohmann::json& value, std::string_view record);

// A member that is absent or null gives none; a member of another type is a format error.
std::optional<std::string> OptionalText(const nlohmann::json& object, std::string_view name, std::string_view record);
std::optional<std::int64_t> OptionalInteger(const nlohmann::json& object, std::string_view name, std::string_view record);
const nlohmann::json* OptionalMember(const nlohmann::json& object, std::string_view name);

}  // namespace Tavro::BackendServices::Contracts::detail

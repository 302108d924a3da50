#pragma once

// Tolerant readers over parsed TMDb answers (internal; includes nlohmann-json). The API treats
// every scalar as optional, so a member of the wrong type reads as absent instead of failing.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/Errors.h"

namespace Tavro::Metadata::Tmdb::detail {

using Json = nlohmann::json;

// An answer that is not in the form the API documents.
[[noreturn]] inline void ThrowMalformed(std::string_view what) {
    throw Core::HttpRequestException("The TMDb answer is not in the expected form: " + std::string(what) + ".");
}

inline const Json* Member(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(std::string(name));
    return found == object.end() ? nullptr : &*found;
}

inline std::optional<std::int64_t> Int(const Json& object, std::string_view name) {
    const Json* value = Member(object, name);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

inline std::optional<std::int32_t> Int32(const Json& object, std::string_view name) {
    auto value = Int(object, name);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

// A number, integral or not.
inline std::optional<double> Number(const Json& object, std::string_view name) {
    const Json* value = Member(object, name);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

inline std::optional<std::string> Text(const Json& object, std::string_view name) {
    const Json* value = Member(object, name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The text, or "" when absent.
inline std::string TextOr(const Json& object, std::string_view name) { return Text(object, name).value_or(""); }

inline bool Bool(const Json& object, std::string_view name, bool fallback = false) {
    const Json* value = Member(object, name);
    if (value == nullptr || !value->is_boolean()) return fallback;
    return value->get<bool>();
}

// The member when it is an array (an object for Object); none when absent, null or of another type.
inline const Json* Array(const Json& object, std::string_view name) {
    const Json* value = Member(object, name);
    return value != nullptr && value->is_array() ? value : nullptr;
}

inline const Json* Object(const Json& object, std::string_view name) {
    const Json* value = Member(object, name);
    return value != nullptr && value->is_object() ? value : nullptr;
}

// The array member that the answer must carry.
inline const Json& RequiredArray(const Json& object, std::string_view name) {
    const Json* value = Array(object, name);
    if (value == nullptr) ThrowMalformed("no '" + std::string(name) + "' list");
    return *value;
}

}  // namespace Tavro::Metadata::Tmdb::detail

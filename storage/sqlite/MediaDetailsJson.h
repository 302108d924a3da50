/*
 * Converts one track entry to and from a JSON object through nlohmann's serializer hook, which the
 * library also applies to each element of a vector. Code that converts such lists must include
 * this header.
 */
#pragma once

// JSON form of the track entries of MediaDetails, for its list columns.

#include <nlohmann/json.hpp>

#include "core/playback/MediaTrackEntry.h"

namespace nlohmann {

template <>
struct adl_serializer<Tavro::Core::MediaTrackEntry> {
    // All four keys are written; an absent text becomes null.
    static void to_json(json& out, const Tavro::Core::MediaTrackEntry& entry) {
        const auto optional = [](const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); };
        out = json{{"id", entry.Id}, {"language", optional(entry.Language)}, {"name", optional(entry.Name)},
                   {"codec", optional(entry.Codec)}};
    }

    static void from_json(const json& in, Tavro::Core::MediaTrackEntry& entry) {
        const auto optional = [&](const char* key) -> std::optional<std::string> {
            const auto found = in.find(key);
            // A missing key and a null both read as none.
            if (found == in.end() || found->is_null()) return std::nullopt;
            return found->get<std::string>();
        };
        // The id is required: at() throws when it is missing.
        entry.Id = in.at("id").get<std::int32_t>();
        entry.Language = optional("language");
        entry.Name = optional("name");
        entry.Codec = optional("codec");
    }
};

}  // namespace nlohmann

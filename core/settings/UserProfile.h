#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Core {

// The id of the profile that always exists; compared ordinally.
inline constexpr std::string_view DefaultProfileId = "default";

// One viewer profile.
struct UserProfile {
    std::string Id;
    std::string Name;
    // A colour code "#RRGGBB" from the offered colours; compared ignoring case.
    std::string Colour;
    // The picture key, or none for the initial-letter avatar.
    std::optional<std::string> Avatar;
    bool HasPin = false;
    // When the profile was created.
    std::chrono::system_clock::time_point Timestamp{};
    // Age limit in years; a profile with a limit is restricted.
    std::optional<std::int32_t> AgeLimit;

    bool operator==(const UserProfile&) const = default;

    static bool IsRestricted(const UserProfile& profile) { return profile.AgeLimit.has_value(); }
    // A copy that the caller then changes.
    static UserProfile With(const UserProfile& profile) { return profile; }
};

}  // namespace Tavro::Core

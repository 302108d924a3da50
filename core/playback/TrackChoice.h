#pragma once

#include <optional>
#include <string>

namespace Tavro::Core {

// A remembered track choice. Key is a normalised language code, or OffKey for "subtitles off";
// Label only describes the choice in log lines.
struct TrackChoice {
    static constexpr const char* OffKey = "-";

    std::optional<std::string> Key;
    std::optional<std::string> Label;

    // A choice is acted on only when it has a key.
    bool IsUsable() const noexcept { return Key.has_value() && !Key->empty(); }

    bool operator==(const TrackChoice&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavro::App {

// What the one-time steps store under their done keys (the metadata set-up under
// Core::PreferenceKeys::MetadataSetupDoneKey, the update check under UpdateCheckDoneKey).
inline constexpr std::string_view StoredDoneMarker = "done";

// Whether a stored value is the marker; the letter case does not matter.
inline bool IsStoredDoneMarker(const std::optional<std::string>& value) {
    if (!value || value->size() != StoredDoneMarker.size()) return false;
    for (std::size_t i = 0; i < value->size(); ++i) {
        char c = (*value)[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != StoredDoneMarker[i]) return false;
    }
    return true;
}

}  // namespace Tavro::App

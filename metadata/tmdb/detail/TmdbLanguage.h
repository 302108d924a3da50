#pragma once

#include <optional>
#include <string>

namespace Tavro::Metadata::Tmdb::detail {

// What a catalogue language ("cs", "cs-CZ", "cs_cz", "zh-Hant-TW") becomes in requests.
struct RequestLanguage {
    std::optional<std::string> Language;  // "cs-CZ" / "cs"; none = the API's default
    std::optional<std::string> Region;    // "CZ"; none without a country part
    std::string VideoLanguages;           // include_video_language: "cs,en,null"
    std::string BaseLanguage;             // "cs"; "en" without a language

    bool operator==(const RequestLanguage&) const = default;
};

// A text that is no culture name counts as none.
RequestLanguage ToRequestLanguage(const std::optional<std::string>& language);

// A content code ("" or none = none; else two ASCII letters, upper-cased); another text is an
// argument error naming "contentCode".
std::optional<std::string> NormalizeContentCode(const std::optional<std::string>& contentCode);

}  // namespace Tavro::Metadata::Tmdb::detail

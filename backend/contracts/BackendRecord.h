#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavro::BackendServices::Contracts {

// The notice every installation acknowledges once. Its key is the digest of its text, so a new
// text is a new notice. JSON (GET record): {"key": "<64 hex digits>", "text": "…"}.
struct BackendRecord {
    std::string Key;
    std::string Text;

    // The relative path of the record resource.
    static constexpr std::string_view ResourcePath = "record";

    // A copy with the text replaced.
    BackendRecord WithText(std::string text) const;

    // The answer body: none for JSON null; JsonFormatException when it is not JSON, not an object,
    // or a member is not a text. Absent members read as "".
    static std::optional<BackendRecord> Parse(std::string_view json);

    // The notice built into the application, shown when the backend has none or cannot be reached.
    static const std::string& DefaultText();
    // Digest(DefaultText()).
    static const std::string& DefaultKey();
    // SHA-256 of the normalized text, 64 lower-case hexadecimal digits.
    static std::string Digest(std::string_view text);
    // Line breaks as "\n", white space at line ends removed, no blank lines at either end, runs of
    // blank lines folded into one.
    static std::string Normalize(std::string_view text);
    // What the notice screen shows: the normalized text with the lines of each paragraph joined
    // by a space (the view wraps them), paragraphs separated by one blank line.
    static std::string DisplayForm(std::string_view text);

    bool operator==(const BackendRecord&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts

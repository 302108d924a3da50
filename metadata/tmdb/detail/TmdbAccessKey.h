#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Metadata::Tmdb::detail {

// A key as it goes to the API.
struct AccessKey {
    enum class Kind { ApiKey, ReadAccessToken };

    std::string Value;
    Kind KeyKind = Kind::ApiKey;
};

std::string TrimKey(std::string_view text);
// 32 hex digits, or three non-empty base64url parts joined by '.', the first starting "eyJ".
bool IsWellFormedKey(std::string_view text);
// The key in the text (trimmed), or none when the text is blank. A text with a '.' is a read
// access token; any other is a v3 key (hex digits lower-cased, as the service issues them).
std::optional<AccessKey> MakeAccessKey(std::string_view text);
// The text with every occurrence of the key replaced, for messages that may quote an address.
std::string ScrubKey(std::string text, const AccessKey& key);

}  // namespace Tavro::Metadata::Tmdb::detail

#pragma once

#include <string_view>

namespace Tavro::Metadata::Tmdb {

// The key under which the credential store (ISettingsStore) keeps the viewer's TMDb access key:
// an API Read Access Token (bearer) or a v3 API key. The metadata key step and device pairing
// write it; the provider reads it on every request.
inline constexpr std::string_view TmdbApiKeySetting = "tmdb.api-key";

}  // namespace Tavro::Metadata::Tmdb

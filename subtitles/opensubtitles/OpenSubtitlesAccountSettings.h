#pragma once

#include <string_view>

namespace Tavro::Subtitles::OpenSubtitles {

// The keys under which the credential store (ISettingsStore) keeps the viewer's account of the
// subtitle service. The subtitle account step and device pairing write them; the provider reads
// them on every search and download.
inline constexpr std::string_view SubtitleApiKeySetting = "opensubtitles.api-key";
inline constexpr std::string_view SubtitleUserNameSetting = "opensubtitles.user-name";
inline constexpr std::string_view SubtitlePasswordSetting = "opensubtitles.password";

}  // namespace Tavro::Subtitles::OpenSubtitles

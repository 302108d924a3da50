#pragma once

// The files of the demonstration source: several release-style files per title of the
// demonstration catalogue (resolutions, codecs, audio and language tags, sizes, a few near
// duplicates and password-protected files). Every file plays one of the clips the build makes.

#include <cstdint>
#include <string>
#include <vector>

namespace Tavro::Sources::Fake {

// The clips in the demonstration media folder.
inline constexpr const char* DemoClipMp4 = "demo-clip.mp4";  // H.264 + AAC
inline constexpr const char* DemoClipMkv = "demo-clip.mkv";  // H.264, two AAC tracks, a SubRip track
inline constexpr const char* DemoThumbnailSheet = "demo-clip-sheet.jpg";  // frames side by side
inline constexpr const char* DemoClipLong = "demo-film-90.mp4";  // 90 s, H.264 + AAC: long enough to resume
inline constexpr const char* DemoSubtitleFile = "demo-subtitles.srt";  // SubRip, kept beside a few films
inline constexpr std::int32_t DemoThumbnailFrames = 6;

// The password of every protected demonstration file.
inline constexpr const char* DemoFilePassword = "demo";

struct DemoFile {
    std::string Key;
    std::string Name;
    std::int64_t SizeBytes = 0;
    std::string Clip;  // file name in the media folder
    bool IsProtected = false;
};

// All files, in a fixed order (titles in catalogue order, then their releases).
const std::vector<DemoFile>& DemoFiles();

// The title names the files belong to, for query suggestions.
const std::vector<std::string>& DemoTitleNames();

}  // namespace Tavro::Sources::Fake

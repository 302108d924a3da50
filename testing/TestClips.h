#pragma once

// Media clips for playback tests, made with ffmpeg (needs the ffmpeg program on the PATH).
//
//   auto clips = Tavro::Testing::TestClips::Make(folder);
//   engine.OpenAsync({"file://" + clips.Mp4.string()}, ...);
//
// A folder gets its clips once: later calls with the same folder, also from other test programs
// running at the same time, return the same paths at once. Use a folder named after the clip
// set's version (SharedFolder) to make them once per machine.

#include <chrono>
#include <filesystem>

namespace Tavro::Testing {

struct TestClipSet {
    // H.264 + AAC, 320x240 at 25 frames per second, no chapters.
    std::filesystem::path Mp4;
    // H.264, two AAC audio tracks (English, then Czech), one SubRip track (English) and two
    // chapters ("Opening" at 0 s, "Middle" at half the length).
    std::filesystem::path Matroska;
    // A SubRip file (Czech cues) to be added as an external subtitle.
    std::filesystem::path Subtitle;
    // Length of both clips.
    std::chrono::milliseconds Length{0};
    // H.264 + AAC clips of LongLength in both containers, for tests of how playback ends, and copies
    // of them that keep only the first 30 % of their bytes (a download cut off; the header still
    // states the whole length).
    std::filesystem::path LongMp4;
    std::filesystem::path LongMatroska;
    std::filesystem::path CutMp4;
    std::filesystem::path CutMatroska;
    std::chrono::milliseconds LongLength{0};
};

class TestClips {
public:
    static constexpr std::chrono::milliseconds ClipLength{4000};
    static constexpr std::chrono::milliseconds LongClipLength{10000};

    // Makes the clips in folder (created when missing); throws std::runtime_error when ffmpeg fails.
    static TestClipSet Make(const std::filesystem::path& folder);
    // A folder under the system's temporary folder, shared by all test programs of this user, for
    // this version of the clip set.
    static std::filesystem::path SharedFolder();
};

}  // namespace Tavro::Testing

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tavro::Core {

// One sample of the open media's statistics (IPlaybackEngine::GetStatistics). The counters are
// cumulative since the media was opened.
struct PlaybackStatisticsSample {
    std::chrono::system_clock::time_point At;  // when the sample was taken (the caller's "now")
    std::optional<float> Figure;               // last buffering fill in percent; none before any
    std::int64_t ReadBytes = 0;                // bytes read from the input
    std::int64_t DemuxBytes = 0;               // bytes read by the demuxer
    std::int64_t DisplayedPictures = 0;
    std::int64_t LostPictures = 0;
    std::int64_t PlayedAudioBuffers = 0;
    std::int64_t LostAudioBuffers = 0;
    std::int32_t Stalls = 0;                   // re-bufferings after playback had started
    std::chrono::milliseconds StallTime{0};    // total time spent in those re-bufferings

    bool operator==(const PlaybackStatisticsSample&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/playback/PlaybackStatisticsSample.h"

namespace Tavro::Core {

// What the player's information dialog, its diagnostics export and its buffer advice read from the
// statistics history (PlaybackStatisticsHistory::Summarize).
struct PlaybackStatsSummary {
    std::vector<PlaybackStatisticsSample> Samples;  // the history's samples, oldest first
    std::int32_t WholeValue = 0;                    // re-bufferings since the media was opened
    std::chrono::milliseconds TimeValue{0};         // time spent in those re-bufferings
    std::int64_t CounterA = 0;                      // audio buffers played
    std::int64_t CounterB = 0;                      // audio buffers lost
    std::int64_t CounterC = 0;                      // pictures displayed
    std::int64_t CounterD = 0;                      // pictures lost
    std::optional<double> RateA;                    // input bytes per second between the last two samples
    std::optional<double> RateB;                    // demuxed bytes per second between the last two samples
    std::optional<double> RateC;                    // input bytes per second over the whole history

    // The playback level 0 (smooth) to 3 (poor; the player may offer another source). It grows with
    // the re-bufferings and with the share of lost pictures; fewer than two samples give 0.
    //   re-bufferings: 0 -> 0, 1-2 -> 1, 3-5 -> 2, 6 and more -> 3
    //   lost pictures / (displayed + lost): below 1 % -> 0, below 5 % -> 1, below 15 % -> 2, else 3
    // The level is the higher of the two.
    static std::int32_t GetLevel(const PlaybackStatsSummary& summary) noexcept;

    bool operator==(const PlaybackStatsSummary&) const = default;
};

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/player/PlaybackStatsSummary.h"
#include "core/playback/PlaybackStatisticsSample.h"

namespace Tavro::Core {

// The statistics samples of the current playback, bounded: when full, adding drops the oldest
// sample. The player keeps one per screen (capacity 300, one sample a second) and clears it when
// playback reloads. Used on the main thread only; not thread-safe.
class PlaybackStatisticsHistory {
public:
    static constexpr std::int32_t PlayerCapacity = 300;

    // A capacity below 1 is an argument error.
    explicit PlaybackStatisticsHistory(std::int32_t capacity = PlayerCapacity);

    void Add(const PlaybackStatisticsSample& sample);
    void Clear() noexcept;

    // Oldest first.
    std::vector<PlaybackStatisticsSample> Samples() const;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_samples.size()); }
    std::int32_t Capacity() const noexcept { return m_capacity; }

    // The figures of the history. Counters and re-bufferings are those of the newest sample (they
    // count since the media was opened); RateA and RateB compare the last two samples, RateC the
    // oldest and the newest; a rate is none with fewer than two samples, without time between
    // them, or when the byte count went down.
    static PlaybackStatsSummary Summarize(const PlaybackStatisticsHistory& history);

private:
    std::int32_t m_capacity;
    std::deque<PlaybackStatisticsSample> m_samples;
};

}  // namespace Tavro::Core

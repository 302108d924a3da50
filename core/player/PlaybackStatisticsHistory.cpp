/*
 * Keeps a bounded run of playback samples and condenses it into one summary, from which a quality
 * level is derived. Samples enter at the back of a deque and leave at the front, so the order of
 * the Add calls is taken as time order. Summarize copies the samples into its result and GetLevel
 * reads that copy alone, so a summary stays usable after the history changes or is cleared.
 */
#include "core/player/PlaybackStatisticsHistory.h"

#include <chrono>

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

// Bytes per second from a to b, or none when no time passed or the count went down.
std::optional<double> RateBetween(std::int64_t fromBytes, std::int64_t toBytes,
                                  std::chrono::system_clock::time_point from,
                                  std::chrono::system_clock::time_point to) {
    const double seconds = std::chrono::duration<double>(to - from).count();
    // A zero or backward clock step ends here, before the division. 1000 to 5000 bytes over 2 s
    // gives 2000.
    if (!(seconds > 0.0) || toBytes < fromBytes) return std::nullopt;
    return static_cast<double>(toBytes - fromBytes) / seconds;
}

}  // namespace

PlaybackStatisticsHistory::PlaybackStatisticsHistory(std::int32_t capacity) : m_capacity(capacity) {
    if (capacity < 1) throw ArgumentOutOfRangeException("capacity", "The capacity must be at least 1.");
}

void PlaybackStatisticsHistory::Add(const PlaybackStatisticsSample& sample) {
    m_samples.push_back(sample);
    while (static_cast<std::int32_t>(m_samples.size()) > m_capacity) m_samples.pop_front();
}

void PlaybackStatisticsHistory::Clear() noexcept { m_samples.clear(); }

std::vector<PlaybackStatisticsSample> PlaybackStatisticsHistory::Samples() const {
    return {m_samples.begin(), m_samples.end()};
}

PlaybackStatsSummary PlaybackStatisticsHistory::Summarize(const PlaybackStatisticsHistory& history) {
    PlaybackStatsSummary summary;
    summary.Samples = history.Samples();
    // With no samples the counters stay 0 and the rates stay empty; back() below needs at least
    // one element.
    if (summary.Samples.empty()) return summary;
    const auto& newest = summary.Samples.back();
    summary.WholeValue = newest.Stalls;
    summary.TimeValue = newest.StallTime;
    summary.CounterA = newest.PlayedAudioBuffers;
    summary.CounterB = newest.LostAudioBuffers;
    summary.CounterC = newest.DisplayedPictures;
    summary.CounterD = newest.LostPictures;
    // One sample fills the counters, but a rate needs two; without this return the unsigned size()
    // - 2 would wrap round.
    if (summary.Samples.size() < 2) return summary;
    const auto& previous = summary.Samples[summary.Samples.size() - 2];
    const auto& oldest = summary.Samples.front();
    summary.RateA = RateBetween(previous.ReadBytes, newest.ReadBytes, previous.At, newest.At);
    summary.RateB = RateBetween(previous.DemuxBytes, newest.DemuxBytes, previous.At, newest.At);
    // Once the history is full its oldest sample moves on, so this average covers the kept
    // samples, not the whole playback. With exactly two samples it equals RateA.
    summary.RateC = RateBetween(oldest.ReadBytes, newest.ReadBytes, oldest.At, newest.At);
    return summary;
}

std::int32_t PlaybackStatsSummary::GetLevel(const PlaybackStatsSummary& summary) noexcept {
    if (summary.Samples.size() < 2) return 0;
    std::int32_t stallLevel = 0;
    if (summary.WholeValue >= 6) {
        stallLevel = 3;
    } else if (summary.WholeValue >= 3) {
        stallLevel = 2;
    } else if (summary.WholeValue >= 1) {
        stallLevel = 1;
    }
    std::int32_t lossLevel = 0;
    // Negative counters count as 0, and summing in long double avoids integer overflow. The test
    // below prevents 0 / 0 while no picture is counted. 90 displayed and 10 lost give a share of
    // 0.1, so level 2, even if a single stall gives only 1.
    const long double displayed = summary.CounterC > 0 ? summary.CounterC : 0;
    const long double lost = summary.CounterD > 0 ? summary.CounterD : 0;
    if (displayed + lost > 0) {
        const long double share = lost / (displayed + lost);
        if (share >= 0.15L) {
            lossLevel = 3;
        } else if (share >= 0.05L) {
            lossLevel = 2;
        } else if (share >= 0.01L) {
            lossLevel = 1;
        }
    }
    return stallLevel > lossLevel ? stallLevel : lossLevel;
}

}  // namespace Tavro::Core

/*
 * Works out the media time left, divides it by the speed, and derives both the rounded label
 * figures and the end time from the result.
 */
#include "core/player/TimeLabels.h"

#include <cmath>

#include "core/player/PlaybackRates.h"

namespace Tavro::Core {

TimeLabelInfo TimeLabels::Compute(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> duration,
                                  std::chrono::system_clock::time_point now, PlaybackEngineState state, double rate) {
    TimeLabelInfo info;
    info.EndsAt = now;
    if (!duration) return info;
    const long double leftMs = static_cast<long double>(duration->count()) - static_cast<long double>(position.count());
    if (!(leftMs > 0)) return info;
    // Normalize returns a value above zero, so the division is defined. 90 minutes left at 1.5
    // give 60, shown as 1 hour 0 minutes.
    const long double remainingMs = leftMs / PlaybackRates::Normalize(rate);
    const long double minutes = std::ceil(remainingMs / 60000.0L);
    const auto wholeMinutes = static_cast<long long>(minutes);
    info.Hours = static_cast<std::int32_t>(wholeMinutes / 60);
    info.Minutes = static_cast<std::int32_t>(wholeMinutes % 60);
    // Uses the unrounded remainder, so EndsAt can be up to a minute earlier than now plus the
    // figures shown.
    info.EndsAt = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<long double, std::milli>(remainingMs));
    // Normalize replaced an unusable rate by 1.0, so the figures are filled in, but the line stays
    // hidden.
    const bool rateUsable = std::isfinite(rate) && rate > 0.0;
    info.Visible = rateUsable && (state == PlaybackEngineState::Playing || state == PlaybackEngineState::Paused);
    return info;
}

}  // namespace Tavro::Core

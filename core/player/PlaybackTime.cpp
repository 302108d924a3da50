/*
 * Formats playback times and does the arithmetic of seeking and of the progress bar. Sums and
 * products saturate at the limits of the millisecond count instead of overflowing, so an extreme
 * step is still compared and clamped in the right direction. A relative seek adds and then clamps,
 * while IsSeekAllowed makes the same sum but rejects a target outside the media.
 */
#include "core/player/PlaybackTime.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

using std::chrono::milliseconds;

// a + b without overflow: the sum saturates at the limits of the representation.
milliseconds SaturatingAdd(milliseconds a, milliseconds b) {
    using Rep = milliseconds::rep;
    Rep result{};
    // A sum overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    if (__builtin_add_overflow(a.count(), b.count(), &result)) {
        return milliseconds(b.count() > 0 ? std::numeric_limits<Rep>::max() : std::numeric_limits<Rep>::min());
    }
    return milliseconds(result);
}

}  // namespace

std::string PlaybackTime::Format(milliseconds time) {
    // 3725000 ms gives 3725 s, shown as 1:02:05; 59999 ms gives 0:59.
    const long long totalSeconds = time.count() <= 0 ? 0 : time.count() / 1000;
    const long long hours = totalSeconds / 3600;
    const long long minutes = (totalSeconds / 60) % 60;
    const long long seconds = totalSeconds % 60;
    char buffer[48];
    if (hours > 0) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", hours, minutes, seconds);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", minutes, seconds);
    }
    return buffer;
}

milliseconds PlaybackTime::ScaleSeekStep(milliseconds baseStep, std::int32_t repeatCount) {
    const std::int32_t repeats = std::max(repeatCount, 0);
    long long factor = 1;
    if (repeats >= 15) {
        factor = 8;
    } else if (repeats >= 10) {
        factor = 4;
    } else if (repeats >= 5) {
        factor = 2;
    }
    using Rep = milliseconds::rep;
    Rep result{};
    // The factor is positive, so the sign of the base step picks the limit. A step of -10 s at
    // repeat 12 gets factor 4 and becomes -40 s.
    if (__builtin_mul_overflow(baseStep.count(), factor, &result)) {
        return milliseconds(baseStep.count() > 0 ? std::numeric_limits<Rep>::max() : std::numeric_limits<Rep>::min());
    }
    return milliseconds(result);
}

bool PlaybackTime::IsSeekAllowed(milliseconds position, std::optional<milliseconds> duration, milliseconds step) {
    const milliseconds target = SaturatingAdd(position, step);
    if (target.count() < 0) return false;
    // Landing exactly on the end is still allowed.
    return !duration || target <= *duration;
}

milliseconds PlaybackTime::Clamp(milliseconds target, std::optional<milliseconds> duration) {
    if (target.count() < 0) return milliseconds(0);
    if (duration) {
        // A negative duration counts as 0, so the result never drops below zero.
        const milliseconds end = std::max(*duration, milliseconds(0));
        if (target > end) return end;
    }
    return target;
}

std::int32_t PlaybackTime::ProgressOf(milliseconds position, std::optional<milliseconds> duration, std::int32_t scale) {
    if (scale < 0) throw ArgumentOutOfRangeException("scale", "The scale must not be negative.");
    if (!duration || duration->count() <= 0 || position.count() <= 0) return 0;
    if (position >= *duration) return scale;
    // The product is formed in long double because position times scale could overflow as an
    // integer. 30 s of 120 s on a scale of 1000 gives 250.
    const long double value = static_cast<long double>(position.count()) * scale / duration->count();
    return std::clamp(static_cast<std::int32_t>(value), 0, scale);
}

milliseconds PlaybackPositions::Offset(milliseconds position, milliseconds offset, std::optional<milliseconds> duration) {
    return PlaybackTime::Clamp(SaturatingAdd(position, offset), duration);
}

}  // namespace Tavro::Core

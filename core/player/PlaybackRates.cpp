/*
 * Maps a raw speed onto the offered list and builds the label from that same mapped value, so
 * comparison and display agree.
 */
#include "core/player/PlaybackRates.h"

#include <cmath>
#include <cstdio>

namespace Tavro::Core {

const std::vector<double>& PlaybackRates::Values() {
    static const std::vector<double> values{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    return values;
}

double PlaybackRates::Normalize(double rate) {
    if (!std::isfinite(rate) || rate <= 0.0) return 1.0;
    for (const double value : Values()) {
        if (std::fabs(rate - value) <= 0.01) return value;
    }
    // A rate off the list is kept at two decimals, so 1.1 stays 1.1. A tiny one such as 0.004
    // rounds to 0 and falls back to 1.0, which keeps the result above zero.
    const double rounded = std::round(rate * 100.0) / 100.0;
    return rounded > 0.0 ? rounded : 1.0;
}

std::string PlaybackRates::Label(double rate) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", Normalize(rate));
    std::string text = buffer;
    // Drop trailing zeros and a trailing point: "1.50" -> "1.5", "2.00" -> "2".
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + "\u00D7";
}

}  // namespace Tavro::Core

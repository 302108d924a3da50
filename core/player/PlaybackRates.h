#pragma once

#include <string>
#include <vector>

namespace Tavro::Core {

// The playback speeds the player offers, and the form in which it compares and shows them.
class PlaybackRates {
public:
    // 0.5, 0.75, 1.0, 1.25, 1.5 and 2.0, in that order.
    static const std::vector<double>& Values();

    // The rate as compared exactly with Values: the nearest entry when within 0.01 (absorbing the
    // engine's single precision), else the rate rounded to two decimals; NaN, infinities and
    // rates not above zero give 1.0.
    static double Normalize(double rate);

    // Display text: the normalised rate with up to two decimals and no trailing zeros, then "×"
    // ("1×", "1.25×", "0.5×").
    static std::string Label(double rate);
};

}  // namespace Tavro::Core

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Core {

// Time texts and seek arithmetic of the player. Durations are optional: none while the engine does
// not know the length, so that an unknown length never pins seeks at zero.
class PlaybackTime {
public:
    // "H:MM:SS" from one hour on, else "M:SS"; whole seconds (rounded down); negative times read as 0.
    static std::string Format(std::chrono::milliseconds time);

    // The distance of one step of a held seek key: the base step for the first five repeats, then
    // twice, four times and from the fifteenth repeat on eight times the base. The sign of the base
    // is kept; a negative repeat count counts as 0.
    static std::chrono::milliseconds ScaleSeekStep(std::chrono::milliseconds baseStep, std::int32_t repeatCount);

    // True when a step from the position stays inside the media: the target is not below zero and,
    // when the duration is known, not beyond it.
    static bool IsSeekAllowed(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> duration,
                              std::chrono::milliseconds step);

    // The target limited to 0 .. duration; with no known duration only to >= 0.
    static std::chrono::milliseconds Clamp(std::chrono::milliseconds target,
                                           std::optional<std::chrono::milliseconds> duration);

    // The progress bar value: position / duration scaled to 0 .. scale (rounded down); 0 when the
    // duration is unknown or not above zero. A negative scale is an argument error.
    static std::int32_t ProgressOf(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> duration,
                                   std::int32_t scale);
};

// Relative seeks.
class PlaybackPositions {
public:
    // The position moved by the offset and kept inside the stream: Clamp(position + offset, duration).
    static std::chrono::milliseconds Offset(std::chrono::milliseconds position, std::chrono::milliseconds offset,
                                            std::optional<std::chrono::milliseconds> duration);
};

}  // namespace Tavro::Core

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace Tavro::Core {

// The player's sleep timer choices: off, five timed stops and the stop at the end of the item.
enum class SleepTimerOption : std::int32_t {
    Off = 0,
    Minutes15 = 1,
    Minutes30 = 2,
    Minutes45 = 3,
    Minutes60 = 4,
    Minutes90 = 5,
    EndOfItem = 6,
};

// A running (or no) sleep timer: StopAt is set for the timed options only.
struct SleepTimerState {
    SleepTimerOption Option = SleepTimerOption::Off;
    std::optional<std::chrono::system_clock::time_point> StopAt;

    // The no-timer state the player screen starts with.
    static const SleepTimerState& Off() noexcept;

    bool operator==(const SleepTimerState&) const = default;
};

class SleepTimerOptions {
public:
    // Time before a timed stop at which the player warns.
    static constexpr std::chrono::milliseconds WarningLead{std::chrono::seconds(60)};

    // The options offered, in menu order (1 .. 6; "off" is the menu's own entry).
    static const std::vector<SleepTimerOption>& All();

    // The length of a timed option; none for Off, EndOfItem and unknown values.
    static std::optional<std::chrono::milliseconds> DurationOf(SleepTimerOption option) noexcept;

    // The timer chosen now: a timed option stops at now + its length, EndOfItem has no stop time,
    // and Off or an unknown value give the Off state.
    static SleepTimerState Start(SleepTimerOption option, std::chrono::system_clock::time_point now) noexcept;

    // How long the next item would play: the episode's runtime, else the title's, else the engine's
    // duration, else zero. Runtimes are in minutes; values not above zero count as unknown.
    static std::chrono::milliseconds Window(std::optional<std::int32_t> titleRuntimeMinutes,
                                            std::optional<std::int32_t> episodeRuntimeMinutes,
                                            std::optional<std::chrono::milliseconds> engineDuration) noexcept;

    // True when the timer allows no next item: always for EndOfItem, never for Off, and for a timed
    // option when it stops before the window would end (StopAt <= now + window).
    static bool BlocksNextItem(const SleepTimerState& state, std::chrono::system_clock::time_point now,
                               std::chrono::milliseconds window) noexcept;
};

}  // namespace Tavro::Core

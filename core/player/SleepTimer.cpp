/*
 * Turns a chosen sleep option into a timer state and decides whether a further item may start
 * under it. Start fixes the stop as an absolute time, which BlocksNextItem compares with the
 * current time plus a playing length such as Window returns. DurationOf tells timed options from
 * the rest, and both functions rely on it to filter out unknown values.
 */
#include "core/player/SleepTimer.h"

namespace Tavro::Core {

using namespace std::chrono_literals;

const SleepTimerState& SleepTimerState::Off() noexcept {
    static const SleepTimerState off{};
    return off;
}

const std::vector<SleepTimerOption>& SleepTimerOptions::All() {
    static const std::vector<SleepTimerOption> all{SleepTimerOption::Minutes15, SleepTimerOption::Minutes30,
                                                   SleepTimerOption::Minutes45, SleepTimerOption::Minutes60,
                                                   SleepTimerOption::Minutes90, SleepTimerOption::EndOfItem};
    return all;
}

std::optional<std::chrono::milliseconds> SleepTimerOptions::DurationOf(SleepTimerOption option) noexcept {
    switch (option) {
        case SleepTimerOption::Minutes15: return 15min;
        case SleepTimerOption::Minutes30: return 30min;
        case SleepTimerOption::Minutes45: return 45min;
        case SleepTimerOption::Minutes60: return 60min;
        case SleepTimerOption::Minutes90: return 90min;
        // Off, EndOfItem and numbers outside the enum land here. A new timed option needs its own
        // case, or Start would turn it into Off.
        default: return std::nullopt;
    }
}

SleepTimerState SleepTimerOptions::Start(SleepTimerOption option, std::chrono::system_clock::time_point now) noexcept {
    // Has to come before the duration lookup: EndOfItem has no length and would otherwise end up
    // as Off.
    if (option == SleepTimerOption::EndOfItem) return SleepTimerState{SleepTimerOption::EndOfItem, std::nullopt};
    const auto duration = DurationOf(option);
    if (!duration) return SleepTimerState::Off();
    return SleepTimerState{option, now + *duration};
}

std::chrono::milliseconds SleepTimerOptions::Window(std::optional<std::int32_t> titleRuntimeMinutes,
                                                    std::optional<std::int32_t> episodeRuntimeMinutes,
                                                    std::optional<std::chrono::milliseconds> engineDuration) noexcept {
    // A runtime of 0 or less falls through to the next source: episode 0 and title 45 give 45
    // minutes.
    if (episodeRuntimeMinutes && *episodeRuntimeMinutes > 0) return std::chrono::minutes(*episodeRuntimeMinutes);
    if (titleRuntimeMinutes && *titleRuntimeMinutes > 0) return std::chrono::minutes(*titleRuntimeMinutes);
    if (engineDuration && engineDuration->count() > 0) return *engineDuration;
    return 0ms;
}

bool SleepTimerOptions::BlocksNextItem(const SleepTimerState& state, std::chrono::system_clock::time_point now,
                                       std::chrono::milliseconds window) noexcept {
    switch (state.Option) {
        case SleepTimerOption::Off: return false;
        case SleepTimerOption::EndOfItem: return true;
        default: break;
    }
    if (!DurationOf(state.Option) || !state.StopAt) return false;
    // A negative window counts as 0, so a stop time already reached still blocks. At 22:00 with a
    // window of 45 minutes, a stop at 22:45 blocks and one at 22:46 does not.
    return *state.StopAt <= now + (window.count() > 0 ? window : 0ms);
}

}  // namespace Tavro::Core

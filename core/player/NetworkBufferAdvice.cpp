/*
 * Offers the next larger network buffer after poor playback, or nothing when a larger buffer does
 * not apply.
 */
#include "core/player/NetworkBufferAdvice.h"

namespace Tavro::Core {

std::optional<NetworkBufferMode> NetworkBufferAdvice::Suggest(std::int32_t level, NetworkBufferMode currentMode,
                                                              bool isHttp, bool canSwitchStream) noexcept {
    if (!isHttp || level < 2) return std::nullopt;
    if (level >= 3 && canSwitchStream) return std::nullopt;
    // Out-of-range values become Default here, so adding one below yields Increased and never
    // passes Maximum.
    const auto mode = NetworkBufferModes::FromValue(static_cast<std::int32_t>(currentMode));
    if (mode == NetworkBufferMode::Maximum) return std::nullopt;
    return static_cast<NetworkBufferMode>(static_cast<std::int32_t>(mode) + 1);
}

}  // namespace Tavro::Core

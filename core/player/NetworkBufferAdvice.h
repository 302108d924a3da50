#pragma once

#include <cstdint>
#include <optional>

#include "core/player/NetworkBufferMode.h"

namespace Tavro::Core {

class NetworkBufferAdvice {
public:
    // The buffer mode to offer after poor playback (PlaybackStatsSummary::GetLevel): the next larger
    // mode. None for a stream that is not http(s), a level below 2, the largest mode already, or
    // level 3 when another stream can be offered instead.
    static std::optional<NetworkBufferMode> Suggest(std::int32_t level, NetworkBufferMode currentMode, bool isHttp,
                                                    bool canSwitchStream) noexcept;
};

}  // namespace Tavro::Core

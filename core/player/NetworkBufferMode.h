#pragma once

#include <cstdint>

namespace Tavro::Core {

// How much an http(s) stream is buffered: the engine's default, or one of three growing buffers.
// Stored values other than 1 to 3 count as the default.
enum class NetworkBufferMode : std::int32_t {
    Default = 0,
    Increased = 1,
    High = 2,
    Maximum = 3,
};

namespace NetworkBufferModes {

constexpr NetworkBufferMode FromValue(std::int32_t value) noexcept {
    return value >= 1 && value <= 3 ? static_cast<NetworkBufferMode>(value) : NetworkBufferMode::Default;
}

}  // namespace NetworkBufferModes

}  // namespace Tavro::Core

#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace Tavro::Core {

// Preview pictures of one file: Count frames of equal width side by side in one image (encoded as
// the source delivered it, e.g. JPEG). The player shows the frame for a seek position.
struct ThumbnailSheet {
    std::vector<std::uint8_t> Image;
    std::int32_t Count = 1;  // at least 1

    // The frame for a position: floor(position x Count / duration), kept within 0 .. Count - 1;
    // 0 when the duration is not above zero.
    std::int32_t IndexFor(std::chrono::milliseconds position, std::chrono::milliseconds duration) const noexcept;

    bool operator==(const ThumbnailSheet&) const = default;
};

}  // namespace Tavro::Core

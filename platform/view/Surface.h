#pragma once

#include <mutex>
#include <optional>
#include <vector>

namespace Tavro::Platform {

// The drawing surface of a video view. The frame rate the content asks for is recorded (the window
// system here cannot act on it); the video view owns its surface and hands it to whoever matches
// the display to the content.
class Surface {
public:
    static constexpr int FrameRateCompatibilityDefault = 0;
    static constexpr int FrameRateCompatibilityFixedSource = 1;

    struct FrameRateRequest {
        float FrameRate = 0.0f;
        int Compatibility = FrameRateCompatibilityDefault;
        bool operator==(const FrameRateRequest&) const = default;
    };

    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // 0 clears the request. A negative or non-finite rate, or an unknown compatibility, is an
    // argument error.
    void SetFrameRate(float frameRate, int compatibility);
    // The request in force (none when cleared or never made).
    std::optional<FrameRateRequest> GetFrameRate() const;
    // Every request made, in order (cleared ones included).
    std::vector<FrameRateRequest> FrameRateRequests() const;

private:
    mutable std::mutex m_mutex;
    std::optional<FrameRateRequest> m_current;
    std::vector<FrameRateRequest> m_requests;
};

}  // namespace Tavro::Platform

/*
 * Checks and records frame rate requests, keeping the one in force and the full history behind one
 * mutex.
 */
#include "platform/view/Surface.h"

#include <cmath>

#include "core/Errors.h"

namespace Tavro::Platform {

void Surface::SetFrameRate(float frameRate, int compatibility) {
    // Both checks run before the lock and any write, so a rejected call leaves no trace.
    if (!std::isfinite(frameRate) || frameRate < 0.0f) throw Core::ArgumentOutOfRangeException("frameRate");
    if (compatibility != FrameRateCompatibilityDefault && compatibility != FrameRateCompatibilityFixedSource) {
        throw Core::ArgumentOutOfRangeException("compatibility");
    }
    std::lock_guard lock(m_mutex);
    const FrameRateRequest request{frameRate, compatibility};
    // Added before the zero test, so clearing requests enter the history too.
    m_requests.push_back(request);
    if (frameRate == 0.0f) {
        m_current.reset();
    } else {
        m_current = request;
    }
}

std::optional<Surface::FrameRateRequest> Surface::GetFrameRate() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

std::vector<Surface::FrameRateRequest> Surface::FrameRateRequests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace Tavro::Platform

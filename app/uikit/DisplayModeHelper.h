#pragma once

#include <optional>
#include <vector>

#include "core/logging/Logger.h"
#include "core/search/DisplayModeSelector.h"

namespace Tavro::Platform {
class Activity;
class Context;
class Display;
class Surface;
}  // namespace Tavro::Platform

namespace Tavro::App {

// Matches the display to a video: reads the display's current and supported modes and, when a video
// starts, makes the mode Core::DisplayModeSelector picks for its frame rate the window's preferred
// mode; RestoreMode takes the preference back. One per player screen, on its main thread; platform
// errors are not caught here.
class DisplayModeHelper {
public:
    // A missing activity is an ArgumentNullException. A default logger logs nothing.
    explicit DisplayModeHelper(Platform::Activity* activity, Core::Logger logger = Core::Logger::Null());

    std::optional<Core::DisplayModeInfo> GetCurrentMode() const;
    // In the display's order; empty without a display.
    std::vector<Core::DisplayModeInfo> GetSupportedModes() const;
    // The mode now preferred, or none when nothing changed (no frame rate, no current mode, no better
    // mode). From API level 30 the surface (when given) is told the content's frame rate.
    std::optional<Core::DisplayModeInfo> ApplyBestMode(std::optional<double> frameRate, Platform::Surface* surface);
    // Takes back a preference this helper set (once; without one it does nothing).
    void RestoreMode();
    bool IsModeChanged() const { return m_modeChanged; }

private:
    std::shared_ptr<Platform::Display> GetDisplay() const;

    Platform::Activity* m_activity;
    Core::Logger m_logger;
    bool m_modeChanged = false;
};

// Whether the display can show high-dynamic-range video; yes when it cannot tell.
class DisplayCapabilities {
public:
    // False only when the display reports HDR capabilities that list no type. A missing activity is
    // an ArgumentNullException; any other failure answers true.
    static bool SupportsOrUnknown(Platform::Activity* activity);
};

// Whether a digital audio output (HDMI, HDMI ARC or eARC, digital line out) is connected; yes when
// the device cannot tell (no audio service, no outputs listed, a failure).
class AudioOutputs {
public:
    // A missing context is an ArgumentNullException.
    static bool HasDigitalOutput(Platform::Context* context);
    static bool IsDigitalType(int deviceType);
};

}  // namespace Tavro::App

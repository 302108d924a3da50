/*
 * Asks the window for a display mode that suits a video's frame rate, and answers whether the
 * screen and the audio outputs can take high-end formats. ApplyBestMode reads the current and the
 * supported modes through GetDisplay, lets the selector choose, and writes the chosen id into the
 * window's attributes. It then raises m_modeChanged, which RestoreMode needs before it takes the
 * preference back. The HDR and audio checks keep no state and treat a platform that cannot answer
 * as a yes.
 */
#include "app/uikit/DisplayModeHelper.h"

#include "core/Errors.h"
#include "platform/app/Activity.h"
#include "platform/app/Window.h"
#include "platform/media/AudioManager.h"
#include "platform/os/Build.h"
#include "platform/view/Display.h"
#include "platform/view/Surface.h"
#include "platform/view/WindowManager.h"

namespace Tavro::App {

using namespace Platform;

namespace {

std::optional<Core::DisplayModeInfo> ToModeInfo(const std::optional<Display::Mode>& mode) {
    if (!mode) return std::nullopt;
    return Core::DisplayModeInfo{mode->GetModeId(), mode->GetPhysicalWidth(), mode->GetPhysicalHeight(),
                                 static_cast<double>(mode->GetRefreshRate())};
}

}  // namespace

DisplayModeHelper::DisplayModeHelper(Activity* activity, Core::Logger logger)
    : m_activity(activity), m_logger(std::move(logger)) {
    if (!activity) throw Core::ArgumentNullException("activity");
}

// Either path may give no display, so the callers test the result before they read modes from it.
std::shared_ptr<Display> DisplayModeHelper::GetDisplay() const {
    if (Build::SdkInt() >= Build::VersionCodes::R) return m_activity->GetDisplay();
    auto windowManager = m_activity->GetWindowManager();
    return windowManager ? windowManager->GetDefaultDisplay() : nullptr;
}

std::optional<Core::DisplayModeInfo> DisplayModeHelper::GetCurrentMode() const {
    auto display = GetDisplay();
    if (!display) return std::nullopt;
    return ToModeInfo(display->GetMode());
}

std::vector<Core::DisplayModeInfo> DisplayModeHelper::GetSupportedModes() const {
    std::vector<Core::DisplayModeInfo> modes;
    auto display = GetDisplay();
    if (!display) return modes;
    for (const auto& mode : display->GetSupportedModes()) {
        if (auto info = ToModeInfo(mode)) modes.push_back(*info);
    }
    return modes;
}

std::optional<Core::DisplayModeInfo> DisplayModeHelper::ApplyBestMode(std::optional<double> frameRate, Surface* surface) {
    if (!frameRate) return std::nullopt;
    const auto current = GetCurrentMode();
    if (!current) return std::nullopt;
    // The selector gets the current mode as well, so it can answer none when a switch would gain
    // nothing.
    const auto best = Core::DisplayModeSelector::FindBest(*frameRate, *current, GetSupportedModes());
    if (!best) {
        m_logger.Information("No better display mode for {FrameRate} fps than {Width}x{Height} at {RefreshRate} Hz",
                             *frameRate, current->Width, current->Height, current->RefreshRate);
        return std::nullopt;
    }
    // Reached only with a better mode in hand: when the selector finds none, the surface hears
    // nothing of the frame rate.
    if (Build::SdkInt() >= Build::VersionCodes::R && surface) {
        surface->SetFrameRate(static_cast<float>(*frameRate), Surface::FrameRateCompatibilityFixedSource);
    }
    if (auto* window = m_activity->GetWindow()) {
        // The attributes are a local copy, so the new id has no effect until SetAttributes hands
        // them back.
        auto attributes = window->GetAttributes();
        attributes.PreferredDisplayModeId = best->ModeId;
        window->SetAttributes(attributes);
    }
    m_modeChanged = true;
    m_logger.Information("Display mode {RefreshRate} Hz (mode {ModeId}) preferred for {FrameRate} fps", best->RefreshRate,
                         best->ModeId, *frameRate);
    return best;
}

void DisplayModeHelper::RestoreMode() {
    if (!m_modeChanged) return;
    // Lowered before the window is touched, so a second call does nothing even if the platform
    // throws below.
    m_modeChanged = false;
    if (auto* window = m_activity->GetWindow()) {
        auto attributes = window->GetAttributes();
        // Mode id 0 is Android's value for no preference; the system then chooses the mode itself.
        attributes.PreferredDisplayModeId = 0;
        window->SetAttributes(attributes);
        m_logger.Information("Display mode preference restored");
    }
}

bool DisplayCapabilities::SupportsOrUnknown(Activity* activity) {
    // Stands outside the try block, because the catch-all below would turn this exception into a
    // yes.
    if (!activity) throw Core::ArgumentNullException("activity");
    try {
        auto windowManager = activity->GetWindowManager();
        auto display = windowManager ? windowManager->GetDefaultDisplay() : nullptr;
        if (!display) return true;
        const auto capabilities = display->GetHdrCapabilities();
        if (!capabilities) return true;
        // An empty list is the one answer that counts as no; one listed type is enough for yes.
        return !capabilities->GetSupportedHdrTypes().empty();
    } catch (...) {
        return true;
    }
}

bool AudioOutputs::IsDigitalType(int deviceType) {
    return deviceType == AudioDeviceInfo::TypeLineDigital || deviceType == AudioDeviceInfo::TypeHdmi ||
           deviceType == AudioDeviceInfo::TypeHdmiArc || deviceType == AudioDeviceInfo::TypeHdmiEarc;
}

bool AudioOutputs::HasDigitalOutput(Context* context) {
    if (!context) throw Core::ArgumentNullException("context");
    try {
        auto audio = context->GetAudioManager();
        if (!audio) return true;
        const auto devices = audio->GetDevices(AudioManager::GetDevicesOutputs);
        // An empty list is taken as unknown, not as proof that no digital output exists.
        if (devices.empty()) return true;
        for (const auto& device : devices) {
            if (IsDigitalType(device.GetType())) return true;
        }
        return false;
    } catch (...) {
        return true;
    }
}

}  // namespace Tavro::App

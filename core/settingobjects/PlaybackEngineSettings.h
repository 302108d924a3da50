#pragma once

#include <memory>
#include <string_view>

#include "core/async/Task.h"
#include "core/settingobjects/SubtitleStyle.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The stored playback engine settings: the viewer's subtitle style (SubtitleStyle::Default until
// one is stored). Read by blocking the thread that creates the engine, so the read never needs
// the caller's thread.
class PlaybackEngineSettings {
public:
    static constexpr std::string_view Key = PreferenceKeys::PlaybackEngineKey;

    explicit PlaybackEngineSettings(std::shared_ptr<IAppSettings> settings);

    // The stored style; unreadable text gives Default, and a field outside its range Default's value.
    Task<SubtitleStyle> GetAsync(CancellationToken cancellationToken = {}) const;
    // Stores the style; a field outside its range is an argument error.
    Task<> SetAsync(SubtitleStyle style, CancellationToken cancellationToken = {}) const;
    // Forgets the stored style, so reads give Default again.
    Task<> ResetAsync(CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

#pragma once

#include <memory>
#include <set>
#include <string_view>

#include "core/async/Task.h"
#include "core/settingobjects/PlaybackChoice.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The playback choices the viewer switched on (a set of PlaybackChoice values, empty by default)
// and the audio pass-through mode (Off by default).
class PlaybackChoiceSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::PlaybackChoicesKey;
    static constexpr std::string_view AudioModeKey = PreferenceKeys::AudioPassthroughKey;

    explicit PlaybackChoiceSetting(std::shared_ptr<IAppSettings> settings);

    // The chosen set; stored values outside 0-4 are dropped, unreadable text reads as empty.
    Task<std::set<PlaybackChoice>> GetAsync(CancellationToken cancellationToken = {}) const;
    // Stores the set; values outside 0-4 are an argument error.
    Task<> SetAsync(std::set<PlaybackChoice> choices, CancellationToken cancellationToken = {}) const;
    // The audio pass-through mode; a stored value outside 0-2 reads as Off.
    Task<AudioPassthroughMode> GetAudioModeAsync(CancellationToken cancellationToken = {}) const;
    // A mode outside 0-2 is an argument error.
    Task<> SetAudioModeAsync(AudioPassthroughMode mode, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

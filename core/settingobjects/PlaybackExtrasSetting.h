#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether the player loads a file's preview pictures for the seek bar.
class PlaybackExtrasSetting : public BooleanSetting<PlaybackExtrasSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::PlaybackExtrasKey;
    static constexpr bool Default = true;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

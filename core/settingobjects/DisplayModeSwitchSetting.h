#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether the player may switch the display mode to match the video's frame rate.
class DisplayModeSwitchSetting : public BooleanSetting<DisplayModeSwitchSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::DisplayModeSwitchKey;
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"

namespace Tavro::Core {

// Whether the player may switch the display mode to match the video's frame rate.
class DisplayModeSwitchSetting : public BooleanSetting<DisplayModeSwitchSetting> {
public:
    static constexpr std::string_view Key = "player.display-mode-switch";
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether the application checks for updates at start-up.
class UpdateSwitchSetting : public BooleanSetting<UpdateSwitchSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::UpdateSwitchKey;
    static constexpr bool Default = true;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

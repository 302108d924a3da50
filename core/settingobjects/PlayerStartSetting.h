#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether holding a seek key in the player seeks in growing steps.
class PlayerStartSetting : public BooleanSetting<PlayerStartSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::PlayerStartKey;
    static constexpr bool Default = true;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

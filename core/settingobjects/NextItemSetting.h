#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether the player offers the next episode when one ends (auto-next).
class NextItemSetting : public BooleanSetting<NextItemSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::NextItemKey;
    static constexpr bool Default = true;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

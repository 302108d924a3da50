#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether a catalogue title's matching file plays at once instead of opening the stream search.
class DirectPlaySetting : public BooleanSetting<DirectPlaySetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::DirectPlayKey;
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"

namespace Tavro::Core {

// Whether a catalogue title's matching file plays at once instead of opening the stream search.
class DirectPlaySetting : public BooleanSetting<DirectPlaySetting> {
public:
    static constexpr std::string_view Key = "play.direct";
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether the catalogue's season lists hide watched episodes.
class CatalogueOptionSetting : public BooleanSetting<CatalogueOptionSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::CatalogueOptionKey;
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

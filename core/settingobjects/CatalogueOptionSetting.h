#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"

namespace Tavro::Core {

// Whether the catalogue's season lists hide watched episodes.
class CatalogueOptionSetting : public BooleanSetting<CatalogueOptionSetting> {
public:
    static constexpr std::string_view Key = "catalogue.hide-watched";
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

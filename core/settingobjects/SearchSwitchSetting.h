#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether the stream search orders each page by relevance to the query (off: the source's order).
class SearchSwitchSetting : public BooleanSetting<SearchSwitchSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::SearchSwitchKey;
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

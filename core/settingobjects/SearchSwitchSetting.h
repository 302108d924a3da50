#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"

namespace Tavro::Core {

// Whether the stream search orders each page by relevance to the query (off: the source's order).
class SearchSwitchSetting : public BooleanSetting<SearchSwitchSetting> {
public:
    static constexpr std::string_view Key = "search.relevance-order";
    static constexpr bool Default = false;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

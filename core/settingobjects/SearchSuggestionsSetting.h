#pragma once

#include <string_view>

#include "core/settingobjects/BooleanSetting.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// Whether the search screens offer query suggestions.
class SearchSuggestionsSetting : public BooleanSetting<SearchSuggestionsSetting> {
public:
    static constexpr std::string_view Key = PreferenceKeys::SearchSuggestionsKey;
    static constexpr bool Default = true;

    using BooleanSetting::BooleanSetting;
};

}  // namespace Tavro::Core

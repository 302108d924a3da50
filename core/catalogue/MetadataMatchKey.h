#pragma once

#include <string_view>

namespace Tavro::Core {

// The kind text every forget-title action passes to IMetadataProvider::ForgetRememberedTitleAsync;
// exactly five characters.
inline constexpr std::string_view MetadataMatchKey = "title";

}  // namespace Tavro::Core

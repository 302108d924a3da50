#pragma once

#include "core/settings/PreferenceKeys.h"
#include "core/settingobjects/HomeScreenSetting.h"

namespace Tavro::App::HomeScreenNames {

// Between the source and the item key in the ids of Watch Next programmes and search suggestions.
inline constexpr const char* InternalIdSeparator = "|";
// Marks a Watch Next programme as the program's own; never changed between versions.
inline constexpr const char* WatchNextIdPrefix = "twn:";
// Marks a preview programme as the program's own (twelve characters); never changed.
inline constexpr const char* PreviewIdPrefix = "tavro-prev::";
inline constexpr const char* PreviewIdSeparator = "/";
// The channel keys (stored channel row ids live under them); never changed.
inline constexpr const char* CatalogChannelKey = Core::PreferenceKeys::HomeCatalogChannelKey.data();  // 28 characters
inline constexpr const char* RegionalChannelKey = Core::PreferenceKeys::HomeRegionalChannelKey.data();  // 27 characters
inline constexpr const char* CatalogChannelLabel = "catalogue channel";
inline constexpr const char* RegionalChannelLabel = "regional channel";
// The source named in the extras of catalogue programmes (seven characters).
inline constexpr const char* CatalogueSourceName = "catalog";
// The home-screen options (the keys the options step switches off): Watch Next and the two
// preview channels.
inline constexpr const char* WatchNextSettingKey = Core::WatchNextSettingKey.data();
inline constexpr const char* FirstChannelSettingKey = Core::FirstChannelSettingKey.data();
inline constexpr const char* SecondChannelSettingKey = Core::SecondChannelSettingKey.data();
// The authority of the library search suggestions.
inline constexpr const char* SearchAuthority = "tavro.library.search";

}  // namespace Tavro::App::HomeScreenNames

#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The keys of the three home-screen options, shared by the options step and the publishers.
inline constexpr std::string_view WatchNextSettingKey = "home.watch-next";
inline constexpr std::string_view FirstChannelSettingKey = "home.channel.first";
inline constexpr std::string_view SecondChannelSettingKey = "home.channel.second";

// The home-screen options (Watch Next and the preview channels) that the viewer switched off, as
// their keys; an option is on exactly when its key is not in the set. Nothing is off by default.
class HomeScreenSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::HomeScreenKey;

    explicit HomeScreenSetting(std::shared_ptr<IAppSettings> settings);

    // The keys switched off.
    Task<std::set<std::string>> GetAsync(CancellationToken cancellationToken = {}) const;
    Task<> SetAsync(std::set<std::string> disabledKeys, CancellationToken cancellationToken = {}) const;
    // Whether the option is on; an empty key is an argument error.
    Task<bool> IsEnabledAsync(std::string key, CancellationToken cancellationToken = {}) const;
    // Switches one option on or off (atomic); an empty key is an argument error.
    Task<> SetEnabledAsync(std::string key, bool enabled, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

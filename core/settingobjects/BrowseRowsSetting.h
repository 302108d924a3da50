#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The main browse rows and actions that the viewer hid, as their keys (MainRowKeys and the
// screen's action keys); a row is shown unless its key is in the set. Nothing is hidden by default.
class BrowseRowsSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::BrowseRowsKey;

    explicit BrowseRowsSetting(std::shared_ptr<IAppSettings> settings);

    // The hidden keys.
    Task<std::set<std::string>> GetAsync(CancellationToken cancellationToken = {}) const;
    Task<> SetAsync(std::set<std::string> hiddenKeys, CancellationToken cancellationToken = {}) const;
    // Shows or hides one key (atomic); an empty key is an argument error.
    Task<> SetVisibleAsync(std::string key, bool visible, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

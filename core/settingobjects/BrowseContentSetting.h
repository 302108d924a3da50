#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The two-letter code (language or region) that tailors the catalogue lists of the main browse
// screen and the preview channel; "" when none is chosen. Passed on unchanged.
class BrowseContentSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::BrowseContentKey;

    explicit BrowseContentSetting(std::shared_ptr<IAppSettings> settings);

    // The stored code, or "" (nothing stored, or not two ASCII letters).
    Task<std::string> GetAsync(CancellationToken cancellationToken = {}) const;
    // "" clears the choice; anything but two ASCII letters is an argument error.
    Task<> SetAsync(std::string value, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The outcome of the last update check that ran at start-up, as an UpdateOffer kind: 0 no answer
// (or never checked), 1 up to date, 2 an update is available. Written by StartupUpdateJob.
class UpdateStateSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::UpdateStateKey;
    static constexpr std::int32_t Default = 0;

    explicit UpdateStateSetting(std::shared_ptr<IAppSettings> settings);

    // The stored outcome; a value outside 0-2 reads as 0.
    Task<std::int32_t> GetAsync(CancellationToken cancellationToken = {}) const;
    // An outcome outside 0-2 is an argument error.
    Task<> SetAsync(std::int32_t value, CancellationToken cancellationToken = {}) const;
    // Whether the last start-up check found an update (the maintenance information step shows it).
    Task<bool> IsUpdateAvailableAsync(CancellationToken cancellationToken = {}) const;
    // The settings service the value is kept in.
    const std::shared_ptr<IAppSettings>& Settings() const noexcept { return m_settings; }

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

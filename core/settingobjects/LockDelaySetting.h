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

// After how many minutes in the background the application asks for the profile again; 0 or less
// means never.
class LockDelaySetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::LockDelayKey;
    static constexpr std::int32_t Default = 0;

    explicit LockDelaySetting(std::shared_ptr<IAppSettings> settings);

    // The offered delays in minutes, in display order: 0, 1, 5, 15, 30, 60.
    static const std::vector<std::int32_t>& AllowedValues();
    // The delay of a stored value, or none when it means no lock (0 or less).
    static std::optional<std::chrono::milliseconds> ToDelay(std::int32_t minutes);
    // True when the profile has a PIN, a delay is set (above zero) and the time spent in the
    // background has reached it.
    static bool ShouldLock(std::chrono::milliseconds timeInBackground, std::optional<std::chrono::milliseconds> delay,
                           bool hasPin);

    // The stored delay in minutes; text that is not a number reads as 0.
    Task<std::int32_t> GetAsync(CancellationToken cancellationToken = {}) const;
    // A value that is not one of AllowedValues is an argument error.
    Task<> SetAsync(std::int32_t value, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

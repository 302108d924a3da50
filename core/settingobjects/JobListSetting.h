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

// How many finished, watched downloads the job list keeps (the newest ones); 0 keeps them all.
// Handed to JobPlanning::Reconcile.
class JobListSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::JobListKey;
    static constexpr std::int32_t Default = 0;

    explicit JobListSetting(std::shared_ptr<IAppSettings> settings);

    // The offered counts, in display order.
    static const std::vector<std::int32_t>& Options();

    // The stored count; a value that is not one of the options reads as the default.
    Task<std::int32_t> GetAsync(CancellationToken cancellationToken = {}) const;
    // A value that is not one of the options is an argument error.
    Task<> SetAsync(std::int32_t value, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

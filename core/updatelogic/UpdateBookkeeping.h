#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// When the application last checked for an update, and which version the viewer declined; kept
// in the application settings (device-wide keys) as milliseconds since 1970 (UTC) and as a number.
class UpdateBookkeeping {
public:
    static constexpr std::string_view LastCheckKey = PreferenceKeys::UpdateLastCheckKey;
    static constexpr std::string_view DeclinedVersionKey = PreferenceKeys::UpdateDeclinedVersionKey;
    // The automatic check runs at most once per interval.
    static constexpr std::chrono::milliseconds CheckInterval{std::chrono::hours(24)};

    // The last recorded check; none before the first one (or when the stored text is unreadable).
    static Task<std::optional<std::chrono::system_clock::time_point>> GetLastCheckAsync(
        std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken = {});

    // Due when there was no check, the last one is at least CheckInterval old, or it lies more than
    // CheckInterval in the future (the clock was set back).
    static bool IsCheckDue(std::optional<std::chrono::system_clock::time_point> lastCheck,
                           std::chrono::system_clock::time_point now) noexcept;

    static Task<> RecordCheckAsync(std::shared_ptr<IAppSettings> settings, std::chrono::system_clock::time_point now,
                                   CancellationToken cancellationToken = {});

    // The version code the viewer declined, or none.
    static Task<std::optional<std::int64_t>> GetDeclinedVersionAsync(std::shared_ptr<IAppSettings> settings,
                                                                     CancellationToken cancellationToken = {});
};

}  // namespace Tavro::Core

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

// One offered storage reserve: the free space (Bytes) that downloads must leave on the device;
// Value is the option's number (gibibytes).
struct JobSpaceLimit {
    std::int32_t Value = 0;
    std::int64_t Bytes = 0;

    bool operator==(const JobSpaceLimit&) const = default;
};

// The storage reserve kept free by downloads: one of Options, or none for no reserve. The space
// check before a job uses ToBytes of it.
class StorageReserveSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::StorageReserveKey;
    // The reserve when nothing is stored: 1 GiB.
    static constexpr std::int32_t DefaultValue = 1;

    explicit StorageReserveSetting(std::shared_ptr<IAppSettings> settings);

    // The offered reserves (1, 2, 5 and 10 GiB), smallest first; none (no reserve) is offered too.
    static const std::vector<JobSpaceLimit>& Options();
    // The reserve in bytes; none gives 0.
    static std::int64_t ToBytes(const std::optional<JobSpaceLimit>& limit);

    // The stored reserve (none when "no reserve" was chosen); unreadable text or a value that is
    // not an option reads as the default.
    Task<std::optional<JobSpaceLimit>> GetAsync(CancellationToken cancellationToken = {}) const;
    // Stores an option (matched by Value) or none; a value that is not an option is an argument error.
    Task<> SetAsync(std::optional<JobSpaceLimit> limit, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/async/Task.h"
#include "core/player/NetworkBufferMode.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The network buffer mode of http(s) streams that the player's information action chooses;
// Default (the engine's own buffering) until one is chosen.
class InfoActionSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::InfoActionKey;

    explicit InfoActionSetting(std::shared_ptr<IAppSettings> settings);

    // The engine's network buffer setting of a mode: the buffering time in milliseconds (3, 6 and
    // 12 seconds for the three growing modes), 0 for Default, which leaves the engine at its own.
    static std::int64_t ToEngineSetting(NetworkBufferMode mode) noexcept;

    // The stored mode; a stored value other than 1 to 3 reads as Default.
    Task<NetworkBufferMode> GetAsync(CancellationToken cancellationToken = {}) const;
    // Stores the mode; a value other than 0 to 3 is an argument error.
    Task<> SetAsync(NetworkBufferMode mode, CancellationToken cancellationToken = {}) const;
    // ToEngineSetting of the stored mode.
    Task<std::int64_t> GetEngineSettingAsync(CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core

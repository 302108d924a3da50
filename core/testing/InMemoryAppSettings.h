#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/settings/IAppSettings.h"

namespace Tavro::Core {

// IAppSettings over a map; thread-safe.
class InMemoryAppSettings : public IAppSettings {
public:
    Task<std::optional<std::string>> GetAsync(std::string key, CancellationToken cancellationToken = {}) override;
    Task<> SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken = {}) override;

    // Everything stored, for assertions.
    std::map<std::string, std::string> Snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
};

}  // namespace Tavro::Core

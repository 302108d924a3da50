#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/settings/ISettingsStore.h"

namespace Tavro::Core {

// ISettingsStore over a map; thread-safe.
class InMemorySettingsStore : public ISettingsStore {
public:
    Task<std::optional<std::string>> GetValueAsync(std::string key, CancellationToken cancellationToken = {}) override;
    Task<> SetValueAsync(std::string key, std::string value, CancellationToken cancellationToken = {}) override;
    Task<> RemoveValueAsync(std::string key, CancellationToken cancellationToken = {}) override;

    // Everything stored, for assertions.
    std::map<std::string, std::string> Snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
};

}  // namespace Tavro::Core

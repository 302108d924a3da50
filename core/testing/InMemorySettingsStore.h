#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/settings/ISettingsStore.h"

namespace Tavro::Core {

// ISettingsStore over a map; thread-safe.
class InMemorySettingsStore : public ISettingsStore {
public:
    Task<std::optional<std::string>> GetValueAsync(std::string key, CancellationToken cancellationToken = {}) override;
    Task<> SetValueAsync(std::string key, std::string value, CancellationToken cancellationToken = {}) override;
    Task<> RemoveValueAsync(std::string key, CancellationToken cancellationToken = {}) override;

    // Test scripting: while a failure is set, every read and write raises StorageError with that
    // message; while writes are held, each write waits for ReleaseWrites and is stored after it.
    void FailWith(std::optional<std::string> message);
    void HoldWrites();
    void ReleaseWrites();

    // Everything stored, for assertions.
    std::map<std::string, std::string> Snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
    std::optional<std::string> m_failure;
    std::optional<TaskCompletionSource<>> m_hold;
};

}  // namespace Tavro::Core

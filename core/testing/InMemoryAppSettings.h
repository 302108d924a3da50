#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"

namespace Tavro::Core {

// IAppSettings over a map; thread-safe.
class InMemoryAppSettings : public IAppSettings {
public:
    Task<std::optional<std::string>> GetAsync(std::string key, CancellationToken cancellationToken = {}) override;
    Task<> SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken = {}) override;

    // Test scripting: while a failure is set, every read and write raises StorageError with that
    // message; while writes are held, each write waits for ReleaseWrites and is stored after it.
    void FailWith(std::optional<std::string> message);
    void HoldWrites();
    void ReleaseWrites();

    // Everything stored, for assertions.
    std::map<std::string, std::string> Snapshot() const;
    // How many writes have been stored so far.
    std::size_t StoredWrites() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
    std::optional<std::string> m_failure;
    std::optional<TaskCompletionSource<>> m_hold;
    std::size_t m_storedWrites = 0;
};

}  // namespace Tavro::Core

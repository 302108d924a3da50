#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/settings/ISettingsStore.h"

namespace Tavro::Platform {
class Context;
class SharedPreferences;
}

namespace Tavro::App {

// The store of secrets (session token, metadata key, subtitle account): names and values
// encrypted in the private configuration folder under a master key that only this user can read.
// Every operation completes before it returns; a write that cannot be stored raises StorageError.
class EncryptedPreferenceStore final : public Core::ISettingsStore {
public:
    // InvalidOperationException when the master key or the file cannot be opened.
    explicit EncryptedPreferenceStore(const Platform::Context& context);

    Core::Task<std::optional<std::string>> GetValueAsync(std::string key,
                                                         Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SetValueAsync(std::string key, std::string value, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveValueAsync(std::string key, Core::CancellationToken cancellationToken = {}) override;

private:
    std::shared_ptr<Platform::SharedPreferences> m_preferences;
};

// The plain preference file of ordinary settings (under the application settings), also read by
// the configuration for its two stored switch overrides. Every operation completes before it
// returns (writes are committed to the file), so callers may block on them; a failed write
// raises StorageError.
class PreferenceStore final : public Core::ISettingsStore {
public:
    explicit PreferenceStore(const Platform::Context& context);

    Core::Task<std::optional<std::string>> GetValueAsync(std::string key,
                                                         Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SetValueAsync(std::string key, std::string value, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveValueAsync(std::string key, Core::CancellationToken cancellationToken = {}) override;
    // Every entry whose value is text.
    Core::Task<std::map<std::string, std::string>> GetAllAsync(Core::CancellationToken cancellationToken = {});

private:
    std::shared_ptr<Platform::SharedPreferences> m_preferences;
};

}  // namespace Tavro::App

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/ISettingsStore.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The application settings over the plain preference store (any store with the three text
// operations of ISettingsStore). Device-wide keys are stored under their own text, so other
// readers of the plain file (the configuration's switch overrides) find them there. A per-profile
// key of the table is stored once per profile, under ProfileStoreKey(current profile, key); the
// current profile is asked from the callback at each such access and never for a device-wide
// key, so the profile store may keep its own data here. Keys that are not in the table are
// device-wide.
//
// Any failure of the store surfaces as StorageError (the cause nested in it); argument errors and
// cancellation stay as they are. Failures of the callback propagate unchanged. Thread-safe as far
// as the store is; awaits never come back to the caller's thread, so a caller may block on a read.
class AppSettings : public IAppSettings {
public:
    // Yields the id of the current profile; an empty id counts as DefaultProfileId.
    using CurrentProfileCallback = std::function<Task<std::string>(CancellationToken)>;

    // A missing store or callback is an argument error ("store", "currentProfile").
    AppSettings(std::shared_ptr<ISettingsStore> store, CurrentProfileCallback currentProfile,
                PreferenceKeys keys = PreferenceKeys());

    Task<std::optional<std::string>> GetAsync(std::string key, CancellationToken cancellationToken = {}) override;
    Task<> SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken = {}) override;

    // The plain-store key of a per-profile key for one profile: "profile/<profile id>/<key>".
    static std::string ProfileStoreKey(std::string_view profileId, std::string_view key);

private:
    Task<std::string> StoreKeyAsync(std::string key, CancellationToken cancellationToken);

    std::shared_ptr<ISettingsStore> m_store;
    CurrentProfileCallback m_currentProfile;
    PreferenceKeys m_keys;
};

}  // namespace Tavro::Core

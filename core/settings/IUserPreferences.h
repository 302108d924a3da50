#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/settings/PinState.h"
#include "core/settings/UserProfile.h"

namespace Tavro::Core {

// The viewer profiles. The default profile (DefaultProfileId) always exists. A blank name is an
// argument error; changing an unknown profile, and deleting the default one, are invalid
// operations. Failures of the backing store raise StorageError.
class IUserPreferences {
public:
    virtual ~IUserPreferences() = default;

    // Loads the profiles before first use, creating the default profile when it is missing.
    virtual Task<> LoadAsync(CancellationToken cancellationToken = {}) = 0;
    // Default profile first, then the others in creation order; never empty.
    virtual Task<std::vector<UserProfile>> GetProfilesAsync(CancellationToken cancellationToken = {}) = 0;
    // The catalogue-only switch: the profile is restricted (has an age limit). Unknown: false.
    virtual Task<bool> GetCatalogueOnlyAsync(std::string profileId, CancellationToken cancellationToken = {}) = 0;
    virtual Task<std::optional<UserProfile>> GetProfileAsync(std::string profileId, CancellationToken cancellationToken = {}) = 0;
    // Stores a new profile with a new id, created now, without PIN or age limit.
    virtual Task<UserProfile> CreateProfileAsync(std::string name, std::string colour, std::optional<std::string> avatar,
                                                 CancellationToken cancellationToken = {}) = 0;
    virtual Task<> RenameProfileAsync(std::string profileId, std::string name, CancellationToken cancellationToken = {}) = 0;
    virtual Task<> SetProfileColourAsync(std::string profileId, std::string colour, CancellationToken cancellationToken = {}) = 0;
    virtual Task<> SetProfileAvatarAsync(std::string profileId, std::optional<std::string> avatar,
                                         CancellationToken cancellationToken = {}) = 0;
    virtual Task<> SetProfileAgeLimitAsync(std::string profileId, std::optional<std::int32_t> ageLimit,
                                           CancellationToken cancellationToken = {}) = 0;
    // Removes the profile; an unknown id does nothing.
    virtual Task<> DeleteProfileAsync(std::string profileId, CancellationToken cancellationToken = {}) = 0;
    // The stored PIN state, or none for a profile without one (or an unknown id).
    virtual Task<std::optional<PinState>> GetPinStateAsync(std::string profileId, CancellationToken cancellationToken = {}) = 0;
    // Stores or (with none) clears the PIN state; the profile's HasPin follows whether a hash is set.
    virtual Task<> SavePinStateAsync(std::string profileId, std::optional<PinState> state,
                                     CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/AsyncSemaphore.h"
#include "core/async/Clock.h"
#include "core/logging/Logger.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The viewer profiles and the active profile, kept in the application settings (two device-wide
// keys): the profile list with each profile's PIN state as one JSON document, and the active
// profile's id. Every change is a read-modify-write under one lock, so concurrent changes (PIN
// failures among them) are never lost. Reads never need the caller's thread, so a caller may block
// on them. A stored entry that cannot be read is left out on its own; a stored document that
// cannot be read at all counts as holding only the default profile. Either way the stored text is
// first kept aside (PreferenceKeys::ProfilesListAsideKey) and the event logged, so the next write
// never destroys the only copy; when keeping it fails, the read fails with StorageError.
//
// Colours must be codes of PreferenceOptions (any letter case) and pictures keys of AvatarKeys;
// other values are argument errors. Profile ids are 16 random hexadecimal digits.
class ProfileStore : public IUserPreferences, public IProfileContext {
public:
    static constexpr std::string_view ProfilesKey = PreferenceKeys::ProfilesListKey;
    static constexpr std::string_view CurrentProfileKey = PreferenceKeys::CurrentProfileKey;

    // Creation times come from the clock (the process clock when none is given).
    explicit ProfileStore(std::shared_ptr<IAppSettings> settings, std::shared_ptr<IClock> clock = nullptr,
                          std::shared_ptr<LoggerFactory> loggerFactory = nullptr);

    // ---- IUserPreferences ----
    Task<> LoadAsync(CancellationToken cancellationToken = {}) override;
    Task<std::vector<UserProfile>> GetProfilesAsync(CancellationToken cancellationToken = {}) override;
    Task<bool> GetCatalogueOnlyAsync(std::string profileId, CancellationToken cancellationToken = {}) override;
    Task<std::optional<UserProfile>> GetProfileAsync(std::string profileId,
                                                     CancellationToken cancellationToken = {}) override;
    Task<UserProfile> CreateProfileAsync(std::string name, std::string colour, std::optional<std::string> avatar,
                                         CancellationToken cancellationToken = {}) override;
    Task<> RenameProfileAsync(std::string profileId, std::string name, CancellationToken cancellationToken = {}) override;
    Task<> SetProfileColourAsync(std::string profileId, std::string colour,
                                 CancellationToken cancellationToken = {}) override;
    Task<> SetProfileAvatarAsync(std::string profileId, std::optional<std::string> avatar,
                                 CancellationToken cancellationToken = {}) override;
    Task<> SetProfileAgeLimitAsync(std::string profileId, std::optional<std::int32_t> ageLimit,
                                   CancellationToken cancellationToken = {}) override;
    Task<> DeleteProfileAsync(std::string profileId, CancellationToken cancellationToken = {}) override;
    Task<std::optional<PinState>> GetPinStateAsync(std::string profileId,
                                                   CancellationToken cancellationToken = {}) override;
    Task<> SavePinStateAsync(std::string profileId, std::optional<PinState> state,
                             CancellationToken cancellationToken = {}) override;

    // ---- IProfileContext ----
    // The active profile; when none is stored, or the stored one no longer exists, the default.
    Task<std::string> GetCurrentProfileIdAsync(CancellationToken cancellationToken = {}) override;
    // Makes an existing profile the active one; an unknown id is an invalid operation.
    Task<> SetCurrentProfileIdAsync(std::string profileId, CancellationToken cancellationToken = {}) override;

    // The stored document's form, exposed for the store's own code.
    struct Record;
    struct Document;

private:
    Task<Document> ReadAsync(CancellationToken cancellationToken);
    Task<> WriteAsync(Document document, CancellationToken cancellationToken);
    // Runs change on the stored document under the lock and stores the result.
    template <class Change>
    Task<> UpdateAsync(CancellationToken cancellationToken, Change change);
    std::string NewProfileId() const;

    std::shared_ptr<IAppSettings> m_settings;
    std::shared_ptr<IClock> m_clock;
    Logger m_logger;
    std::shared_ptr<AsyncSemaphore> m_lock;
};

}  // namespace Tavro::Core

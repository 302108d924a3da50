#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/async/Clock.h"
#include "core/settings/IUserPreferences.h"

namespace Tavro::Core {

// IUserPreferences in memory, with the same rules as the real profile store; thread-safe. The
// default profile exists from the start. Creation times come from the clock (the process clock
// when none is given).
class InMemoryUserPreferences : public IUserPreferences {
public:
    explicit InMemoryUserPreferences(std::shared_ptr<IClock> clock = nullptr, std::string defaultColour = "#1E88E5");

    Task<> LoadAsync(CancellationToken cancellationToken = {}) override;
    Task<std::vector<UserProfile>> GetProfilesAsync(CancellationToken cancellationToken = {}) override;
    Task<bool> GetCatalogueOnlyAsync(std::string profileId, CancellationToken cancellationToken = {}) override;
    Task<std::optional<UserProfile>> GetProfileAsync(std::string profileId, CancellationToken cancellationToken = {}) override;
    Task<UserProfile> CreateProfileAsync(std::string name, std::string colour, std::optional<std::string> avatar,
                                         CancellationToken cancellationToken = {}) override;
    Task<> RenameProfileAsync(std::string profileId, std::string name, CancellationToken cancellationToken = {}) override;
    Task<> SetProfileColourAsync(std::string profileId, std::string colour, CancellationToken cancellationToken = {}) override;
    Task<> SetProfileAvatarAsync(std::string profileId, std::optional<std::string> avatar,
                                 CancellationToken cancellationToken = {}) override;
    Task<> SetProfileAgeLimitAsync(std::string profileId, std::optional<std::int32_t> ageLimit,
                                   CancellationToken cancellationToken = {}) override;
    Task<> DeleteProfileAsync(std::string profileId, CancellationToken cancellationToken = {}) override;
    Task<std::optional<PinState>> GetPinStateAsync(std::string profileId, CancellationToken cancellationToken = {}) override;
    Task<> SavePinStateAsync(std::string profileId, std::optional<PinState> state,
                             CancellationToken cancellationToken = {}) override;

private:
    // Runs change on the stored profile; an unknown id is an invalid operation.
    template <class F>
    void Change(const std::string& profileId, F&& change);
    void EnsureDefault();

    std::shared_ptr<IClock> m_clock;
    std::string m_defaultColour;
    mutable std::mutex m_mutex;
    std::vector<UserProfile> m_profiles;  // default first, then creation order
    std::map<std::string, PinState> m_pins;
    int m_nextId = 1;
};

}  // namespace Tavro::Core

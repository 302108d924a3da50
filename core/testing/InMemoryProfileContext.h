#pragma once

#include <mutex>
#include <string>

#include "core/settings/IProfileContext.h"
#include "core/settings/UserProfile.h"

namespace Tavro::Core {

// IProfileContext holding the current id in memory; starts on the default profile. Tests switch
// profiles with SetCurrentProfileId. It does not check that a profile exists.
class InMemoryProfileContext : public IProfileContext {
public:
    InMemoryProfileContext() = default;
    explicit InMemoryProfileContext(std::string profileId) : m_profileId(std::move(profileId)) {}

    Task<std::string> GetCurrentProfileIdAsync(CancellationToken cancellationToken = {}) override;
    Task<> SetCurrentProfileIdAsync(std::string profileId, CancellationToken cancellationToken = {}) override;

    void SetCurrentProfileId(std::string profileId);
    std::string CurrentProfileId() const;

private:
    mutable std::mutex m_mutex;
    std::string m_profileId{DefaultProfileId};
};

}  // namespace Tavro::Core

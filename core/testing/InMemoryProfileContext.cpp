/*
 * Holds the current profile id behind a mutex; the task methods go through the plain getter and
 * setter, which do the locking.
 */
#include "core/testing/InMemoryProfileContext.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

Task<std::string> InMemoryProfileContext::GetCurrentProfileIdAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    co_return CurrentProfileId();
}

Task<> InMemoryProfileContext::SetCurrentProfileIdAsync(std::string profileId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    SetCurrentProfileId(std::move(profileId));
    co_return;
}

// Does not check the text, unlike SetCurrentProfileIdAsync, which calls this after its checks; an
// empty id is stored as given.
void InMemoryProfileContext::SetCurrentProfileId(std::string profileId) {
    std::lock_guard lock(m_mutex);
    m_profileId = std::move(profileId);
}

std::string InMemoryProfileContext::CurrentProfileId() const {
    std::lock_guard lock(m_mutex);
    return m_profileId;
}

}  // namespace Tavro::Core

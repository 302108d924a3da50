/*
 * Checks the arguments and passes the call on to the profile context, which does the reading and
 * storing.
 */
#include "core/profiles/PreferenceDefaults.h"

#include "core/Errors.h"

namespace Tavro::Core {

Task<std::string> PreferenceDefaults::GetCurrentProfileIdAsync(std::shared_ptr<IProfileContext> context,
                                                               CancellationToken cancellationToken) {
    // Neither function is a coroutine, so a bad argument throws at the call itself, not when the
    // task is awaited.
    if (!context) throw ArgumentNullException("context");
    return context->GetCurrentProfileIdAsync(cancellationToken);
}

Task<> PreferenceDefaults::SetActiveProfileIdAsync(std::shared_ptr<IProfileContext> context, std::string profileId,
                                                   CancellationToken cancellationToken) {
    if (!context) throw ArgumentNullException("context");
    if (profileId.empty()) throw ArgumentNullException("profileId");
    return context->SetCurrentProfileIdAsync(std::move(profileId), cancellationToken);
}

}  // namespace Tavro::Core

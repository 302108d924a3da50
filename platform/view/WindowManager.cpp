/*
 * Looks up the default display through the current platform, giving null when there is no
 * platform.
 */
#include "platform/view/WindowManager.h"

#include "platform/Platform.h"

namespace Tavro::Platform {

std::shared_ptr<Display> WindowManager::GetDefaultDisplay() const {
    auto* platform = Platform::TryCurrent();
    return platform ? platform->GetDefaultDisplay() : nullptr;
}

}  // namespace Tavro::Platform

#pragma once

#include <exception>
#include <memory>

#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"

namespace Tavro::App {

// An optional service of the player: none when it is not registered or cannot be made (the failure
// is logged; the start sequence decides what a missing service means).
template <class T>
std::shared_ptr<T> TakeOptionalService(const std::shared_ptr<Core::ServiceProvider>& services, const Core::Logger& log,
                                       const char* name) {
    if (!services) return nullptr;
    try {
        return services->GetService<T>();
    } catch (const std::exception& error) {
        log.Warning(error, "The player's service {Service} could not be made", name);
        return nullptr;
    }
}

}  // namespace Tavro::App

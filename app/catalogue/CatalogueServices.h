#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/logging/Logger.h"

namespace Tavro::Core {
class IMetadataLookup;
class ServiceProvider;
}  // namespace Tavro::Core
namespace Tavro::Platform {
class Context;
}

namespace Tavro::App::CatalogueServices {

// A logger of the catalogue screens under the category; the null logger without services.
Core::Logger LoggerFor(const std::shared_ptr<Core::ServiceProvider>& services, const char* category);
// The catalogue's lookups: the metadata provider when it offers them; none otherwise.
std::shared_ptr<Core::IMetadataLookup> Lookup(const std::shared_ptr<Core::ServiceProvider>& services);
// The language of metadata requests; none (the provider's default) without settings.
Core::Task<std::optional<std::string>> LanguageAsync(std::shared_ptr<Core::ServiceProvider> services);
// Keeps the context alive across the waits of an operation it started (none when it is not
// shared, as a test's stack context).
std::shared_ptr<Platform::Context> Keep(Platform::Context* context);

}  // namespace Tavro::App::CatalogueServices

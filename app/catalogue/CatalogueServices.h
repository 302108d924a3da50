#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/logging/Logger.h"

namespace Tavro::Core {
class IMetadataLookup;
class IMetadataProvider;
}  // namespace Tavro::Core

namespace Tavro::App {

// The services the category screens and the title search take from MainApplication::Services().
class CatalogueServices {
public:
    // The metadata lookup; none without one (a provider without lookups counts as none).
    static std::shared_ptr<Core::IMetadataLookup> FindLookup();
    // The metadata provider; none without one.
    static std::shared_ptr<Core::IMetadataProvider> FindProvider();
    static Core::Logger LoggerFor(const char* category);
    // The catalogue language of the viewer's settings (none for the provider's default).
    static Core::Task<std::optional<std::string>> LanguageAsync();
};

}  // namespace Tavro::App

/*
 * Helpers that let the catalogue screens run without a service container or a registered service,
 * by answering with a null logger, lookup, language or context instead of failing.
 */
#include "app/catalogue/CatalogueServices.h"

#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Context.h"

namespace Tavro::App::CatalogueServices {

Core::Logger LoggerFor(const std::shared_ptr<Core::ServiceProvider>& services, const char* category) {
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger(category) : Core::Logger::Null();
}

std::shared_ptr<Core::IMetadataLookup> Lookup(const std::shared_ptr<Core::ServiceProvider>& services) {
    auto provider = services ? services->GetService<Core::IMetadataProvider>() : nullptr;
    // Casting a null provider gives null again, so no container, no provider and a provider
    // without lookups all look the same to the caller, which has one case to check.
    return std::dynamic_pointer_cast<Core::IMetadataLookup>(provider);
}

// The container is taken by value so that the coroutine holds its own reference for as long as it
// is suspended.
Core::Task<std::optional<std::string>> LanguageAsync(std::shared_ptr<Core::ServiceProvider> services) {
    auto settings = services ? services->GetService<Core::IAppSettings>() : nullptr;
    if (!settings) co_return std::nullopt;
    auto reading = Core::MetadataLanguage::GetAsync(settings);
    co_return co_await reading;
}

std::shared_ptr<Platform::Context> Keep(Platform::Context* context) {
    return context ? context->weak_from_this().lock() : nullptr;
}

}  // namespace Tavro::App::CatalogueServices

#include "app/catalogue/CatalogueServices.h"

#include "app/host/MainApplication.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"

namespace Tavro::App {

namespace {

template <class T>
std::shared_ptr<T> TryGet() {
    auto services = MainApplication::Services();
    if (!services) return nullptr;
    try {
        return services->GetService<T>();
    } catch (const std::exception& error) {
        // A registration that cannot serve (a provider without lookups) counts as absent.
        CatalogueServices::LoggerFor("CatalogueServices")
            .Debug("A catalogue service is not available: {0}", std::string(error.what()));
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<Core::IMetadataLookup> CatalogueServices::FindLookup() { return TryGet<Core::IMetadataLookup>(); }

std::shared_ptr<Core::IMetadataProvider> CatalogueServices::FindProvider() { return TryGet<Core::IMetadataProvider>(); }

Core::Logger CatalogueServices::LoggerFor(const char* category) {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger(category) : Core::Logger::Null();
}

Core::Task<std::optional<std::string>> CatalogueServices::LanguageAsync() {
    auto services = MainApplication::Services();
    if (!services) co_return std::nullopt;
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    auto reading = Core::MetadataLanguage::GetAsync(settings);
    co_return co_await reading;
}

}  // namespace Tavro::App

#include "app/catalogue/CatalogueOpeners.h"

#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "app/uikit/PlayLauncher.h"
#include "app/uikit/TitleCardModel.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "platform/app/Activity.h"

namespace Tavro::App {

namespace {

Core::Logger OpenersLogger() {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger("CatalogueOpeners") : Core::Logger::Null();
}

}  // namespace

bool CatalogueOpeners::IsCatalogueId(const std::string& id) {
    return std::string_view(id).starts_with(Core::CatalogueIdPrefix);
}

void CatalogueOpeners::OpenTitle(Platform::Activity* activity, const Core::CatalogTitle& title) {
    if (!activity) throw Core::ArgumentNullException("activity");
    if (IsCatalogueId(title.Id())) {
        OpenDetails(activity, title);
        return;
    }
    PlayLauncher::PlayOrSearch(activity, &title, PlayerStartKind::SecondaryScreen);
}

void CatalogueOpeners::OpenDetails(Platform::Activity* activity, const Core::CatalogTitle& title) {
    if (!activity) throw Core::ArgumentNullException("activity");
    // The details page is not part of this build yet: the title goes to the play launcher, which
    // searches the stream source for it.
    OpenersLogger().Information("The details page of {0} is not part of this build yet", title.Id());
    PlayLauncher::PlayOrSearch(activity, &title, PlayerStartKind::SecondaryScreen);
}

void CatalogueOpeners::ShowItemOptions(Platform::Activity* activity, const std::shared_ptr<const TitleCardModel>& model) {
    if (!activity || !model) return;
    // The catalogue actions menu is not part of this build yet.
    OpenersLogger().Information("The options menu of {0} is not part of this build yet", model->Title().Id());
}

}  // namespace Tavro::App

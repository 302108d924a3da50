/*
 * Stateless routing for title cards, decided by the prefix of the title's id. A missing activity
 * is an exception in OpenTitle and OpenDetails, while ShowItemOptions quietly does nothing without
 * an activity or a card.
 */
#include "app/catalogue/CatalogueOpeners.h"

#include "app/catalogue/CatalogueActions.h"
#include "app/catalogue/DetailsScreenLink.h"
#include "app/player/PlayerActivity.h"
#include "app/uikit/PlayLauncher.h"
#include "app/uikit/TitleCardModel.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "platform/app/Activity.h"

namespace Tavro::App {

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
    DetailsScreenLink::Open(activity, title.Id(), title.Name());
}

void CatalogueOpeners::ShowItemOptions(Platform::Activity* activity, const std::shared_ptr<const TitleCardModel>& model) {
    if (!activity || !model) return;
    // The returned task is dropped, so nothing here waits for the menu or sees its outcome. The
    // check above also means the action's ArgumentNullException for a missing activity or card
    // cannot arise from this call.
    CatalogueActions::ShowItemOptionsAsync(activity, model, nullptr);
}

}  // namespace Tavro::App

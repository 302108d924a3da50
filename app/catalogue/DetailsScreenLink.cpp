/*
 * Forwards a title's id and name to DetailsActivity, sparing callers an include of that screen.
 */
#include "app/catalogue/DetailsScreenLink.h"

#include "app/details/DetailsActivity.h"
#include "platform/app/Activity.h"

namespace Tavro::App {

void DetailsScreenLink::Open(Platform::Activity* activity, const std::string& titleId, const std::string& titleName) {
    DetailsActivity::Start(activity, titleId, titleName);
}

}  // namespace Tavro::App

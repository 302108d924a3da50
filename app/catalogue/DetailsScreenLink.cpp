#include "app/catalogue/DetailsScreenLink.h"

#include "app/catalogue/TitleMenus.h"
#include "platform/app/Activity.h"

namespace Tavro::App {

void DetailsScreenLink::Open(Platform::Activity* activity, const std::string& titleId, const std::string& titleName) {
    TitleMenus::ShowItemMenuForIdAsync(activity, titleId, titleName);
}

}  // namespace Tavro::App

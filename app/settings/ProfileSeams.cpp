#include "app/settings/ProfileSeams.h"

#include "app/catalogue/ItemListNavigation.h"

namespace Tavro::App {

std::string ProfileSeams::PictureName(const std::string& key) { return ItemListNavigation::HumanizeName(key); }

}  // namespace Tavro::App

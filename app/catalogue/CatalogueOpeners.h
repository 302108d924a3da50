#pragma once

#include <memory>
#include <string>

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

class TitleCardModel;

// What the category screens and the title search open for a title card: its details page
// (DetailsScreenLink), the play launcher, and the card's options menu (CatalogueActions).
// Main thread only.
class CatalogueOpeners {
public:
    // A title card's click: a catalogue title (CatalogueIdPrefix) opens its details page, any
    // other title goes to the play launcher (start kind 2, no callback).
    static void OpenTitle(Platform::Activity* activity, const Core::CatalogTitle& title);
    // The details page of a catalogue title.
    static void OpenDetails(Platform::Activity* activity, const Core::CatalogTitle& title);
    // The options menu of a title card (long press or MENU), without an on-changed callback.
    static void ShowItemOptions(Platform::Activity* activity, const std::shared_ptr<const TitleCardModel>& model);
    // True when the id carries the catalogue id prefix (ordinal).
    static bool IsCatalogueId(const std::string& id);
};

}  // namespace Tavro::App

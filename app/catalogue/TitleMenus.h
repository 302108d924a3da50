#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/TitleMenuList.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The item menu of one catalogue title: the title's name, an information text and entries that
// open the title grid for the title's group and for each of its credits. Main thread only;
// stateless.
class TitleMenus {
public:
    using ExtraLines = std::optional<std::vector<std::string>>;

    // Shows the menu. Missing context or title: ArgumentNullException naming it.
    static void ShowItemMenu(Platform::Context* context, const Core::CatalogTitle* title,
                             ExtraLines extraLines = std::nullopt);
    // Looks the title up and shows its menu; without a lookup or a title, the details-unavailable
    // message under the display name. A failing lookup shows that message too (logged).
    // Missing context or empty title id: ArgumentNullException naming it.
    static Core::Task<> ShowItemMenuForIdAsync(Platform::Context* context, std::string titleId,
                                               std::string displayName);
    // The menu's text, line by line: summary (year, running time, ratings), episode, description,
    // the two further lists, genres, then the extra lines. A missing title: ArgumentNullException.
    static std::string BuildInfoText(const Core::CatalogTitle* title, const ExtraLines& extraLines = std::nullopt);
    // The group entry (when the title has a group), then one entry per credit.
    static TitleMenuList BuildMenuEntries(Platform::Context* context, const Core::CatalogTitle& title);
};

}  // namespace Tavro::App

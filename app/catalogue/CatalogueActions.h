#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/async/Task.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

class TitleCardModel;

// The options menu of a catalogue title card and the saved-list actions behind it. Stateless;
// everything starts on the main thread.
class CatalogueActions {
public:
    // Run after a successful change (the main browse screen passes its refresh).
    using OnChanged = std::function<Core::Task<>()>;

    // The card's options: trailer, details, title grid, stream search (with a source key and the
    // catalogue gate off), the per-title action (marks 1 and 2), then unmark (behind a
    // confirmation) or mark. Missing activity or card: ArgumentNullException naming it. A failing
    // history lookup shows the failure toast instead of the menu. Callers do not await it.
    static Core::Task<> ShowItemOptionsAsync(Platform::Activity* activity, std::shared_ptr<const TitleCardModel> card,
                                             OnChanged onChanged = nullptr);
    // The history key of a catalogue title id, and whether a history key is one.
    static std::string TitleKeyOf(const std::string& titleId);
    static bool CallCoreA(const std::string& historyKey);
    // Puts the title on the saved list under "Name (1999)" (the plain name without a year),
    // keeping what the entry already holds; the marked toast, then the callback. A failure is
    // logged and shows the failure toast. A missing title: ArgumentNullException.
    static Core::Task<> MarkAsync(std::string sourceId, std::string historyKey, const Core::CatalogTitle* title,
                                  OnChanged onChanged = nullptr);
    // Removes the title's history entry; the unmarked toast, then the callback. A failure is
    // logged and shows the failure toast.
    static Core::Task<> UnmarkAsync(std::string sourceId, std::string historyKey, std::string titleName,
                                    OnChanged onChanged = nullptr);
    // The display name MarkAsync stores.
    static std::string MarkedName(const Core::CatalogTitle& title);
    // A short toast over the application context.
    static void ShowToast(const std::string& text);
};

}  // namespace Tavro::App

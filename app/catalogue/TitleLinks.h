#pragma once

#include <memory>
#include <string>

#include "app/catalogue/TitleMenuList.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class ITrailerProvider;
class ServiceProvider;
}  // namespace Tavro::Core
namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The two standard entries of a title's menus (details and trailer) and what they do: the
// details entry opens the title's item menu, the trailer entry plays the title's trailer, or
// opens a web search for it when no trailer can be played. Main thread only; stateless.
class TitleLinks {
public:
    // The video site's search page the web search opens, and the word added to the title's name.
    static constexpr const char* TrailerSearchPage = "https://www.youtube.com/results?search_query=";
    static constexpr const char* TrailerSuffix = " trailer";

    // Adds the details entry when the title id is not empty. A missing list is an
    // ArgumentNullException ("list").
    static void ShowChoiceDialog(TitleMenuList* list, Platform::Context* context, std::string titleId,
                                 std::string displayName);
    // Adds the trailer entry when the title id is not empty. A missing list or context, or an
    // empty display name, is an ArgumentNullException naming it.
    static void ShowChoiceDialogWithTitle(TitleMenuList* list, Platform::Context* context, std::string titleId,
                                          std::string displayName);

    // Looks the title's trailer up and plays it; every dead end (no lookup, lookup failure, no
    // video, no provider for the video's site, nothing resolved, start failure) falls back to the
    // web search. A resolved entry the player cannot open (a watch page) opens in the browser.
    // Missing context, or empty title id or display name: ArgumentNullException naming it.
    // Cancellations end it quietly.
    static Core::Task<> PlayTrailerAsync(Platform::Context* context, std::string titleId, std::string displayName);
    // Opens the video site's search for "<name> trailer" in the browser, with the opening-browser
    // toast; the no-browser toast when nothing takes the address.
    static void OpenTrailerSearch(Platform::Context* context, const std::string& displayName);
    // The address OpenTrailerSearch opens.
    static std::string TrailerSearchAddress(const std::string& displayName);
    // The registered trailer provider when its name equals the site (ignoring case); else none.
    static std::shared_ptr<Core::ITrailerProvider> FindTrailerProvider(Core::ServiceProvider* services,
                                                                       const std::string& site);
    // A short toast; nothing without a context.
    static void ShowToast(Platform::Context* context, const std::string& text);
};

}  // namespace Tavro::App

/*
 * Builds the two standard menu entries for a title and carries out the trailer one, from looking
 * up its videos to starting playback. An entry is stored as a closure holding copies of the id and
 * the name, so nothing runs until the viewer chooses it. PlayTrailerAsync then narrows step by
 * step: listed videos, best video, provider for its site, resolved link, player or browser. A step
 * that yields nothing hands over to OpenTrailerSearch, which needs just the display name. No state
 * is kept between calls; services are fetched anew for each playback.
 */
#include "app/catalogue/TitleLinks.h"

#include <exception>
#include <optional>
#include <vector>

#include "app/catalogue/CatalogueServices.h"
#include "app/catalogue/TitleMenus.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/di/ServiceCollection.h"
#include "core/trailers/ITrailerProvider.h"
#include "core/trailers/TrailerSelection.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"
#include "platform/content/Resources.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"
#include "trailers/youtube/YouTubeTrailerProvider.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

constexpr const char* LogCategory = "TitleLinks";

// Hands a resolved trailer to the player, or to the browser when the player cannot open it.
void PlayResolved(Platform::Context* context, Core::ITrailerProvider& provider, const Core::ResolvedLink& link,
                  const std::string& playerTitle) {
    // The YouTube provider alone is asked whether a link is a web page. Links from any other
    // provider go straight to the player.
    if (auto* youTube = dynamic_cast<Trailers::YouTube::YouTubeTrailerProvider*>(&provider);
        youTube && youTube->IsWebLink(link)) {
        bool opened = false;
        try {
            // An ArgumentException from opening the link counts as "not opened" and leads to the
            // no-browser toast. Other exceptions pass through to PlayTrailerAsync, which then
            // opens the web search.
            opened = youTube->OpenWebLink(link);
        } catch (const Core::ArgumentException&) {
            opened = false;
        }
        TitleLinks::ShowToast(context, opened ? std::string(UiTexts::TitleLinksOpeningBrowser())
                                              : std::string(UiTexts::TitleLinksNoBrowser()));
        // Returns normally even when no browser opened, so the caller sees no failure and does not
        // start the web search after the toast.
        return;
    }
    PlayerActivity::StartForEntry(context, link.Address, playerTitle);
}

}  // namespace

// Appends an entry to the caller's list and shows nothing itself. The closure copies id and name
// but keeps the context as a plain pointer, so the context must still exist when the entry is
// chosen.
void TitleLinks::ShowChoiceDialog(TitleMenuList* list, Platform::Context* context, std::string titleId,
                                  std::string displayName) {
    if (!list) throw Core::ArgumentNullException("list");
    if (titleId.empty()) return;
    list->emplace_back(ChoiceItem{Platform::Resources::DrawableIcMenuInfoDetails, std::string(UiTexts::TitleLinksDetails())},
                       [context, titleId, displayName] {
                           TitleMenus::ShowItemMenuForIdAsync(context, titleId, displayName);
                       });
}

// The argument checks come before the test for an empty id, so an empty display name throws even
// for a title that would get no entry. They match what PlayTrailerAsync demands when the entry
// runs.
void TitleLinks::ShowChoiceDialogWithTitle(TitleMenuList* list, Platform::Context* context, std::string titleId,
                                           std::string displayName) {
    if (!list) throw Core::ArgumentNullException("list");
    if (!context) throw Core::ArgumentNullException("context");
    if (displayName.empty()) throw Core::ArgumentNullException("displayName");
    if (titleId.empty()) return;
    list->emplace_back(ChoiceItem{Platform::Resources::DrawableIcMediaPlay, std::string(UiTexts::TitleLinksTrailer())},
                       [context, titleId, displayName] { PlayTrailerAsync(context, titleId, displayName); });
}

Core::Task<> TitleLinks::PlayTrailerAsync(Platform::Context* context, std::string titleId, std::string displayName) {
    if (!context) throw Core::ArgumentNullException("context");
    if (titleId.empty()) throw Core::ArgumentNullException("titleId");
    if (displayName.empty()) throw Core::ArgumentNullException("displayName");
    // Kept in the coroutine frame until the end, because the context is used again after the
    // suspensions below.
    const auto keep = CatalogueServices::Keep(context);
    auto services = MainApplication::Services();
    const auto logger = CatalogueServices::LoggerFor(services, LogCategory);
    ShowToast(context, std::string(UiTexts::TitleLinksLookingForTrailer()));

    auto lookup = CatalogueServices::Lookup(services);
    if (!lookup) {
        OpenTrailerSearch(context, displayName);
        co_return;
    }

    std::vector<Core::TrailerVideo> videos;
    try {
        auto listing = lookup->GetTitleLinksAsync(titleId);
        videos = co_await listing;
    } catch (const Core::OperationCanceledException&) {
        // Handled ahead of the general handler, so that a cancellation leaves the coroutine
        // instead of being logged as a failure and opening the web search.
        throw;
    } catch (const std::exception& error) {
        logger.Warning(error, "The trailers of the title {0} could not be listed", titleId);
        // An empty list sends a failed listing down the same path as a title without videos: no
        // best video, then the web search.
        videos.clear();
    }

    const auto best = videos.empty() ? std::nullopt : Core::TrailerSelection::PickLink(videos);
    if (!best) {
        logger.Information("No trailer of the title {0} can be played ({1} videos)", titleId, videos.size());
        OpenTrailerSearch(context, displayName);
        co_return;
    }

    // The provider has to match the site of the chosen video, since it is the one asked to resolve
    // that video's key.
    auto provider = FindTrailerProvider(services.get(), best->SiteName);
    if (!provider) {
        logger.Warning("No trailer provider for the site {0}", best->SiteName);
        OpenTrailerSearch(context, displayName);
        co_return;
    }

    std::optional<Core::ResolvedLink> link;
    try {
        auto resolving = provider->FindTrailerAsync(*best);
        link = co_await resolving;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        logger.Warning(error, "The site {0} could not resolve the trailer {1}", best->SiteName, best->Key);
        // Cleared so that a failure and a provider that offers nothing meet in the single check
        // below.
        link.reset();
    }
    if (!link) {
        logger.Information("The site {0} offers nothing to play for the trailer {1}", best->SiteName, best->Key);
        OpenTrailerSearch(context, displayName);
        co_return;
    }

    // A video with its own non-empty name gets the long player title, made of the title's name and
    // the video's name. Otherwise the short form uses the title's name alone.
    const std::string playerTitle =
        best->DisplayName && !best->DisplayName->empty()
            ? TextFormat::Format(UiTexts::TitleLinksTrailerTitle(), displayName, *best->DisplayName)
            : TextFormat::Format(UiTexts::TitleLinksTrailerTitleShort(), displayName);
    try {
        PlayResolved(context, *provider, *link, playerTitle);
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        logger.Warning(error, "The trailer could not be started");
        OpenTrailerSearch(context, displayName);
    }
}

std::string TitleLinks::TrailerSearchAddress(const std::string& displayName) {
    // Name and suffix are joined before encoding, so for "Night Train" the text encoded is "Night
    // Train trailer". Encoding the whole text keeps a space or an "&" in a name from breaking the
    // query.
    return std::string(TrailerSearchPage) + Platform::Uri::Encode(displayName + TrailerSuffix);
}

void TitleLinks::OpenTrailerSearch(Platform::Context* context, const std::string& displayName) {
    if (!context) return;
    try {
        Platform::Intent intent(Platform::Intent::ActionView, Platform::Uri::Parse(TrailerSearchAddress(displayName)));
        // Android requires this flag when an activity is started from a context that is not itself
        // an activity.
        intent.AddFlags(Platform::Intent::FlagActivityNewTask);
        context->StartActivity(intent);
        // Comes after StartActivity, so the opening toast appears only if the start did not throw.
        // Otherwise the handler shows the other toast.
        ShowToast(context, std::string(UiTexts::TitleLinksOpeningBrowser()));
    } catch (const std::exception&) {
        ShowToast(context, std::string(UiTexts::TitleLinksNoBrowser()));
    }
}

std::shared_ptr<Core::ITrailerProvider> TitleLinks::FindTrailerProvider(Core::ServiceProvider* services,
                                                                        const std::string& site) {
    // Without a container there is no provider, which PlayTrailerAsync answers with the web
    // search.
    if (!services) return nullptr;
    return Core::TrailerSelection::ProviderNamed(services->GetService<Core::ITrailerProvider>(), site);
}

void TitleLinks::ShowToast(Platform::Context* context, const std::string& text) {
    if (!context) return;
    Platform::Toast::MakeText(context, text, Platform::Toast::LengthShort)->Show();
}

}  // namespace Tavro::App

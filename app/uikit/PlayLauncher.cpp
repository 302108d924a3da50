/*
 * Takes a catalogue title to either the player or the stream search screen. PlayOrSearch derives
 * the search text and hands plain values to ResolveAndPlayAsync, a coroutine that reads the
 * direct-play setting, searches, matches and navigates. After each wait it obtains the activity
 * again through a weak pointer and ends quietly if that is gone. Paths that navigate run the
 * callback first; a launch that ends because the activity has gone or the search was cancelled
 * does not run it.
 */
#include "app/uikit/PlayLauncher.h"

#include <memory>

#include "app/host/MainApplication.h"
#include "app/settings/SettingsSnapshot.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "core/search/StreamMatcher.h"
#include "core/search/TitleQueries.h"
#include "core/settingobjects/DirectPlaySetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Activity.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

Core::Logger LauncherLogger(const std::shared_ptr<Core::ServiceProvider>& services) {
    // A missing container or factory yields the null logger, so the caller can log without
    // checking.
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger("PlayLauncher") : Core::Logger::Null();
}

// Runs the callback at most once however many paths reach it.
struct OnceCallback {
    PlayLauncher::Callback callback;
    void operator()() {
        // Emptying the member before the call means that a callback which reaches this object
        // again finds nothing to run.
        auto run = std::move(callback);
        callback = nullptr;
        if (run) run();
    }
};

}  // namespace

// An ordinary function rather than a coroutine, so its argument errors are thrown at the call. The
// title is read only before it returns and need not outlive the call.
Core::Task<> PlayLauncher::PlayOrSearch(Platform::Activity* activity, const Core::CatalogTitle* title,
                                        PlayerStartKind startKind, Callback callback) {
    if (!activity) throw Core::ArgumentNullException("context");
    if (!title) throw Core::ArgumentNullException("title");
    const auto searchText = Core::StreamQueryBuilder::ForTitle(*title, std::nullopt);
    // With nothing to search for, the search screen opens without a query and the returned task is
    // already complete.
    if (!searchText) {
        if (callback) callback();
        StreamSearchActivity::Start(activity, std::nullopt, std::nullopt, std::nullopt);
        return Core::Task<>::CompletedTask();
    }
    std::optional<std::int32_t> season, episode;
    if (const auto record = title->Episode()) {
        season = record->Season;
        episode = record->Episode;
    }
    // The title's Id travels as titleText from here on, to the search screen and to the player.
    return ResolveAndPlayAsync(activity, *searchText, title->Name(), title->Id(), season, episode, startKind,
                               std::move(callback));
}

Core::Task<> PlayLauncher::ResolveAndPlayAsync(Platform::Activity* activity, std::string searchText,
                                               std::string titleName, std::optional<std::string> titleText,
                                               std::optional<std::int32_t> season, std::optional<std::int32_t> episode,
                                               PlayerStartKind startKind, Callback callback) {
    if (!activity) throw Core::ArgumentNullException("context");
    if (IsBlank(searchText)) throw Core::ArgumentException("The search text is blank.", "searchText");
    // The activity may go while the search runs: it is held weakly and checked after the wait.
    std::weak_ptr<Platform::Activity> weak =
        std::static_pointer_cast<Platform::Activity>(activity->shared_from_this());
    OnceCallback once{std::move(callback)};
    auto services = MainApplication::Services();
    auto logger = LauncherLogger(services);
    Core::DirectPlaySetting directPlay(services->GetRequiredService<Core::IAppSettings>());
    auto read = directPlay.GetAsync();
    const bool direct = co_await read;
    auto source = services->GetService<Core::IStreamSource>();
    auto self = weak.lock();
    if (!self) co_return;
    if (!direct || !source) {
        once();
        StreamSearchActivity::Start(self.get(), searchText, titleText, std::nullopt);
        co_return;
    }
    Platform::Toast::MakeText(self.get(), UiTexts::PlayDirectProgress(), Platform::Toast::LengthShort)->Show();
    // Drops the strong reference before the search; held across the wait, it would keep a closed
    // screen alive until the search ended.
    self.reset();
    std::optional<Core::SearchPage> page;
    std::optional<std::string> failure;
    try {
        auto search = SettingsSnapshot::LoadAsync(source, searchText, PageSize, PageLimit);
        page = co_await search;
    } catch (const Core::OperationCanceledException&) {
        // Cancellation is passed on to the awaiting code and does not count as a failed search, so
        // neither a toast nor the search screen follows.
        throw;
    } catch (const std::exception& error) {
        logger.Warning(error, "The direct-play search for {Query} failed", searchText);
        // The failure is only noted here, because the activity must be obtained and checked again
        // before anything is shown on it.
        failure = UiTexts::PlaySearchFailed();
    }
    self = weak.lock();
    // An activity that still exists may already be closing, so the finishing and destroyed states
    // end the launch as well.
    if (!self || self->IsFinishing() || self->IsDestroyed()) co_return;
    if (failure) {
        ShowFailureAndSearch(self.get(), searchText, titleText, *failure, once.callback);
        co_return;
    }
    std::vector<std::shared_ptr<const Core::IStreamItem>> items;
    // The page is set at this point: a search that threw has either left the coroutine or recorded
    // a failure, which returned above.
    for (const auto& entry : page->Entries) items.push_back(entry.Item);
    const auto match = Core::StreamMatcher::FindForTitle(items, titleName, season, episode);
    if (!Core::StreamMatch::IsFound(match)) {
        // The once object has not run on this path, so its callback is still set. The helper runs
        // it, and the co_return keeps it from running a second time below.
        ShowFailureAndSearch(self.get(), searchText, titleText,
                             match.Status == Core::StreamMatch::SearchFailed ? UiTexts::PlaySearchFailed()
                                                                             : UiTexts::PlayNoMatchingFile(),
                             once.callback);
        co_return;
    }
    const auto& item = match.Candidate->Item();
    // The cast gives null for an item that does not implement the interface, and such an item is
    // started as not password protected.
    const auto* protectedItem = dynamic_cast<const Core::IPasswordProtectedItem*>(item.get());
    once();
    PlayerActivity::Start(self.get(), item->Key(), item->Name(), false, titleText, item->Link(), startKind,
                          protectedItem && protectedItem->IsPasswordProtected());
}

void PlayLauncher::ShowFailureAndSearch(Platform::Activity* activity, const std::string& searchText,
                                        const std::optional<std::string>& titleText, const std::string& message,
                                        const Callback& callback) {
    Platform::Toast::MakeText(activity, message, Platform::Toast::LengthShort)->Show();
    if (callback) callback();
    StreamSearchActivity::Start(activity, searchText, titleText, std::nullopt);
}

}  // namespace Tavro::App

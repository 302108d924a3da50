/*
 * Runs a stream search with the stored settings for callers that have no search screen. LoadAsync
 * reads the audio language, the switch and the kind in turn, puts them into a request through
 * FirstPageRequest and hands that to the search filter. An exception from a read ends the load
 * before the search starts.
 */
#include "app/settings/SettingsSnapshot.h"

#include "app/host/MainApplication.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ITrackPreferenceStore.h"
#include "core/playback/TrackKind.h"
#include "core/search/FileNameFacts.h"
#include "core/search/StreamSearchFilter.h"
#include "core/settingobjects/SearchKindSetting.h"
#include "core/settingobjects/SearchSwitchSetting.h"
#include "core/settings/IAppSettings.h"

namespace Tavro::App {

Core::StreamSearchRequest SettingsSnapshot::FirstPageRequest(std::optional<std::string> text, std::int32_t pageSize,
                                                             std::int32_t pageLimit, std::optional<std::string> language,
                                                             bool searchSwitch, std::int32_t kind) {
    Core::StreamSearchRequest request;
    // A missing text becomes an empty query, so the request itself does not tell the two apart.
    request.Query = text.value_or(std::string());
    request.Offset = 0;
    request.PageSize = pageSize;
    request.PageLimit = pageLimit;
    request.KnownTotal = 0;
    request.KnownCount = 0;
    request.LanguagePreference = std::move(language);
    request.Switch = searchSwitch;
    request.Kind = kind;
    return request;
}

Core::Task<Core::SearchPage> SettingsSnapshot::LoadAsync(std::shared_ptr<Core::IStreamSource> source,
                                                         std::optional<std::string> text, std::int32_t pageSize,
                                                         std::int32_t pageLimit,
                                                         Core::CancellationToken cancellationToken) {
    if (!source) throw Core::ArgumentNullException("source");
    auto services = MainApplication::Services();
    auto tracks = services->GetRequiredService<Core::ITrackPreferenceStore>();
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    // The remembered track is looked up by the id of the source, so two sources can lead to
    // different languages for the same text.
    auto trackRead = tracks->GetPreferredTrackAsync(source->Id(), Core::TrackKind::Audio, cancellationToken);
    const auto track = co_await trackRead;
    const std::string language = Core::FileNameFacts::NormalizeLanguage(track);
    Core::SearchSwitchSetting switchSetting(settings);
    auto switchRead = switchSetting.GetAsync(cancellationToken);
    const bool searchSwitch = co_await switchRead;
    Core::SearchKindSetting kindSetting(settings);
    auto kindRead = kindSetting.GetAsync(cancellationToken);
    const std::int32_t kind = co_await kindRead;
    auto request = FirstPageRequest(std::move(text), pageSize, pageLimit,
                                    language.empty() ? std::nullopt : std::optional<std::string>(language),
                                    searchSwitch, kind);
    Core::StreamSearchFilter filter(source);
    auto search = filter.RunAsync(request, cancellationToken);
    // Awaited here instead of handing the task to the caller: the filter and the request are
    // locals of this coroutine and have to live until the search is done.
    co_return co_await search;
}

}  // namespace Tavro::App

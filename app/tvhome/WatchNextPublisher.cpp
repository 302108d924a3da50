/*
 * Mirrors the user's watch history, started titles and saved list into the system's Watch Next
 * row. PublishAsync runs under a one-permit lock: CollectEntriesAsync builds the wanted programmes
 * keyed by internal id, ReadExistingPrograms gives the stored ones, and the difference is written
 * as inserts, updates and deletes. With the option off, the stored programmes are deleted instead.
 * No row ids are kept between runs; the id from BuildInternalId, saved in each row, is what links
 * a row to its entry.
 */
#include "app/tvhome/WatchNextPublisher.h"

#include "app/browse/WatchProgressQueries.h"
#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/tvhome/HomeScreenNames.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ILibraryStore.h"
#include "core/progress/InProgressItems.h"
#include "core/search/CatalogKeys.h"
#include "core/search/TitleQueries.h"
#include "core/settingobjects/HomeScreenSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Intent.h"
#include "platform/content/ContentProvider.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"
#include "platform/tvprovider/TvContractCompat.h"

namespace Tavro::App {

using Platform::TvContractCompat;
using WatchNext = Platform::TvContractCompat::WatchNextPrograms;

namespace {

// Whole milliseconds since the epoch; the cast drops the rest, so 1.5004 seconds gives 1500.
std::int64_t UnixMs(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

WatchNextPublisher::WatchNextPublisher(Platform::Context* context, std::shared_ptr<Core::ILibraryStore> library,
                                       std::shared_ptr<Core::IAppSettings> settings,
                                       std::shared_ptr<Core::IStreamSource> source, Core::Logger logger)
    : m_context(context),
      m_library(std::move(library)),
      m_settings(std::move(settings)),
      m_source(std::move(source)),
      m_logger(std::move(logger)),
      m_lock(std::make_shared<Core::AsyncSemaphore>(1)) {
    // The members are tested because the shared pointer parameters have been moved from by now.
    if (!m_context) throw Core::ArgumentNullException("context");
    if (!m_library) throw Core::ArgumentNullException("library");
    if (!m_settings) throw Core::ArgumentNullException("settings");
    if (!m_source) throw Core::ArgumentNullException("source");
}

std::shared_ptr<WatchNextPublisher> WatchNextPublisher::Create(Core::ServiceProvider& services, Platform::Context* context) {
    auto factory = services.GetService<Core::LoggerFactory>();
    return std::make_shared<WatchNextPublisher>(
        context, services.GetRequiredService<Core::ILibraryStore>(), services.GetRequiredService<Core::IAppSettings>(),
        services.GetRequiredService<Core::IStreamSource>(),
        factory ? factory->CreateLogger("WatchNextPublisher") : Core::Logger::Null());
}

// Needs a television device (the leanback feature) and at least Android O, API level 26.
// PreviewChannelPublisher relies on this test as well.
bool WatchNextPublisher::IsPublishingSupported() {
    return Platform::PackageManager::Instance().HasSystemFeature(Platform::PackageManager::FeatureLeanback) &&
           Platform::Build::SdkInt() >= Platform::Build::VersionCodes::O;
}

// Source and file key together identify an entry, so the same file key from two sources gives two
// programmes. Changing the form makes stored rows stale, and changing the prefix hides them from
// ReadExistingPrograms, so they would never be deleted.
std::string WatchNextPublisher::BuildInternalId(const Core::WatchHistoryEntry& entry) {
    return std::string(HomeScreenNames::WatchNextIdPrefix) + entry.SourceId + HomeScreenNames::InternalIdSeparator +
           entry.FileKey;
}

Core::Task<> WatchNextPublisher::PublishAsync(Core::CancellationToken cancellationToken) {
    if (!IsPublishingSupported()) co_return;
    auto lock = m_lock;
    // A wait that throws leaves before the try and so does not reach Release, which must run only
    // when the permit is held.
    auto waiting = lock->WaitAsync(cancellationToken);
    co_await waiting;
    // The rest runs on pool threads, whichever thread started the run.
    co_await Core::ResumeBackground{};
    try {
        Core::HomeScreenSetting options(m_settings);
        auto reading = options.IsEnabledAsync(HomeScreenNames::WatchNextSettingKey, cancellationToken);
        const bool enabled = co_await reading;
        if (!enabled) {
            // Switching the option off clears only the rows that carry this publisher's prefix,
            // since ReadExistingPrograms returns no others.
            const auto existing = ReadExistingPrograms();
            for (const auto& [internalId, rowId] : existing) DeleteProgram(rowId);
            m_logger.Information("Watch Next is off: {Count} programmes removed", existing.size());
        } else {
            auto collecting = CollectEntriesAsync(cancellationToken);
            const auto wanted = co_await collecting;
            auto existing = ReadExistingPrograms();
            for (const auto& [internalId, wantedEntry] : wanted) {
                auto found = existing.find(internalId);
                if (found != existing.end()) {
                    const auto rowId = found->second;
                    // Matched rows leave the map, so what is left after the loop is stale. With A
                    // and B stored and B and C wanted, B is updated, C is inserted and A is
                    // deleted; the log then says 2 programmes and 1 stale.
                    existing.erase(found);
                    UpdateProgram(rowId, internalId, wantedEntry.first, wantedEntry.second);
                } else {
                    InsertProgram(internalId, wantedEntry.first, wantedEntry.second);
                }
            }
            for (const auto& [internalId, rowId] : existing) DeleteProgram(rowId);
            m_logger.Information("Watch Next published: {Wanted} programmes, {Stale} stale ones removed", wanted.size(),
                                 existing.size());
        }
    } catch (const Core::OperationCanceledException&) {
    } catch (const std::exception& error) {
        // The row writes below catch nothing, so the first one that throws ends up here and the
        // remaining ones are skipped. The next run compares with the store afresh and picks up
        // from whatever was written.
        m_logger.Warning(error, "Publishing Watch Next failed");
    }
    // Success, cancellation and logged failures all pass through here, so the try must not be left
    // with a co_return.
    lock->Release();
}

// Gathers three lists in order of precedence. emplace does not replace an id that is already
// there, so an entry to continue wins over the same one as new, and both win over the saved list.
// Reordering the loops would change the type shown for such entries.
Core::Task<WatchNextPublisher::WantedEntries> WatchNextPublisher::CollectEntriesAsync(Core::CancellationToken cancellationToken) {
    auto continuing = m_library->GetEntryListAAsync(ListCount, cancellationToken);
    const auto resume = co_await continuing;
    auto nexting = m_library->GetSavedListAsync(ListCount, cancellationToken);
    const auto next = co_await nexting;
    WantedEntries wanted;
    for (const auto& entry : resume) wanted.emplace(BuildInternalId(entry), std::make_pair(entry, WatchNext::WatchNextTypeContinue));

    auto progressing = WatchProgressQueries::GetInProgressItemsAsync(cancellationToken);
    const auto items = co_await progressing;
    for (const auto& item : items) {
        const auto playback = Core::CatalogTitle::GetPlaybackEntry(item.Title);
        // Without a title id there is neither a file key to build nor a title to open, so the item
        // is passed over.
        if (!playback || playback->TitleId.empty()) continue;
        Core::WatchHistoryEntry entry;
        entry.SourceId = m_source->Id();
        entry.FileKey = Core::CatalogKeys::Make(playback->TitleId);
        entry.FileName = playback->SearchText;
        entry.TitleId = playback->TitleId;
        // Position and length are not taken from the item; zero makes BuildProgramValues leave
        // both columns out.
        entry.Position = std::chrono::milliseconds{0};
        entry.Duration = std::chrono::milliseconds{0};
        const auto last = item.LastActivity();
        // A time of exactly zero since the epoch stands for no recorded activity and is replaced
        // by the current time, so the programme is not dated 1970.
        entry.Time = last.time_since_epoch().count() != 0 ? last : Core::Clock::Current()->WallNow();
        entry.Artwork = item.ArtworkUri();
        wanted.emplace(BuildInternalId(entry), std::make_pair(entry, WatchNext::WatchNextTypeNew));
    }
    for (const auto& entry : next) {
        // A search key without a title id is left out, as BuildIntentUri would have no title id to
        // pass on. Entries with other kinds of key stay even without one.
        if (Core::CoreKeys::IsSearchKey(entry.FileKey) && entry.TitleId.empty()) continue;
        wanted.emplace(BuildInternalId(entry), std::make_pair(entry, WatchNext::WatchNextTypeNext));
    }
    co_return wanted;
}

// Maps internal id to row id. A null cursor or a missing column gives an empty map.
WatchNextPublisher::ExistingPrograms WatchNextPublisher::ReadExistingPrograms() const {
    ExistingPrograms existing;
    auto cursor = Platform::ContentResolver::Instance().Query(
        WatchNext::ContentUri(), {WatchNext::ColumnInternalProviderId, TvContractCompat::ColumnId});
    if (!cursor) return existing;
    const int idColumn = cursor->GetColumnIndex(WatchNext::ColumnInternalProviderId);
    const int rowColumn = cursor->GetColumnIndex(TvContractCompat::ColumnId);
    if (idColumn >= 0 && rowColumn >= 0) {
        while (cursor->MoveToNext()) {
            const auto internalId = cursor->GetString(idColumn);
            // The prefix test keeps rows written by anything else out of the map, and so out of
            // reach of the updates and deletes.
            if (!internalId || internalId->rfind(HomeScreenNames::WatchNextIdPrefix, 0) != 0) continue;
            existing.emplace(*internalId, cursor->GetLong(rowColumn));
        }
    }
    cursor->Close();
    return existing;
}

// Like the update and the delete below, lets exceptions through to PublishAsync, which logs them
// and ends the run.
void WatchNextPublisher::InsertProgram(const std::string& internalId, const Core::WatchHistoryEntry& entry, int type) const {
    Platform::ContentResolver::Instance().Insert(WatchNext::ContentUri(), BuildProgramValues(internalId, entry, type));
}

void WatchNextPublisher::UpdateProgram(std::int64_t rowId, const std::string& internalId,
                                       const Core::WatchHistoryEntry& entry, int type) const {
    Platform::ContentResolver::Instance().Update(TvContractCompat::BuildWatchNextProgramUri(rowId),
                                                 BuildProgramValues(internalId, entry, type));
}

void WatchNextPublisher::DeleteProgram(std::int64_t rowId) const {
    Platform::ContentResolver::Instance().Delete(TvContractCompat::BuildWatchNextProgramUri(rowId));
}

Platform::ContentValues WatchNextPublisher::BuildProgramValues(const std::string& internalId,
                                                               const Core::WatchHistoryEntry& entry, int type) {
    Platform::ContentValues values;
    values.Put(WatchNext::ColumnType, WatchNext::TypeMovie);
    values.Put(WatchNext::ColumnWatchNextType, type);
    values.Put(WatchNext::ColumnTitle, entry.FileName);
    values.Put(WatchNext::ColumnInternalProviderId, internalId);
    values.Put(WatchNext::ColumnContentId, internalId);
    if (auto artwork = entry.ArtworkUri()) values.Put(WatchNext::ColumnPosterArtUri, *artwork);
    // Put only when playback has got past the start. The count is written unconverted, so Position
    // must be in milliseconds, and the same holds for Duration.
    if (entry.Position.count() > 0) {
        values.Put(WatchNext::ColumnLastPlaybackPositionMillis, static_cast<std::int64_t>(entry.Position.count()));
    }
    // A zero duration means unknown: no duration column.
    if (entry.Duration.count() > 0) {
        values.Put(WatchNext::ColumnDurationMillis, static_cast<std::int64_t>(entry.Duration.count()));
    }
    values.Put(WatchNext::ColumnLastEngagementTimeUtcMillis, UnixMs(entry.Time));
    values.Put(WatchNext::ColumnIntentUri, BuildIntentUri(entry));
    return values;
}

// Makes the link stored with the programme, using the same extras as the preview channels' links,
// so the launcher activity can read both alike.
std::string WatchNextPublisher::BuildIntentUri(const Core::WatchHistoryEntry& entry) {
    Platform::Intent intent(nullptr, LauncherActivity::ClassName);
    intent.SetAction(Platform::Intent::ActionView);
    intent.PutExtra(HostNames::LaunchKeyExtra, entry.FileKey);
    intent.PutExtra(HostNames::LaunchNameExtra, entry.FileName);
    // Left out when empty, so the receiver sees no extra at all instead of an empty title id.
    if (!entry.TitleId.empty()) intent.PutExtra(HostNames::LaunchDetailExtra, entry.TitleId);
    if (auto artwork = entry.ArtworkUri()) intent.PutExtra(HostNames::LaunchSecondDetailExtra, *artwork);
    return intent.ToUri(Platform::Intent::UriIntentScheme);
}

}  // namespace Tavro::App

/*
 * Keeps two home screen channels in step with the user's options and the featured title lists.
 * PublishAsync drives a run: under the lock it removes the channels that are switched off, then
 * fetches titles for the others and hands them to SyncProgramsAsync, which compares them with the
 * stored rows and inserts, updates or deletes. Between runs, a channel's row id lives in the app
 * settings under its channel key, and programmes are recognised in the provider by the id from
 * BuildInternalId. The other methods take no lock, so calling one directly can interleave with a
 * run.
 */
#include "app/tvhome/PreviewChannelPublisher.h"

#include <algorithm>
#include <cctype>

#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/tvhome/HomeScreenNames.h"
#include "app/tvhome/WatchNextPublisher.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/search/CatalogKeys.h"
#include "core/settingobjects/BrowseContentSetting.h"
#include "core/settingobjects/HomeScreenSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Intent.h"
#include "platform/content/ContentProvider.h"
#include "platform/graphics/Bitmap.h"
#include "platform/tvprovider/TvContractCompat.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Platform::TvContractCompat;
using Preview = Platform::TvContractCompat::PreviewPrograms;
using Channels = Platform::TvContractCompat::Channels;
using Resources::UiTexts;

namespace {

// Reads a row id from a stored setting or from the last segment of an insert's address. Missing
// and empty text both give no id, which is why RemoveChannelAsync can mark a channel as gone by
// storing an empty string.
std::optional<std::int64_t> ParseRowId(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    Platform::ContentValue value = *text;
    return Platform::ContentValueLong(value);
}

// True for an empty string too, since all_of over nothing is true, so the caller needs no separate
// empty check. The lambda takes unsigned char because isspace is undefined for negative values,
// which plain char can give for non-ASCII bytes.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

PreviewChannelPublisher::PreviewChannelPublisher(Platform::Context* context,
                                                 std::shared_ptr<Core::IMetadataProvider> metadata,
                                                 std::shared_ptr<Core::IAppSettings> settings, Core::Logger logger)
    : m_context(context),
      m_metadata(std::move(metadata)),
      m_settings(std::move(settings)),
      m_logger(std::move(logger)),
      m_lock(std::make_shared<Core::AsyncSemaphore>(1)) {
    // The checks look at the members because the shared pointer parameters have been moved from
    // and would be empty here.
    if (!m_context) throw Core::ArgumentNullException("context");
    if (!m_metadata) throw Core::ArgumentNullException("metadata");
    if (!m_settings) throw Core::ArgumentNullException("settings");
}

// The metadata provider and the settings are required services. The logger factory may be absent,
// and the publisher then gets the null logger.
std::shared_ptr<PreviewChannelPublisher> PreviewChannelPublisher::Create(Core::ServiceProvider& services,
                                                                         Platform::Context* context) {
    auto factory = services.GetService<Core::LoggerFactory>();
    return std::make_shared<PreviewChannelPublisher>(context, services.GetRequiredService<Core::IMetadataProvider>(),
                                                     services.GetRequiredService<Core::IAppSettings>(),
                                                     factory ? factory->CreateLogger("PreviewChannelPublisher")
                                                             : Core::Logger::Null());
}

// Shares one test with WatchNextPublisher, so both features are on or off together on a given
// device.
bool PreviewChannelPublisher::IsPublishingSupported() { return WatchNextPublisher::IsPublishingSupported(); }

Core::Task<> PreviewChannelPublisher::PublishAsync(Core::CancellationToken cancellationToken) {
    if (!IsPublishingSupported()) co_return;
    // The local copy keeps the semaphore alive until Release at the end. It does not cover the
    // publisher itself, whose members are read after the waits, so the publisher must outlive the
    // run.
    auto lock = m_lock;
    // The wait stands outside the try: if it throws, the exception leaves the method without
    // reaching Release, so a permit that was not taken is not given back.
    auto waiting = lock->WaitAsync(cancellationToken);
    co_await waiting;
    co_await Core::ResumeBackground{};
    try {
        Core::HomeScreenSetting options(m_settings);
        auto readingFirst = options.IsEnabledAsync(HomeScreenNames::FirstChannelSettingKey, cancellationToken);
        const bool first = co_await readingFirst;
        auto readingSecond = options.IsEnabledAsync(HomeScreenNames::SecondChannelSettingKey, cancellationToken);
        const bool second = co_await readingSecond;
        // Removal needs neither language nor region, so with both options off the run ends without
        // asking the metadata provider for anything.
        if (!first) {
            auto removing = RemoveChannelAsync(HomeScreenNames::CatalogChannelKey, HomeScreenNames::CatalogChannelLabel,
                                               cancellationToken);
            co_await removing;
        }
        if (!second) {
            auto removing = RemoveChannelAsync(HomeScreenNames::RegionalChannelKey, HomeScreenNames::RegionalChannelLabel,
                                               cancellationToken);
            co_await removing;
        }
        if (first || second) {
            // Language and region code are read once, after the removals, and only when at least
            // one channel is on. The language serves both lists, the code only the regional one.
            auto languageReading = Core::MetadataLanguage::GetAsync(m_settings, cancellationToken);
            const auto language = co_await languageReading;
            Core::BrowseContentSetting content(m_settings);
            auto codeReading = content.GetAsync(cancellationToken);
            const auto code = co_await codeReading;
            if (first) {
                auto listing = m_metadata->GetFeaturedListAsync(1, language, cancellationToken);
                auto titles = co_await listing;
                auto syncing = SyncProgramsAsync(HomeScreenNames::CatalogChannelKey,
                                                 std::string(UiTexts::HomeCatalogChannelTitle()), std::move(titles),
                                                 cancellationToken);
                co_await syncing;
            }
            if (second) {
                // An empty code means no region is set: the provider gets no value instead of an
                // empty string, and the channel below takes its plain title instead of the one
                // formatted with the code.
                const std::optional<std::string> region = code.empty() ? std::nullopt : std::optional<std::string>(code);
                auto listing = m_metadata->GetSecondFeaturedListAsync(language, 0, region, cancellationToken);
                auto titles = co_await listing;
                const std::string name = code.empty() ? std::string(UiTexts::HomeRegionalChannelTitle())
                                                      : TextFormat::Format(UiTexts::HomeRegionalChannelTitleFormat(), code);
                auto syncing = SyncProgramsAsync(HomeScreenNames::RegionalChannelKey, name, std::move(titles),
                                                 cancellationToken);
                co_await syncing;
            }
        }
    } catch (const Core::OperationCanceledException&) {
    } catch (const std::exception& error) {
        // Cancellation is caught ahead of this handler and passes without a log line. Both
        // channels share the one try, so a failure that escapes the first channel's sync also
        // skips the second until the next run.
        m_logger.Warning(error, "Publishing the preview channels failed");
    }
    // Reached after success, cancellation and a logged failure alike. A co_return added inside the
    // try would skip this line and leave later runs waiting for the permit.
    lock->Release();
}

// The order makes a broken-off removal repeatable: programmes first, then the channel, and the
// stored id last. If deleting the channel throws, the id is still in the settings and the next run
// tries again. A channel without a stored id needs no work.
Core::Task<> PreviewChannelPublisher::RemoveChannelAsync(std::string channelKey, std::string label,
                                                         Core::CancellationToken cancellationToken) {
    auto reading = m_settings->GetAsync(channelKey, cancellationToken);
    const auto stored = co_await reading;
    const auto channelId = ParseRowId(stored);
    if (!channelId) co_return;
    const auto programs = ReadExistingPrograms(*channelId);
    for (const auto& [internalId, programId] : programs) DeleteProgram(programId);
    Platform::ContentResolver::Instance().Delete(TvContractCompat::BuildChannelUri(*channelId));
    auto clearing = m_settings->SetAsync(channelKey, std::string(), cancellationToken);
    co_await clearing;
    // The count is of the programmes found; DeleteProgram logs a failed delete and carries on, so
    // it is not proof that each row went.
    m_logger.Information("The {Label} was removed with {Count} programmes", label, programs.size());
}

// The arguments are taken by value because the task can suspend and the caller passes temporaries,
// such as the display name, that are gone before it awaits the task.
Core::Task<> PreviewChannelPublisher::SyncProgramsAsync(std::string channelKey, std::string displayName,
                                                        std::vector<Core::CatalogTitle> titles,
                                                        Core::CancellationToken cancellationToken) {
    auto ensuring = EnsureChannelAsync(channelKey, displayName, cancellationToken);
    const auto channelId = co_await ensuring;
    if (!channelId) co_return;
    // Holds pointers into titles, which lives in this coroutine's frame, so titles must not be
    // resized or moved from while the list is in use.
    std::vector<std::pair<std::string, const Core::CatalogTitle*>> wanted;
    // The limit is on positions looked at, not on programmes kept. With 12 titles where the third
    // has no id and the fifth repeats the first, positions 0 to 9 are read and 8 programmes are
    // wanted.
    for (std::size_t i = 0; i < titles.size() && i < MaxPrograms; ++i) {
        const auto id = titles[i].Id();
        if (id.empty()) continue;  // still counts toward the ten
        const auto internalId = BuildInternalId(channelKey, id);
        // A linear search over at most ten entries drops repeats and keeps the provider's order,
        // so the first of two equal titles wins.
        const bool seen = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == internalId; });
        if (!seen) wanted.emplace_back(internalId, &titles[i]);
    }
    auto existing = ReadExistingPrograms(*channelId);
    for (const auto& [internalId, title] : wanted) {
        auto found = existing.find(internalId);
        if (found != existing.end()) {
            const auto programId = found->second;
            // Taking each match out leaves only stale rows in the map. With A and B stored and B
            // and C wanted, B is updated, C is inserted, and A remains to be deleted below.
            existing.erase(found);
            UpdateProgram(programId, *channelId, internalId, *title);
        } else {
            InsertProgram(*channelId, internalId, *title);
        }
    }
    for (const auto& [internalId, programId] : existing) DeleteProgram(programId);
    m_logger.Information("Channel {Name}: {Wanted} programmes, {Deleted} removed", displayName, wanted.size(),
                         existing.size());
}

// Gives the channel's row id, reusing the stored channel when its row still exists and otherwise
// making a new one. No value means the insert gave no usable id, and SyncProgramsAsync then leaves
// the channel alone.
Core::Task<std::optional<std::int64_t>> PreviewChannelPublisher::EnsureChannelAsync(std::string channelKey,
                                                                                    std::string displayName,
                                                                                    Core::CancellationToken cancellationToken) {
    auto& resolver = Platform::ContentResolver::Instance();
    auto reading = m_settings->GetAsync(channelKey, cancellationToken);
    const auto stored = co_await reading;
    if (const auto channelId = ParseRowId(stored)) {
        Platform::ContentValues values;
        // For a channel that exists, only the name is rewritten, as it can change with the region
        // code. The update also serves as the existence test through its row count.
        values.Put(Channels::ColumnDisplayName, displayName);
        // A stored channel that is gone (nothing updated) is made anew below.
        if (resolver.Update(TvContractCompat::BuildChannelUri(*channelId), values) > 0) {
            StoreChannelLogo(*channelId);
            co_return channelId;
        }
        m_logger.Information("The stored channel {Id} is gone; it is made anew", *channelId);
    }
    Platform::ContentValues values;
    values.Put(Channels::ColumnDisplayName, displayName);
    // The same key names the setting that holds the row id, so the row and the setting can be
    // matched.
    values.Put(Channels::ColumnInternalProviderId, channelKey);
    values.Put(Channels::ColumnType, Channels::TypePreview);
    const auto link = BuildChannelIntent();
    if (!link.empty()) values.Put(Channels::ColumnAppLinkIntentUri, link);
    const auto address = resolver.Insert(Channels::ContentUri(), values);
    // The new row's id is the last path segment of the address the insert returns. No address, or
    // one without an id, counts as a failed insert, and nothing is stored.
    const auto channelId = address ? ParseRowId(address->GetLastPathSegment()) : std::nullopt;
    if (!channelId) {
        m_logger.Warning("The channel insert gave no row id ({Address})", address ? address->ToString() : std::string());
        co_return std::nullopt;
    }
    try {
        auto storing = m_settings->SetAsync(channelKey, std::to_string(*channelId), cancellationToken);
        co_await storing;
    } catch (...) {
        // No channel without its stored id: it would never be found again.
        resolver.Delete(TvContractCompat::BuildChannelUri(*channelId));
        // Rethrown so that PublishAsync ends the run; going on would fill a channel that has just
        // been deleted.
        throw;
    }
    m_logger.Information("Channel {Name} made as row {Id} ({Key})", displayName, *channelId, channelKey);
    StoreChannelLogo(*channelId);
    // Asked only for a newly made channel, since the reuse path has returned by now. A failure
    // here is logged and the channel stays, with its id stored, so its programmes are still
    // written.
    try {
        TvContractCompat::RequestChannelBrowsable(m_context, *channelId);
    } catch (const std::exception& error) {
        m_logger.Warning(error, "The channel {Id} could not be made browsable", *channelId);
    }
    co_return channelId;
}

// Every failure ends in a warning, so a missing logo does not stop the programmes from being
// written. Runs on each publish, for reused channels too, so a logo that failed once is tried
// again.
void PreviewChannelPublisher::StoreChannelLogo(std::int64_t channelId) const {
    try {
        // The channel logo: the program's mark on its brand colour.
        auto logo = Platform::Bitmap::CreateBitmap(160, 160);
        if (!logo) {
            m_logger.Warning("The channel logo could not be made for {Id}", channelId);
            return;
        }
        logo->EraseColor(0xFF1E88E5);
        // Two white bars form a T. The crossbar covers x 40 to 119 and y 40 to 55 (80 by 16), the
        // stem x 72 to 87 and y 56 to 123 (16 by 68). Both are centred on x 80, the middle of the
        // 160 pixel width.
        for (int y = 40; y < 56; ++y)
            for (int x = 40; x < 120; ++x) logo->SetPixel(x, y, 0xFFFFFFFF);
        for (int y = 56; y < 124; ++y)
            for (int x = 72; x < 88; ++x) logo->SetPixel(x, y, 0xFFFFFFFF);
        if (!Platform::ChannelLogoUtils::StoreChannelLogo(m_context, channelId, *logo)) {
            m_logger.Warning("The channel logo of {Id} was not stored", channelId);
        }
    } catch (const std::exception& error) {
        m_logger.Warning(error, "The channel logo of {Id} failed", channelId);
    }
}

// Maps internal id to row id for one channel. A null cursor or a missing column gives an empty
// map.
std::map<std::string, std::int64_t> PreviewChannelPublisher::ReadExistingPrograms(std::int64_t channelId) const {
    std::map<std::string, std::int64_t> existing;
    auto cursor = Platform::ContentResolver::Instance().Query(TvContractCompat::BuildPreviewProgramsUriForChannel(channelId),
                                                              {Preview::ColumnInternalProviderId, TvContractCompat::ColumnId});
    if (!cursor) return existing;
    const int idColumn = cursor->GetColumnIndex(Preview::ColumnInternalProviderId);
    const int rowColumn = cursor->GetColumnIndex(TvContractCompat::ColumnId);
    while (idColumn >= 0 && rowColumn >= 0 && cursor->MoveToNext()) {
        const auto internalId = cursor->GetString(idColumn);
        // Rows without an id or without this publisher's prefix are left out, so the sync neither
        // updates nor deletes them.
        if (!internalId || internalId->rfind(HomeScreenNames::PreviewIdPrefix, 0) != 0) continue;
        existing.emplace(*internalId, cursor->GetLong(rowColumn));
    }
    cursor->Close();
    return existing;
}

// Exceptions stop here, as in UpdateProgram and DeleteProgram, so one bad programme costs only
// itself and the loop in SyncProgramsAsync goes on.
void PreviewChannelPublisher::InsertProgram(std::int64_t channelId, const std::string& internalId,
                                            const Core::CatalogTitle& title) const {
    try {
        const auto address =
            Platform::ContentResolver::Instance().Insert(Preview::ContentUri(), BuildProgramValues(channelId, internalId, title));
        m_logger.Debug("Programme {Id} inserted into channel {Channel}: {Address}", internalId, channelId,
                       address ? address->ToString() : std::string());
    } catch (const std::exception& error) {
        m_logger.Warning(error, "Programme {Id} could not be inserted into channel {Channel}", internalId, channelId);
    }
}

void PreviewChannelPublisher::UpdateProgram(std::int64_t programId, std::int64_t channelId, const std::string& internalId,
                                            const Core::CatalogTitle& title) const {
    try {
        // All values are written again even when the title is unchanged, which also refreshes the
        // engagement time.
        const int rows = Platform::ContentResolver::Instance().Update(TvContractCompat::BuildPreviewProgramUri(programId),
                                                                      BuildProgramValues(channelId, internalId, title));
        m_logger.Debug("Programme {Id} ({Row}) updated: {Rows} rows", internalId, programId, rows);
    } catch (const std::exception& error) {
        m_logger.Warning(error, "Programme {Id} ({Row}) could not be updated", internalId, programId);
    }
}

void PreviewChannelPublisher::DeleteProgram(std::int64_t programId) const {
    try {
        const int rows = Platform::ContentResolver::Instance().Delete(TvContractCompat::BuildPreviewProgramUri(programId));
        m_logger.Debug("Programme {Row} deleted: {Rows} rows", programId, rows);
    } catch (const std::exception& error) {
        m_logger.Warning(error, "Programme {Row} could not be deleted", programId);
    }
}

// The channel key is part of the id, so a title shown in both channels gets two different ids. The
// form must stay stable: with another prefix, ReadExistingPrograms would no longer recognise the
// rows already stored.
std::string PreviewChannelPublisher::BuildInternalId(const std::string& channelKey, const std::string& titleId) {
    return std::string(HomeScreenNames::PreviewIdPrefix) + channelKey + HomeScreenNames::PreviewIdSeparator + titleId;
}

Platform::ContentValues PreviewChannelPublisher::BuildProgramValues(std::int64_t channelId, const std::string& internalId,
                                                                    const Core::CatalogTitle& title) {
    Platform::ContentValues values;
    values.Put(Preview::ColumnChannelId, channelId);
    values.Put(Preview::ColumnType, Preview::TypeMovie);
    values.Put(Preview::ColumnTitle, title.Name());
    values.Put(Preview::ColumnInternalProviderId, internalId);
    values.Put(Preview::ColumnContentId, internalId);
    // The time of this run in milliseconds since the epoch, not a time at which the title was
    // watched.
    values.Put(Preview::ColumnLastEngagementTimeUtcMillis,
               static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             Core::Clock::Current()->WallNow().time_since_epoch())
                                             .count()));
    const auto description = title.Description();
    if (!IsBlank(description)) values.Put(Preview::ColumnShortDescription, description);
    // Address and aspect ratio are put as a pair: backdrop with 16:9, else poster with 1:1. With
    // neither, both columns are left out.
    if (auto backdrop = title.BackdropUri(); backdrop && !backdrop->empty()) {
        values.Put(Preview::ColumnPosterArtUri, *backdrop);
        values.Put(Preview::ColumnPosterArtAspectRatio, Preview::AspectRatio16_9);
    } else if (auto poster = title.PosterUri(); poster && !poster->empty()) {
        values.Put(Preview::ColumnPosterArtUri, *poster);
        values.Put(Preview::ColumnPosterArtAspectRatio, Preview::AspectRatio1_1);
    }
    if (auto year = title.Year()) values.Put(Preview::ColumnReleaseDate, std::to_string(*year));
    values.Put(Preview::ColumnIntentUri, BuildProgramIntent(title));
    return values;
}

// Builds the link that opens the title from the home screen. It is stored as text in the
// programme's row, so whatever the launcher needs must travel in the extras.
std::string PreviewChannelPublisher::BuildProgramIntent(const Core::CatalogTitle& title) {
    Platform::Intent intent(nullptr, LauncherActivity::ClassName);
    intent.SetAction(Platform::Intent::ActionView);
    intent.PutExtra(HostNames::LaunchKeyExtra, Core::CatalogKeys::Make(title.Id()));
    intent.PutExtra(HostNames::LaunchNameExtra, title.Name());
    intent.PutExtra(HostNames::LaunchDetailExtra, title.Id());
    // The same preference as for the row's picture: the backdrop, and the poster when the backdrop
    // is missing or empty.
    auto artwork = title.BackdropUri();
    if (!artwork || artwork->empty()) artwork = title.PosterUri();
    if (artwork && !artwork->empty()) intent.PutExtra(HostNames::LaunchSecondDetailExtra, *artwork);
    return intent.ToUri(Platform::Intent::UriIntentScheme);
}

// The channel's own link carries no extras, so it opens the launcher activity without naming a
// title.
std::string PreviewChannelPublisher::BuildChannelIntent() {
    Platform::Intent intent(nullptr, LauncherActivity::ClassName);
    intent.SetAction(Platform::Intent::ActionView);
    return intent.ToUri(Platform::Intent::UriIntentScheme);
}

}  // namespace Tavro::App

/*
 * Declares the library store on SQLite, whose calls return tasks and work on the profile that is
 * current when they ask for it, except the one that removes a profile's data. Reads return the
 * stored entry with its choices joined in. Whole entries are merged with what is stored, while the
 * narrower setters alter parts of an entry that exists. Choices are kept apart from the entries
 * and can be saved before there is one. The private helpers carry each call to the shared
 * database.
 */
#pragma once

#include <memory>

#include "core/async/Clock.h"
#include "core/library/ILibraryStore.h"
#include "core/settings/IProfileContext.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// ILibraryStore in the library database: history entries, the saved list and the choices per
// file and per title, each kept per profile (the profile context is asked at each call).
class SqliteLibraryStore : public Core::ILibraryStore {
public:
    // Throws ArgumentNullException if the database or the profile context is null. The store
    // shares ownership of both and of the clock.
    SqliteLibraryStore(std::shared_ptr<SqliteDatabase> database, std::shared_ptr<Core::IProfileContext> profileContext,
                       std::shared_ptr<Core::IClock> clock = nullptr);

    // Gives nullopt if the file has no entry in the current profile.
    Core::Task<std::optional<Core::WatchHistoryEntry>> GetWatchHistoryEntryAsync(
        std::string sourceId, std::string fileKey, Core::CancellationToken cancellationToken = {}) override;
    // The subtitle reference, delays and scale mode in entry are not saved by this call; they have
    // their own Save calls below.
    Core::Task<> SaveWatchHistoryEntryAsync(Core::WatchHistoryEntry entry,
                                            Core::CancellationToken cancellationToken = {}) override;
    // maxCount is checked before the profile is looked up, and a refused count comes back as a
    // failed task. The other calls with a maxCount do the same.
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetRecentHistoryAsync(
        std::int32_t maxCount, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetEntryListAAsync(
        std::int32_t maxCount, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetEntryListBAsync(
        std::int32_t maxCount, Core::CancellationToken cancellationToken = {}) override;
    // Newest first across the titles together, without a limit.
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetEntriesForTitlesAsync(
        std::string sourceId, std::vector<std::string> titleKeys, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetTitleEntriesAsync(
        std::string sourceId, std::string titleKey, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetEntriesForSourceAsync(
        std::string sourceId, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SetEntryFlagAsync(std::string sourceId, std::string fileKey, bool finished,
                                   Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                              Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveAllWatchHistoryAsync(std::string sourceId, Core::CancellationToken cancellationToken = {}) override;
    // Acts on the profile given here and covers entries, file choices and title choices.
    Core::Task<> RemoveProfileDataAsync(std::string profileId, Core::CancellationToken cancellationToken = {}) override;
    // Does nothing if the file has no entry; the same holds for ForgetItemAsync,
    // SaveTitleLinkAsync and UpdateEntryArtworkAsync.
    Core::Task<> SetEntryTitleAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                    std::int32_t titleKind, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> ForgetItemAsync(std::string sourceId, std::string fileKey,
                                 Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SaveTitleLinkAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                    std::optional<std::string> image1, std::optional<std::string> image2,
                                    Core::CancellationToken cancellationToken = {}) override;
    // An empty reference takes the file's choice away.
    Core::Task<> SaveSubtitleChoiceAsync(std::string sourceId, std::string fileKey, std::string reference,
                                         Core::CancellationToken cancellationToken = {}) override;
    // If the file's entry has a title, the delay also becomes the value for files of that title
    // without their own. The subtitle delay and the scale mode work the same way.
    Core::Task<> SaveAudioDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                                     Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SaveSubtitleDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                                        Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SaveScaleModeAsync(std::string sourceId, std::string fileKey, Core::VideoScaleMode mode,
                                    Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<Core::WatchHistoryEntry>> GetSavedListAsync(
        std::int32_t maxCount, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> AddToSavedListAsync(Core::WatchHistoryEntry entry, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveFromSavedListAsync(std::string sourceId, std::string fileKey,
                                          Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> ClearSavedListAsync(std::string sourceId, Core::CancellationToken cancellationToken = {}) override;
    // Stores no progress; position and duration come with SaveWatchHistoryEntryAsync.
    Core::Task<> RecordPlaybackStartAsync(std::string sourceId, std::string fileKey, std::string fileName,
                                          std::string link, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> UpdateEntryArtworkAsync(std::string sourceId, std::string fileKey, std::optional<std::string> image1,
                                         std::optional<std::string> image2,
                                         Core::CancellationToken cancellationToken = {}) override;

private:
    using Entries = std::vector<Core::WatchHistoryEntry>;
    using Work = std::function<void(SqliteConnection&, const std::string& profileId)>;
    using Query = std::function<Entries(SqliteConnection&, const std::string& profileId)>;

    // Separate from the database job, as the profile context answers asynchronously and its answer
    // is needed to build the job.
    Core::Task<std::string> ProfileAsync(Core::CancellationToken cancellationToken);
    // Runs work for the current profile on the database worker.
    Core::Task<> WriteAsync(Work work, Core::CancellationToken cancellationToken);
    // For functions that return entries. Like WriteAsync, it opens no transaction.
    Core::Task<Entries> ReadAsync(Query query, Core::CancellationToken cancellationToken);
    // One of the newest-first lists, at most maxCount entries; sql is a statement of static lifetime.
    Core::Task<Entries> ReadListAsync(const std::string& sql, std::int32_t maxCount,
                                      Core::CancellationToken cancellationToken);
    // savedListAdd picks the rules for a saved-list add; otherwise the entry is merged as a plain
    // save.
    Core::Task<> MergeAsync(Core::WatchHistoryEntry entry, bool savedListAdd, Core::CancellationToken cancellationToken);

    // Not null once the constructor has finished, and the same goes for the profile context.
    std::shared_ptr<SqliteDatabase> m_database;
    std::shared_ptr<Core::IProfileContext> m_profileContext;
    // Gives the time of the entries that RecordPlaybackStartAsync creates; entries passed in whole
    // bring their own Time.
    std::shared_ptr<Core::IClock> m_clock;
};

}  // namespace Tavro::Storage::Sqlite

/*
 * Declares a library store that keeps its data in maps, one ProfileData per profile id. The public
 * methods, apart from RemoveProfileDataAsync, take no profile id, so the profile has to come from
 * the IProfileContext, which ProfileAsync is there to ask. The private helpers are then given that
 * id or its data. Entries and choices live in separate maps, and WithChoices takes an entry
 * together with the profile's data to bring the two together. One mutex serves the whole store.
 */
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/async/Clock.h"
#include "core/library/ILibraryStore.h"
#include "core/settings/IProfileContext.h"

namespace Tavro::Core {

// ILibraryStore in memory, with the rules of the real store (merging saves, per-profile data,
// choices per file and per title, ordering); thread-safe. Times of RecordPlaybackStartAsync come
// from the clock (the process clock when none is given).
class InMemoryLibraryStore : public ILibraryStore {
public:
    explicit InMemoryLibraryStore(std::shared_ptr<IProfileContext> profileContext, std::shared_ptr<IClock> clock = nullptr);

    // The strings come by value here and in the other task methods, so a coroutine body owns its
    // copies; a reference could be left dangling once the caller's temporary is gone.
    Task<std::optional<WatchHistoryEntry>> GetWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                                                     CancellationToken cancellationToken = {}) override;
    Task<> SaveWatchHistoryEntryAsync(WatchHistoryEntry entry, CancellationToken cancellationToken = {}) override;
    Task<std::vector<WatchHistoryEntry>> GetRecentHistoryAsync(std::int32_t maxCount,
                                                               CancellationToken cancellationToken = {}) override;
    Task<std::vector<WatchHistoryEntry>> GetEntryListAAsync(std::int32_t maxCount,
                                                            CancellationToken cancellationToken = {}) override;
    Task<std::vector<WatchHistoryEntry>> GetEntryListBAsync(std::int32_t maxCount,
                                                            CancellationToken cancellationToken = {}) override;
    Task<std::vector<WatchHistoryEntry>> GetEntriesForTitlesAsync(std::string sourceId, std::vector<std::string> titleKeys,
                                                                  CancellationToken cancellationToken = {}) override;
    Task<std::vector<WatchHistoryEntry>> GetTitleEntriesAsync(std::string sourceId, std::string titleKey,
                                                              CancellationToken cancellationToken = {}) override;
    Task<std::vector<WatchHistoryEntry>> GetEntriesForSourceAsync(std::string sourceId,
                                                                  CancellationToken cancellationToken = {}) override;
    Task<> SetEntryFlagAsync(std::string sourceId, std::string fileKey, bool finished,
                             CancellationToken cancellationToken = {}) override;
    Task<> RemoveWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                        CancellationToken cancellationToken = {}) override;
    Task<> RemoveAllWatchHistoryAsync(std::string sourceId, CancellationToken cancellationToken = {}) override;
    // Takes the profile id as an argument, unlike the other public methods, so the profile to drop
    // need not be the current one.
    Task<> RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken = {}) override;
    Task<> SetEntryTitleAsync(std::string sourceId, std::string fileKey, std::string titleKey, std::int32_t titleKind,
                              CancellationToken cancellationToken = {}) override;
    Task<> ForgetItemAsync(std::string sourceId, std::string fileKey, CancellationToken cancellationToken = {}) override;
    Task<> SaveTitleLinkAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                              std::optional<std::string> image1, std::optional<std::string> image2,
                              CancellationToken cancellationToken = {}) override;
    Task<> SaveSubtitleChoiceAsync(std::string sourceId, std::string fileKey, std::string reference,
                                   CancellationToken cancellationToken = {}) override;
    Task<> SaveAudioDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                               CancellationToken cancellationToken = {}) override;
    Task<> SaveSubtitleDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                                  CancellationToken cancellationToken = {}) override;
    Task<> SaveScaleModeAsync(std::string sourceId, std::string fileKey, VideoScaleMode mode,
                              CancellationToken cancellationToken = {}) override;
    Task<std::vector<WatchHistoryEntry>> GetSavedListAsync(std::int32_t maxCount,
                                                           CancellationToken cancellationToken = {}) override;
    Task<> AddToSavedListAsync(WatchHistoryEntry entry, CancellationToken cancellationToken = {}) override;
    Task<> RemoveFromSavedListAsync(std::string sourceId, std::string fileKey,
                                    CancellationToken cancellationToken = {}) override;
    Task<> ClearSavedListAsync(std::string sourceId, CancellationToken cancellationToken = {}) override;
    Task<> RecordPlaybackStartAsync(std::string sourceId, std::string fileKey, std::string fileName, std::string link,
                                    CancellationToken cancellationToken = {}) override;
    Task<> UpdateEntryArtworkAsync(std::string sourceId, std::string fileKey, std::optional<std::string> image1,
                                   std::optional<std::string> image2, CancellationToken cancellationToken = {}) override;

private:
    using Key = std::pair<std::string, std::string>;  // (source id, file key) or (source id, title id)
    // An empty optional means that no choice was saved, which differs from a saved zero: an
    // AudioDelay of 0 ms is a choice, std::nullopt is not. One struct serves both the file map and
    // the title map.
    struct Choices {
        std::optional<std::string> SubtitleReference;  // per file only
        std::optional<std::chrono::milliseconds> AudioDelay;
        std::optional<std::chrono::milliseconds> SubtitleDelay;
        std::optional<VideoScaleMode> ScaleMode;
    };
    // The data of one profile. The maps have separate keys, so a choice can exist for a file or
    // title that has no entry. Keys sort by source id first, so the records of one source lie next
    // to each other, in key order and not in order of time.
    struct ProfileData {
        std::map<Key, WatchHistoryEntry> Entries;
        std::map<Key, Choices> FileChoices;
        std::map<Key, Choices> TitleChoices;
    };

    // Await this before taking m_mutex: a coroutine may resume on another thread, and a std::mutex
    // must be unlocked by the thread that locked it.
    Task<std::string> ProfileAsync(CancellationToken cancellationToken);
    // Works on its own copy of the entry, so the stored one stays as it is. A const method cannot
    // lock the non-mutable m_mutex, so a caller that passes a reference into m_data must already
    // hold the lock.
    WatchHistoryEntry WithChoices(const ProfileData& data, WatchHistoryEntry entry) const;
    std::vector<WatchHistoryEntry> Select(const std::string& profileId, std::int32_t maxCount,
                                          const std::function<bool(const WatchHistoryEntry&)>& predicate);
    // Runs change on the stored entry, if there is one.
    void ChangeEntry(const std::string& profileId, const Key& key, const std::function<void(WatchHistoryEntry&)>& change);
    // Stores one choice for the file and, when the file's entry has a title, for the title too.
    void SaveChoice(const std::string& profileId, const Key& key, const std::function<void(Choices&)>& change,
                    bool perTitle);
    void Merge(const std::string& profileId, WatchHistoryEntry entry, bool savedListAdd);

    std::shared_ptr<IProfileContext> m_profileContext;
    std::shared_ptr<IClock> m_clock;
    // Not recursive: code that holds it must not call a helper that locks it again.
    std::mutex m_mutex;
    // Profile id to data. Erasing one element drops the profile's entries and both kinds of
    // choices together; operator[] on an unknown id creates an empty ProfileData.
    std::map<std::string, ProfileData> m_data;
};

}  // namespace Tavro::Core

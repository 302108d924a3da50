#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/WatchHistoryEntry.h"
#include "core/playback/VideoScaleMode.h"

namespace Tavro::Core {

// The viewing history, the saved list and the remembered playback choices of the current profile.
//
// Entries are keyed by (SourceId, FileKey), compared ordinally, and belong to the profile that
// IProfileContext names at the time of each call (RemoveProfileDataAsync names its profile).
// Lists are newest first by Time (ties by source id, then file key) and hold at most the count
// asked; a count of 0 gives an empty list, a negative count is an argument error. An empty source
// id or file key is an argument error. Each write is one transaction; failures raise StorageError.
//
// Saving onto an existing entry merges instead of replacing, so that no save loses data:
// - file name and link: the new value when it is not empty;
// - TitleId, TitleKind, Season, Episode: the new group when the new TitleId is not empty;
// - Image1, Image2, Artwork: each new value when present;
// - Time: the new value;
// - Position, Duration, Finished: the new values when the new entry carries progress
//   (a position or duration above zero, or finished), for SaveWatchHistoryEntryAsync only;
// - SavedListMark: kept by a progress save (stored OR new), set by AddToSavedListAsync;
// - the choice values (SubtitleReference, the delays, ScaleMode): never taken from a save.
// Only the explicit operations clear a mark, progress or title data.
//
// The choice values read back with an entry come from the Save*Async operations: the subtitle
// reference is remembered per file; the delays and the scale mode per file and per title
// (source id and TitleId), the file's own value winning.
class ILibraryStore {
public:
    virtual ~ILibraryStore() = default;

    // The entry of the file with its choice values filled, or none.
    virtual Task<std::optional<WatchHistoryEntry>> GetWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                                                             CancellationToken cancellationToken = {}) = 0;
    // Inserts the entry as given (choice values aside), or merges it into the stored one.
    virtual Task<> SaveWatchHistoryEntryAsync(WatchHistoryEntry entry, CancellationToken cancellationToken = {}) = 0;
    // Entries with progress: a position above zero, or finished.
    virtual Task<std::vector<WatchHistoryEntry>> GetRecentHistoryAsync(std::int32_t maxCount,
                                                                       CancellationToken cancellationToken = {}) = 0;
    // Entries that can be continued: a position above zero and not finished.
    virtual Task<std::vector<WatchHistoryEntry>> GetEntryListAAsync(std::int32_t maxCount,
                                                                    CancellationToken cancellationToken = {}) = 0;
    // Every entry except those that are only on the saved list (marked, without progress).
    virtual Task<std::vector<WatchHistoryEntry>> GetEntryListBAsync(std::int32_t maxCount,
                                                                    CancellationToken cancellationToken = {}) = 0;
    // The source's entries whose TitleId is one of the keys (empty keys match nothing).
    virtual Task<std::vector<WatchHistoryEntry>> GetEntriesForTitlesAsync(std::string sourceId,
                                                                          std::vector<std::string> titleKeys,
                                                                          CancellationToken cancellationToken = {}) = 0;
    // The source's entries whose TitleId equals the key; an empty key is an argument error.
    virtual Task<std::vector<WatchHistoryEntry>> GetTitleEntriesAsync(std::string sourceId, std::string titleKey,
                                                                      CancellationToken cancellationToken = {}) = 0;
    virtual Task<std::vector<WatchHistoryEntry>> GetEntriesForSourceAsync(std::string sourceId,
                                                                          CancellationToken cancellationToken = {}) = 0;
    // Sets the entry's finished flag; without an entry nothing happens.
    virtual Task<> SetEntryFlagAsync(std::string sourceId, std::string fileKey, bool finished,
                                     CancellationToken cancellationToken = {}) = 0;
    // Removes the whole entry with the file's own choices.
    virtual Task<> RemoveWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                                CancellationToken cancellationToken = {}) = 0;
    // Forgets the source's viewing history but keeps its saved list: unmarked entries are removed,
    // marked ones lose their progress.
    virtual Task<> RemoveAllWatchHistoryAsync(std::string sourceId, CancellationToken cancellationToken = {}) = 0;
    // Removes the entries and choices of that profile, whichever profile is current.
    virtual Task<> RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken = {}) = 0;
    // Sets the entry's title key and kind; without an entry nothing happens.
    virtual Task<> SetEntryTitleAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                      std::int32_t titleKind, CancellationToken cancellationToken = {}) = 0;
    // Clears the entry's title data: TitleId, TitleKind, the images, Season and Episode.
    virtual Task<> ForgetItemAsync(std::string sourceId, std::string fileKey, CancellationToken cancellationToken = {}) = 0;
    // Links the entry to another title: its key and images as given (the chosen artwork is
    // cleared). Without an entry nothing happens; an empty title key is an argument error.
    virtual Task<> SaveTitleLinkAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                      std::optional<std::string> image1, std::optional<std::string> image2,
                                      CancellationToken cancellationToken = {}) = 0;
    // Remembers the file's subtitle; an empty reference forgets it.
    virtual Task<> SaveSubtitleChoiceAsync(std::string sourceId, std::string fileKey, std::string reference,
                                           CancellationToken cancellationToken = {}) = 0;
    virtual Task<> SaveAudioDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                                       CancellationToken cancellationToken = {}) = 0;
    virtual Task<> SaveSubtitleDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                                          CancellationToken cancellationToken = {}) = 0;
    virtual Task<> SaveScaleModeAsync(std::string sourceId, std::string fileKey, VideoScaleMode mode,
                                      CancellationToken cancellationToken = {}) = 0;
    // The entries that carry the saved-list mark.
    virtual Task<std::vector<WatchHistoryEntry>> GetSavedListAsync(std::int32_t maxCount,
                                                                   CancellationToken cancellationToken = {}) = 0;
    // Puts the file on the saved list: stores the entry with the mark set, keeping stored progress.
    virtual Task<> AddToSavedListAsync(WatchHistoryEntry entry, CancellationToken cancellationToken = {}) = 0;
    // Takes the mark off the file's entry; the entry stays.
    virtual Task<> RemoveFromSavedListAsync(std::string sourceId, std::string fileKey,
                                            CancellationToken cancellationToken = {}) = 0;
    // Takes the mark off every entry of the source.
    virtual Task<> ClearSavedListAsync(std::string sourceId, CancellationToken cancellationToken = {}) = 0;
    // Inserts a zero-progress entry stamped now when the file has none; otherwise does nothing.
    virtual Task<> RecordPlaybackStartAsync(std::string sourceId, std::string fileKey, std::string fileName,
                                            std::string link, CancellationToken cancellationToken = {}) = 0;
    // Replaces the entry's images with those given (none keeps the stored one); only for an
    // existing entry.
    virtual Task<> UpdateEntryArtworkAsync(std::string sourceId, std::string fileKey, std::optional<std::string> image1,
                                           std::optional<std::string> image2,
                                           CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core

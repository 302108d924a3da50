/*
 * Keeps watch history and playback choices in memory, separately for each profile. Most calls
 * check their arguments, ask the profile context for the current profile, then work on that
 * profile's data under one mutex. The saved list is not a store of its own but a mark on history
 * entries, so one entry can serve both. Choices such as delays live in maps beside the entries and
 * are laid over a copy of the entry when it is read.
 */
#include "core/testing/InMemoryLibraryStore.h"

#include <algorithm>
#include <limits>
#include <set>
#include <type_traits>

#include "core/library/HistoryMerge.h"
#include "core/library/StoreArguments.h"

namespace Tavro::Core {

namespace {

// Checks both halves of the key under which entries and file choices are stored. Callers run it
// first, so bad arguments fail before the profile is looked up.
void RequireFile(const std::string& sourceId, const std::string& fileKey) {
    StoreArguments::RequireText(sourceId, "sourceId");
    StoreArguments::RequireText(fileKey, "fileKey");
}

}  // namespace

InMemoryLibraryStore::InMemoryLibraryStore(std::shared_ptr<IProfileContext> profileContext, std::shared_ptr<IClock> clock)
    : m_profileContext(std::move(profileContext)), m_clock(clock ? std::move(clock) : Clock::Current()) {
    // Tests the member because the parameter has already been moved from. A null clock, in
    // contrast, is accepted and replaced by Clock::Current().
    if (!m_profileContext) throw ArgumentNullException("profileContext");
}

// The token is checked again after the lookup, so a cancellation that arrives meanwhile stops the
// caller before it touches the data. Callers await this before locking m_mutex: a coroutine may
// resume on another thread, and a std::mutex must be unlocked by the thread that locked it.
Task<std::string> InMemoryLibraryStore::ProfileAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::string profileId = co_await m_profileContext->GetCurrentProfileIdAsync(cancellationToken);
    cancellationToken.ThrowIfCancellationRequested();
    co_return profileId;
}

// Works on a copy, so the stored entry stays as it was. The four choice fields are always
// overwritten, with defaults if nothing was chosen, so values that a saved entry carried in them
// don't reach readers. The caller must hold m_mutex, because the pointers below refer into the
// profile's maps.
WatchHistoryEntry InMemoryLibraryStore::WithChoices(const ProfileData& data, WatchHistoryEntry entry) const {
    const Key fileKey{entry.SourceId, entry.FileKey};
    const Choices* file = nullptr;
    const Choices* title = nullptr;
    if (const auto found = data.FileChoices.find(fileKey); found != data.FileChoices.end()) file = &found->second;
    // Title choices are keyed by source and title, so equal title ids in two sources stay apart.
    // An entry without a title has only its file choices.
    if (!entry.TitleId.empty()) {
        if (const auto found = data.TitleChoices.find({entry.SourceId, entry.TitleId}); found != data.TitleChoices.end()) {
            title = &found->second;
        }
    }
    // Each setting is resolved on its own: the file's value, else the title's, else empty. If the
    // file has an audio delay of 200 ms and no subtitle delay, and the title has 50 ms and -100
    // ms, the result is 200 ms and -100 ms. A stored 0 ms counts as set and hides the title's
    // value.
    const auto pick = [&](auto member) {
        if (file && (file->*member)) return file->*member;
        if (title && (title->*member)) return title->*member;
        // Names the optional type explicitly so that all three returns deduce the same type; a
        // bare std::nullopt here would not compile.
        return std::remove_cvref_t<decltype(file->*member)>{};
    };
    // No fallback to the title: SaveSubtitleChoiceAsync stores the reference for the file alone.
    entry.SubtitleReference = file ? file->SubtitleReference : std::nullopt;
    entry.AudioDelay = pick(&Choices::AudioDelay).value_or(std::chrono::milliseconds{0});
    entry.SubtitleDelay = pick(&Choices::SubtitleDelay).value_or(std::chrono::milliseconds{0});
    entry.ScaleMode = pick(&Choices::ScaleMode).value_or(VideoScaleMode::Default);
    return entry;
}

// Filters, sorts, then cuts to maxCount. The predicate runs with m_mutex held, so it must not call
// back into the store, and it sees the stored entry before choices are laid over it. A profile
// with no data gives an empty list and is not created.
std::vector<WatchHistoryEntry> InMemoryLibraryStore::Select(const std::string& profileId, std::int32_t maxCount,
                                                            const std::function<bool(const WatchHistoryEntry&)>& predicate) {
    std::lock_guard lock(m_mutex);
    std::vector<WatchHistoryEntry> selected;
    const auto data = m_data.find(profileId);
    if (data == m_data.end()) return selected;
    for (const auto& [key, entry] : data->second.Entries) {
        if (predicate(entry)) selected.push_back(WithChoices(data->second, entry));
    }
    // The map is in key order, so cutting before this sort would keep the lowest keys instead of
    // the entries that come first in history order.
    std::sort(selected.begin(), selected.end(), HistoryMerge::ComesBefore);
    // With five matches and a maxCount of 2, the first two remain. A negative count would convert
    // to a huge size and cut nothing, so callers check theirs first or pass the int32 maximum.
    if (selected.size() > static_cast<std::size_t>(maxCount)) selected.resize(static_cast<std::size_t>(maxCount));
    return selected;
}

// Edits a stored entry in place under the lock, without going through HistoryMerge. A file with no
// entry is ignored, with no error and no new entry. The change must leave SourceId and FileKey
// alone, since the map key would no longer match them.
void InMemoryLibraryStore::ChangeEntry(const std::string& profileId, const Key& key,
                                       const std::function<void(WatchHistoryEntry&)>& change) {
    std::lock_guard lock(m_mutex);
    auto& entries = m_data[profileId].Entries;
    const auto found = entries.find(key);
    if (found != entries.end()) change(found->second);
}

// Stores the choice even when the file has no entry yet; it then takes effect once one exists.
// With perTitle the same change is also applied to the entry's title, if it has one. Saving a 200
// ms audio delay for file A of title T writes it to A and T, so file B of T reads 200 ms unless it
// has a delay of its own.
void InMemoryLibraryStore::SaveChoice(const std::string& profileId, const Key& key,
                                      const std::function<void(Choices&)>& change, bool perTitle) {
    std::lock_guard lock(m_mutex);
    auto& data = m_data[profileId];
    change(data.FileChoices[key]);
    if (!perTitle) return;
    const auto entry = data.Entries.find(key);
    if (entry != data.Entries.end() && !entry->second.TitleId.empty()) {
        change(data.TitleChoices[{key.first, entry->second.TitleId}]);
    }
}

// The shared path for saving history and adding to the saved list; savedListAdd picks which merge
// rule combines the new entry with a stored one. Lookup and write happen under one lock, so
// concurrent saves of the same file can't overwrite each other's merge.
void InMemoryLibraryStore::Merge(const std::string& profileId, WatchHistoryEntry entry, bool savedListAdd) {
    std::lock_guard lock(m_mutex);
    auto& entries = m_data[profileId].Entries;
    const Key key{entry.SourceId, entry.FileKey};
    const auto found = entries.find(key);
    if (found == entries.end()) {
        // There is no stored entry to merge with here, so the mark has to be set by hand.
        if (savedListAdd) entry.SavedListMark = true;
        entries.emplace(key, HistoryMerge::ForInsert(std::move(entry)));
    } else {
        found->second = HistoryMerge::ForInsert(savedListAdd ? HistoryMerge::ForSavedListAdd(found->second, entry)
                                                             : HistoryMerge::ForSave(found->second, entry));
    }
}

Task<std::optional<WatchHistoryEntry>> InMemoryLibraryStore::GetWatchHistoryEntryAsync(std::string sourceId,
                                                                                       std::string fileKey,
                                                                                       CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    // Looked up with find, as operator[] would create an empty profile on a mere read.
    const auto data = m_data.find(profileId);
    if (data == m_data.end()) co_return std::nullopt;
    const auto found = data->second.Entries.find({sourceId, fileKey});
    if (found == data->second.Entries.end()) co_return std::nullopt;
    co_return WithChoices(data->second, found->second);
}

Task<> InMemoryLibraryStore::SaveWatchHistoryEntryAsync(WatchHistoryEntry entry, CancellationToken cancellationToken) {
    StoreArguments::RequireEntryIdentity(entry, "entry");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    Merge(profileId, std::move(entry), false);
}

Task<std::vector<WatchHistoryEntry>> InMemoryLibraryStore::GetRecentHistoryAsync(std::int32_t maxCount,
                                                                                 CancellationToken cancellationToken) {
    StoreArguments::RequireCount(maxCount, "maxCount");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    co_return Select(profileId, maxCount, HistoryMerge::IsWatched);
}

Task<std::vector<WatchHistoryEntry>> InMemoryLibraryStore::GetEntryListAAsync(std::int32_t maxCount,
                                                                              CancellationToken cancellationToken) {
    StoreArguments::RequireCount(maxCount, "maxCount");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    co_return Select(profileId, maxCount, HistoryMerge::CanContinue);
}

Task<std::vector<WatchHistoryEntry>> InMemoryLibraryStore::GetEntryListBAsync(std::int32_t maxCount,
                                                                              CancellationToken cancellationToken) {
    StoreArguments::RequireCount(maxCount, "maxCount");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    co_return Select(profileId, maxCount, [](const WatchHistoryEntry& e) { return !HistoryMerge::IsOnlySaved(e); });
}

Task<std::vector<WatchHistoryEntry>> InMemoryLibraryStore::GetEntriesForTitlesAsync(std::string sourceId,
                                                                                    std::vector<std::string> titleKeys,
                                                                                    CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::set<std::string> keys;
    for (auto& key : titleKeys) {
        // Empty keys are dropped because entries without a title have an empty TitleId and would
        // all match. The set also removes duplicates: {"t1", "", "t1"} becomes {"t1"}. If no key
        // is left, the result is empty.
        if (!key.empty()) keys.insert(std::move(key));
    }
    // The int32 maximum stands for no limit. Capturing by reference is enough, because Select has
    // finished with the predicate when it returns.
    co_return Select(profileId, std::numeric_limits<std::int32_t>::max(), [&](const WatchHistoryEntry& e) {
        return e.SourceId == sourceId && keys.contains(e.TitleId);
    });
}

Task<std::vector<WatchHistoryEntry>> InMemoryLibraryStore::GetTitleEntriesAsync(std::string sourceId, std::string titleKey,
                                                                                CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    // An empty key is refused here, since it would match every entry of the source that has no
    // title.
    StoreArguments::RequireText(titleKey, "titleKey");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    co_return Select(profileId, std::numeric_limits<std::int32_t>::max(), [&](const WatchHistoryEntry& e) {
        return e.SourceId == sourceId && e.TitleId == titleKey;
    });
}

Task<std::vector<WatchHistoryEntry>> InMemoryLibraryStore::GetEntriesForSourceAsync(std::string sourceId,
                                                                                    CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    co_return Select(profileId, std::numeric_limits<std::int32_t>::max(),
                     [&](const WatchHistoryEntry& e) { return e.SourceId == sourceId; });
}

Task<> InMemoryLibraryStore::SetEntryFlagAsync(std::string sourceId, std::string fileKey, bool finished,
                                               CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // Only the flag changes; the position is kept.
    ChangeEntry(profileId, {sourceId, fileKey}, [&](WatchHistoryEntry& e) { e.Finished = finished; });
}

Task<> InMemoryLibraryStore::RemoveWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                                          CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    auto& data = m_data[profileId];
    data.Entries.erase({sourceId, fileKey});
    // The file's choices go with its entry. Title choices stay, because other files of the title
    // may still use them.
    data.FileChoices.erase({sourceId, fileKey});
}

Task<> InMemoryLibraryStore::RemoveAllWatchHistoryAsync(std::string sourceId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    auto& entries = m_data[profileId].Entries;
    // Clears the history of one source but keeps its saved entries. An entry on the saved list at
    // 12 of 40 minutes stays there with position and duration 0 and unfinished; one that is not
    // saved is erased. File and title choices are left alone.
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.SourceId != sourceId) {
            ++it;
        } else if (!it->second.SavedListMark) {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = entries.erase(it);
        } else {
            it->second.Position = std::chrono::milliseconds{0};
            it->second.Duration = std::chrono::milliseconds{0};
            it->second.Finished = false;
            ++it;
        }
    }
}

// Takes the profile id from the caller rather than the context, so it can clear a profile that is
// not the current one. It therefore skips ProfileAsync and checks the token itself. Entries and
// choices go together, and an unknown id does nothing.
Task<> InMemoryLibraryStore::RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    m_data.erase(profileId);
    // Nothing here is awaited, so this statement is what makes the function a coroutine.
    co_return;
}

Task<> InMemoryLibraryStore::SetEntryTitleAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                                std::int32_t titleKind, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // Title choices are found through the entry's current TitleId, so later reads fall back to
    // those of the new title. An empty titleKey leaves the entry without a title.
    ChangeEntry(profileId, {sourceId, fileKey}, [&](WatchHistoryEntry& e) {
        e.TitleId = titleKey;
        e.TitleKind = titleKind;
    });
}

Task<> InMemoryLibraryStore::ForgetItemAsync(std::string sourceId, std::string fileKey, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // Drops what ties the entry to a title, along with its images and its season and episode.
    // Progress, the saved mark and the file's own choices remain, but title choices no longer
    // apply.
    ChangeEntry(profileId, {sourceId, fileKey}, [](WatchHistoryEntry& e) {
        e.TitleId.clear();
        e.TitleKind = 0;
        e.Image1.reset();
        e.Image2.reset();
        e.Artwork.reset();
        e.Season.reset();
        e.Episode.reset();
    });
}

Task<> InMemoryLibraryStore::SaveTitleLinkAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                                std::optional<std::string> image1, std::optional<std::string> image2,
                                                CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    StoreArguments::RequireText(titleKey, "titleKey");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    ChangeEntry(profileId, {sourceId, fileKey}, [&](WatchHistoryEntry& e) {
        e.TitleId = titleKey;
        // Both images are replaced even when the argument is nullopt, which clears the old one;
        // UpdateEntryArtworkAsync keeps it instead.
        e.Image1 = image1;
        e.Image2 = image2;
        e.Artwork.reset();
    });
}

Task<> InMemoryLibraryStore::SaveSubtitleChoiceAsync(std::string sourceId, std::string fileKey, std::string reference,
                                                     CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    SaveChoice(profileId, {sourceId, fileKey}, [&](Choices& c) {
        // An empty reference removes the choice instead of storing an empty string.
        c.SubtitleReference = reference.empty() ? std::nullopt : std::optional<std::string>(reference);
    }, false);
}

Task<> InMemoryLibraryStore::SaveAudioDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                                                 CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // Zero is stored as a value, not as a removal, so it also replaces an earlier delay of the
    // title.
    SaveChoice(profileId, {sourceId, fileKey}, [&](Choices& c) { c.AudioDelay = delay; }, true);
}

Task<> InMemoryLibraryStore::SaveSubtitleDelayAsync(std::string sourceId, std::string fileKey,
                                                    std::chrono::milliseconds delay, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // Other files of the title that have a subtitle delay of their own keep it, since the file's
    // value wins on reading.
    SaveChoice(profileId, {sourceId, fileKey}, [&](Choices& c) { c.SubtitleDelay = delay; }, true);
}

Task<> InMemoryLibraryStore::SaveScaleModeAsync(std::string sourceId, std::string fileKey, VideoScaleMode mode,
                                                CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // Default is stored like any other mode, so choosing it for a file overrides a different mode
    // set for its title.
    SaveChoice(profileId, {sourceId, fileKey}, [&](Choices& c) { c.ScaleMode = mode; }, true);
}

Task<std::vector<WatchHistoryEntry>> InMemoryLibraryStore::GetSavedListAsync(std::int32_t maxCount,
                                                                             CancellationToken cancellationToken) {
    StoreArguments::RequireCount(maxCount, "maxCount");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    co_return Select(profileId, maxCount, [](const WatchHistoryEntry& e) { return e.SavedListMark; });
}

Task<> InMemoryLibraryStore::AddToSavedListAsync(WatchHistoryEntry entry, CancellationToken cancellationToken) {
    StoreArguments::RequireEntryIdentity(entry, "entry");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // A file already in the history keeps its single entry and is merged, not added a second time.
    Merge(profileId, std::move(entry), true);
}

Task<> InMemoryLibraryStore::RemoveFromSavedListAsync(std::string sourceId, std::string fileKey,
                                                      CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    // The entry stays in the store with its progress; only its place on the saved list is lost.
    ChangeEntry(profileId, {sourceId, fileKey}, [](WatchHistoryEntry& e) { e.SavedListMark = false; });
}

Task<> InMemoryLibraryStore::ClearSavedListAsync(std::string sourceId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    for (auto& [key, entry] : m_data[profileId].Entries) {
        if (entry.SourceId == sourceId) entry.SavedListMark = false;
    }
}

Task<> InMemoryLibraryStore::RecordPlaybackStartAsync(std::string sourceId, std::string fileKey, std::string fileName,
                                                      std::string link, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    std::lock_guard lock(m_mutex);
    auto& entries = m_data[profileId].Entries;
    const Key key{sourceId, fileKey};
    // Only the first start creates an entry. Later calls leave it as it is, including its name,
    // link and time, so progress survives a replay. The check and the insert share one lock, so
    // two starts at once can't both see the file as new.
    if (entries.contains(key)) co_return;
    WatchHistoryEntry entry;
    entry.SourceId = sourceId;
    entry.FileKey = fileKey;
    entry.FileName = std::move(fileName);
    entry.Link = std::move(link);
    // Comes from the injected clock, so a test that supplies one controls the time stored.
    entry.Time = m_clock->WallNow();
    entries.emplace(key, std::move(entry));
}

Task<> InMemoryLibraryStore::UpdateEntryArtworkAsync(std::string sourceId, std::string fileKey,
                                                     std::optional<std::string> image1, std::optional<std::string> image2,
                                                     CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    const std::string profileId = co_await ProfileAsync(cancellationToken);
    ChangeEntry(profileId, {sourceId, fileKey}, [&](WatchHistoryEntry& e) {
        // A missing image means no change: passing only image1 leaves Image2 as it was.
        if (image1) e.Image1 = image1;
        if (image2) e.Image2 = image2;
    });
}

}  // namespace Tavro::Core

/*
 * Merging works on plain values: no store is read or written here. Both merges begin in
 * MergeCommon with a copy of the stored entry, so a field that no merge step names keeps its
 * stored value. They then differ in progress and mark: ForSave may take over the incoming
 * progress, while ForSavedListAdd leaves it alone and forces the mark.
 */
#include "core/library/HistoryMerge.h"

namespace Tavro::Core {

namespace {

// The members that every kind of save merges in the same way.
WatchHistoryEntry MergeCommon(const WatchHistoryEntry& stored, const WatchHistoryEntry& incoming) {
    WatchHistoryEntry merged = stored;
    if (!incoming.FileName.empty()) merged.FileName = incoming.FileName;
    if (!incoming.Link.empty()) merged.Link = incoming.Link;
    // These four move as one group, so a new title never keeps the season or episode of the old
    // one.
    if (!incoming.TitleId.empty()) {
        merged.TitleId = incoming.TitleId;
        merged.TitleKind = incoming.TitleKind;
        merged.Season = incoming.Season;
        merged.Episode = incoming.Episode;
    }
    if (incoming.Image1) merged.Image1 = incoming.Image1;
    if (incoming.Image2) merged.Image2 = incoming.Image2;
    if (incoming.Artwork) merged.Artwork = incoming.Artwork;
    merged.Time = incoming.Time;
    return merged;
}

}  // namespace

bool HistoryMerge::HasProgress(const WatchHistoryEntry& entry) {
    // A known duration alone counts here but not in IsWatched: position 0 with duration 90 min has
    // progress, yet is not watched.
    return entry.Position.count() > 0 || entry.Duration.count() > 0 || entry.Finished;
}

bool HistoryMerge::IsOnlySaved(const WatchHistoryEntry& entry) {
    return entry.SavedListMark && !HasProgress(entry);
}

bool HistoryMerge::CanContinue(const WatchHistoryEntry& entry) {
    return entry.Position.count() > 0 && !entry.Finished;
}

bool HistoryMerge::IsWatched(const WatchHistoryEntry& entry) {
    return entry.Position.count() > 0 || entry.Finished;
}

bool HistoryMerge::ComesBefore(const WatchHistoryEntry& a, const WatchHistoryEntry& b) {
    // Equal entries give false both ways, as a sort comparator requires.
    if (a.Time != b.Time) return a.Time > b.Time;
    if (a.SourceId != b.SourceId) return a.SourceId < b.SourceId;
    return a.FileKey < b.FileKey;
}

WatchHistoryEntry HistoryMerge::ForInsert(WatchHistoryEntry incoming) {
    const WatchHistoryEntry defaults;
    incoming.SubtitleReference = defaults.SubtitleReference;
    incoming.AudioDelay = defaults.AudioDelay;
    incoming.SubtitleDelay = defaults.SubtitleDelay;
    incoming.ScaleMode = defaults.ScaleMode;
    return incoming;
}

WatchHistoryEntry HistoryMerge::ForSave(const WatchHistoryEntry& stored, const WatchHistoryEntry& incoming) {
    WatchHistoryEntry merged = MergeCommon(stored, incoming);
    // Position 0 with a duration above zero still replaces a stored position of 10 min and its
    // finished flag; an entry with neither position, duration nor flag leaves all three as stored.
    if (HasProgress(incoming)) {
        merged.Position = incoming.Position;
        merged.Duration = incoming.Duration;
        merged.Finished = incoming.Finished;
    }
    merged.SavedListMark = stored.SavedListMark || incoming.SavedListMark;
    return merged;
}

WatchHistoryEntry HistoryMerge::ForSavedListAdd(const WatchHistoryEntry& stored, const WatchHistoryEntry& incoming) {
    WatchHistoryEntry merged = MergeCommon(stored, incoming);
    merged.SavedListMark = true;
    return merged;
}

}  // namespace Tavro::Core

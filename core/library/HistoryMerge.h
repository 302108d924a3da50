#pragma once

#include "core/catalogue/WatchHistoryEntry.h"

namespace Tavro::Core {

// How a save onto an existing history entry combines the stored entry with the new one, so that
// a progress save never drops the saved-list mark and adding to the saved list never wipes the
// resume position. Every ILibraryStore implementation stores what these yield.
class HistoryMerge {
public:
    // The entry carries progress: a position or duration above zero, or finished.
    static bool HasProgress(const WatchHistoryEntry& entry);
    // Only on the saved list: marked and without progress.
    static bool IsOnlySaved(const WatchHistoryEntry& entry);
    // Continuable: a position above zero and not finished.
    static bool CanContinue(const WatchHistoryEntry& entry);
    // In the viewing history: a position above zero, or finished.
    static bool IsWatched(const WatchHistoryEntry& entry);

    // List order: newest Time first, ties by source id, then file key (ordinal).
    static bool ComesBefore(const WatchHistoryEntry& a, const WatchHistoryEntry& b);

    // The entry as first stored: the given one with the choice values left at their defaults.
    static WatchHistoryEntry ForInsert(WatchHistoryEntry incoming);
    // A progress save onto the stored entry.
    static WatchHistoryEntry ForSave(const WatchHistoryEntry& stored, const WatchHistoryEntry& incoming);
    // Adding to the saved list onto the stored entry: the mark set, the stored progress kept.
    static WatchHistoryEntry ForSavedListAdd(const WatchHistoryEntry& stored, const WatchHistoryEntry& incoming);
};

}  // namespace Tavro::Core

/*
 * Shared argument checks that throw on bad input and otherwise return without effect, so a caller
 * runs them before it touches its data.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/Errors.h"
#include "core/catalogue/WatchHistoryEntry.h"
#include "core/playback/TrackKind.h"

namespace Tavro::Core::StoreArguments {

// The argument checks that every store implementation makes in the same way.

inline void RequireText(const std::string& value, const char* paramName) {
    if (value.empty()) throw ArgumentNullException(paramName);
}

inline void RequireCount(std::int32_t count, const char* paramName) {
    // Zero passes, since it is a valid request for an empty list.
    if (count < 0) throw ArgumentOutOfRangeException(paramName, "The count must not be negative.");
}

inline void RequireEntryIdentity(const WatchHistoryEntry& entry, const char* paramName) {
    // The source id is tested first, so an entry lacking both ids reports the source id; paramName
    // names the whole entry, not the field.
    if (entry.SourceId.empty()) throw ArgumentException("The entry has no source id.", paramName);
    if (entry.FileKey.empty()) throw ArgumentException("The entry has no file key.", paramName);
}

inline void RequireTrackKind(TrackKind kind, const char* paramName) {
    if (kind != TrackKind::Audio && kind != TrackKind::Subtitle) {
        throw ArgumentOutOfRangeException(paramName, "The track kind must be audio (0) or subtitle (1).");
    }
}

}  // namespace Tavro::Core::StoreArguments

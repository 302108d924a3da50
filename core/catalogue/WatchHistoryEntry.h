#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/playback/VideoScaleMode.h"

namespace Tavro::Core {

// One entry of the viewing history and progress of one file of one source. The members are in
// constructor order, so the entry is built as an aggregate (preferably with designated
// initialisers). Callers that do not know a member leave it empty, zero or false.
struct WatchHistoryEntry {
    // Identity: (SourceId, FileKey), compared ordinally.
    std::string SourceId{};   // IStreamSource::Id of the file's source
    std::string FileKey{};    // IStreamItem::Key of the file
    std::string FileName{};   // IStreamItem::Name, shown on history cards
    std::string Link{};       // text form of IStreamItem::Link; "" when unknown

    // Catalogue title linked to the file; empty values when none is known.
    std::string TitleId{};                  // "" = no title
    std::int32_t TitleKind = 0;           // 0 when unknown
    std::optional<std::string> Image1{};    // poster address
    std::optional<std::string> Image2{};    // backdrop address
    std::optional<std::int32_t> Season{};
    std::optional<std::int32_t> Episode{};
    std::optional<std::string> Artwork{};   // card artwork chosen for the entry

    std::chrono::system_clock::time_point Time{};  // moment of the save or action
    std::chrono::milliseconds Position{0};         // zero when nothing was played
    std::chrono::milliseconds Duration{0};         // zero when unknown
    bool Finished = false;                         // the position counted as the end of the title
    bool SavedListMark = false;                    // the file is on the viewer's saved list

    // Values the player reads back; the store fills them on read, callers leave them defaulted.
    std::optional<std::string> SubtitleReference{};
    std::chrono::milliseconds AudioDelay{0};
    std::chrono::milliseconds SubtitleDelay{0};
    VideoScaleMode ScaleMode = VideoScaleMode::Default;

    // Artwork for cards: Artwork, else the backdrop, else the poster.
    std::optional<std::string> ArtworkUri() const {
        if (Artwork) return Artwork;
        if (Image2) return Image2;
        return Image1;
    }

    bool operator==(const WatchHistoryEntry&) const = default;
};

}  // namespace Tavro::Core

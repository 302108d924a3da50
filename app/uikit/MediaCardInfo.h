#pragma once

#include <optional>
#include <string>

#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/WatchHistoryEntry.h"
#include "core/playback/MediaDetails.h"
#include "core/search/CardMarks.h"

namespace Tavro::App {

// One viewing-history card of the main browse screen. Immutable.
class MediaCardInfo {
public:
    // extra: the catalogue title matched to the entry, carried for the screen's actions.
    MediaCardInfo(Core::WatchHistoryEntry entry, std::optional<Core::MediaDetails> mediaDetails,
                  std::optional<Core::CatalogTitle> extra, Core::CardMark mark);

    const Core::WatchHistoryEntry& Entry() const { return m_entry; }
    // The entry's file name.
    const std::string& Title() const { return m_title; }
    // BuildContentText of the entry and the media details.
    const std::string& ContentText() const { return m_contentText; }
    // The entry's card artwork (WatchHistoryEntry::ArtworkUri).
    const std::optional<std::string>& ImageUrl() const { return m_imageUrl; }
    const std::optional<Core::MediaDetails>& MediaDetails() const { return m_mediaDetails; }
    const std::optional<Core::CatalogTitle>& Extra() const { return m_extra; }
    // Position / duration, 0.0 to 1.0; 0.0 without a duration above zero.
    double Progress() const { return m_progress; }
    Core::CardMark Mark() const { return m_mark; }

    // The status line of a history card: "watched" (with the duration), "on the saved list" (when
    // nothing was played yet) or the position (with the duration and the saved-list label), then
    // the media label of the stored details, else the one of the file name.
    static std::string BuildContentText(const Core::WatchHistoryEntry& entry,
                                        const std::optional<Core::MediaDetails>& mediaDetails);
    static double ProgressOf(const Core::WatchHistoryEntry& entry);

private:
    Core::WatchHistoryEntry m_entry;
    std::string m_title;
    std::string m_contentText;
    std::optional<std::string> m_imageUrl;
    std::optional<Core::MediaDetails> m_mediaDetails;
    std::optional<Core::CatalogTitle> m_extra;
    double m_progress;
    Core::CardMark m_mark;
};

}  // namespace Tavro::App

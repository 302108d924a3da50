/*
 * Turns one watch-history entry, with optional media details, into the values a card shows. The
 * constructor computes the title, status line, artwork address and progress once and stores them,
 * so the accessors only return fields. The two static helpers work from their arguments alone.
 */
#include "app/uikit/MediaCardInfo.h"

#include <algorithm>

#include "app/uikit/CardTexts.h"
#include "core/player/PlaybackTime.h"
#include "core/search/FileNameFacts.h"
#include "core/search/MediaLabel.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

// The argument is moved into m_entry, so everything after that reads m_entry. The initialiser of
// m_progress can do so because m_entry is declared first in the class.
MediaCardInfo::MediaCardInfo(Core::WatchHistoryEntry entry, std::optional<Core::MediaDetails> mediaDetails,
                             std::optional<Core::CatalogTitle> extra, Core::CardMark mark)
    : m_entry(std::move(entry)),
      m_mediaDetails(std::move(mediaDetails)),
      m_extra(std::move(extra)),
      m_progress(ProgressOf(m_entry)),
      m_mark(mark) {
    m_title = m_entry.FileName;
    m_contentText = BuildContentText(m_entry, m_mediaDetails);
    m_imageUrl = m_entry.ArtworkUri();
}

double MediaCardInfo::ProgressOf(const Core::WatchHistoryEntry& entry) {
    // Guards the division below. A position of 1500 in a duration of 6000 gives 1.5 / 6.0 = 0.25,
    // and a position past the end is clamped to 1.0.
    if (entry.Duration.count() <= 0) return 0.0;
    const double position = static_cast<double>(entry.Position.count()) / 1000.0;
    const double duration = static_cast<double>(entry.Duration.count()) / 1000.0;
    return std::clamp(position / duration, 0.0, 1.0);
}

std::string MediaCardInfo::BuildContentText(const Core::WatchHistoryEntry& entry,
                                            const std::optional<Core::MediaDetails>& mediaDetails) {
    const bool hasDuration = entry.Duration.count() > 0;
    std::string line;
    // Finished is tested first, so it wins over a saved-list mark and the stored position is not
    // shown.
    if (entry.Finished) {
        line = UiTexts::CardFinished();
        if (hasDuration) {
            line += CardLiterals::CardSeparator;
            line += Core::PlaybackTime::Format(entry.Duration);
        }
    } else if (entry.SavedListMark && entry.Position.count() == 0) {
        line = UiTexts::CardOnSavedList();
    } else {
        std::string progress = Core::PlaybackTime::Format(entry.Position);
        if (hasDuration) {
            progress += CardLiterals::ProgressSeparator;
            progress += Core::PlaybackTime::Format(entry.Duration);
        }
        if (entry.SavedListMark) {
            line = UiTexts::CardOnSavedList();
            line += CardLiterals::CardSeparator;
            line += progress;
        } else {
            line = std::move(progress);
        }
    }
    // Details that are present settle the label even when they yield none; the file name is
    // consulted only when there are no details at all.
    const auto label = mediaDetails ? Core::MediaLabel::FromDetails(mediaDetails)
                                    : Core::FileNameFacts::MediaLabelOf(entry.FileName);
    if (label && !label->empty()) {
        line += CardLiterals::CardSeparator;
        line += *label;
    }
    return line;
}

}  // namespace Tavro::App

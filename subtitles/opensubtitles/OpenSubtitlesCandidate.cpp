/*
 * Takes over one parsed search hit and derives its textual id from the numeric file id when asked.
 */
#include "subtitles/opensubtitles/OpenSubtitlesCandidate.h"

#include <utility>

namespace Tavro::Subtitles::OpenSubtitles {

OpenSubtitlesCandidate::OpenSubtitlesCandidate(OpenSubtitlesSubtitle subtitle) : m_subtitle(std::move(subtitle)) {}

std::string OpenSubtitlesCandidate::Id() const { return std::to_string(m_subtitle.FileId); }

}  // namespace Tavro::Subtitles::OpenSubtitles

/*
 * Works out all the texts and the picture of an episode card once, in the constructor, so that the
 * getters only hand out stored values. The subtitle grows in steps: episode code, then running
 * time, then the wrapping for the mark, each step taking the previous text as an argument.
 */
#include "app/uikit/DetailCardModel.h"

#include <algorithm>
#include <cctype>

#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/search/EpisodeCode.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

namespace {

bool IsBlank(const std::optional<std::string>& text) {
    // An empty string is blank too, as all_of is true for an empty range. The unsigned char
    // parameter matters because isspace is undefined for negative values.
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Runs in the initializer list, before the episode is dereferenced, and moves the title out only
// once both checks have passed.
Core::CatalogTitle Checked(std::optional<Core::CatalogTitle>& title) {
    if (!title) throw Core::ArgumentNullException("title");
    if (!title->Episode()) throw Core::ArgumentException("The title has no episode.", "title");
    return std::move(*title);
}

}  // namespace

DetailCardModel::DetailCardModel(std::optional<Core::CatalogTitle> title, Core::CardMark mark)
    : m_title(Checked(title)), m_episode(*m_title.Episode()), m_mark(mark) {
    m_headline = IsBlank(m_episode.Name) ? TextFormat::Format(UiTexts::CardEpisodeNumbered(), m_episode.Episode)
                                         : *m_episode.Name;
    m_subtitle = Core::EpisodeCode::Format(m_episode.Season, m_episode.Episode);
    // A running time of zero or less is treated as unknown and left out.
    if (m_episode.RuntimeMinutes && *m_episode.RuntimeMinutes > 0) {
        m_subtitle = TextFormat::Format(UiTexts::CardRunningTime(), m_subtitle, *m_episode.RuntimeMinutes);
    }
    if (mark == Core::CardMarks::NothingFound) {
        m_subtitle = TextFormat::Format(UiTexts::CardMarkOneSubtitle(), m_subtitle);
    } else if (mark == Core::CardMarks::NothingFoundEarlier) {
        m_subtitle = TextFormat::Format(UiTexts::CardMarkTwoSubtitle(), m_subtitle);
    }
    m_imageUrl = m_title.BackdropUri();
    if (!m_imageUrl) m_imageUrl = m_title.PosterUri();
}

}  // namespace Tavro::App

#pragma once

#include <optional>
#include <string>

#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/TitleEpisode.h"
#include "core/search/CardMarks.h"

namespace Tavro::App {

// One episode card of the details screen. Immutable.
class DetailCardModel {
public:
    // A missing title is an ArgumentNullException, a title without an episode an ArgumentException
    // (both naming "title").
    DetailCardModel(std::optional<Core::CatalogTitle> title, Core::CardMark mark);

    const Core::CatalogTitle& Title() const { return m_title; }
    const Core::TitleEpisode& Episode() const { return m_episode; }
    // The episode's name, or the numbered-episode text when the name is blank.
    const std::string& Headline() const { return m_headline; }
    // The episode code (with the running time when known), wrapped in the mark's text for marks 1
    // and 2.
    const std::string& Subtitle() const { return m_subtitle; }
    // The title's backdrop, else its poster (episode records carry no picture of their own).
    const std::optional<std::string>& ImageUrl() const { return m_imageUrl; }
    Core::CardMark Mark() const { return m_mark; }

private:
    Core::CatalogTitle m_title;
    Core::TitleEpisode m_episode;
    std::string m_headline;
    std::string m_subtitle;
    std::optional<std::string> m_imageUrl;
    Core::CardMark m_mark;
};

}  // namespace Tavro::App

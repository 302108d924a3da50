#pragma once

#include <optional>
#include <string>

#include "core/catalogue/CatalogTitle.h"
#include "core/search/CardMarks.h"

namespace Tavro::App {

// One catalogue title card (title rows of the main browse and catalogue screens). Immutable.
class TitleCardModel {
public:
    // Subtitle: the given one when there is one (an empty one stays empty), else the title's year
    // in invariant digits, else "".
    TitleCardModel(Core::CatalogTitle title, Core::CardMark mark, std::optional<std::string> subtitle = std::nullopt);

    const Core::CatalogTitle& Title() const { return m_title; }
    const std::string& Name() const { return m_name; }
    const std::string& Subtitle() const { return m_subtitle; }
    // The backdrop, else the poster; none without either.
    const std::optional<std::string>& ImageUrl() const { return m_imageUrl; }
    Core::CardMark Mark() const { return m_mark; }

private:
    Core::CatalogTitle m_title;
    std::string m_name;
    std::string m_subtitle;
    std::optional<std::string> m_imageUrl;
    Core::CardMark m_mark;
};

}  // namespace Tavro::App

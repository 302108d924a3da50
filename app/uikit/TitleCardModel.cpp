/*
 * Settles everything the card shows in the constructor; the accessors then only return stored
 * values.
 */
#include "app/uikit/TitleCardModel.h"

namespace Tavro::App {

TitleCardModel::TitleCardModel(Core::CatalogTitle title, Core::CardMark mark, std::optional<std::string> subtitle)
    : m_title(std::move(title)), m_mark(mark) {
    // Read from m_title, since the title parameter has been moved from.
    m_name = m_title.Name();
    if (subtitle) {
        m_subtitle = std::move(*subtitle);
    } else if (const auto year = m_title.Year()) {
        m_subtitle = std::to_string(*year);
    }
    m_imageUrl = m_title.BackdropUri();
    if (!m_imageUrl) m_imageUrl = m_title.PosterUri();
}

}  // namespace Tavro::App

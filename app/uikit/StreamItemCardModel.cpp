/*
 * Joins what is read from a file item at construction with what the screen fills in later. The
 * kind and the matched title are looked at on each call, so the answers change once those are set.
 */
#include "app/uikit/StreamItemCardModel.h"

#include "app/uikit/CardTexts.h"
#include "core/Errors.h"
#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/search/FileNameFacts.h"

namespace Tavro::App {

StreamItemCardModel::StreamItemCardModel(ItemPtr item) : m_item(std::move(item)) {
    // Must come before the reads below, which dereference the item.
    if (!m_item) throw Core::ArgumentNullException("item");
    m_name = m_item->Name();
    m_sizeText = CardTexts::FormatByteSize(m_item->SizeBytes());
    m_link = m_item->Link();
}

bool StreamItemCardModel::IsPasswordProtected() const {
    // An item that does not implement the interface counts as unprotected.
    const auto* protectedItem = dynamic_cast<const Core::IPasswordProtectedItem*>(m_item.get());
    return protectedItem != nullptr && protectedItem->IsPasswordProtected();
}

bool StreamItemCardModel::MatchesKind() const { return Core::FileNameFacts::MatchesKind(m_kind, m_name); }

std::optional<Core::NumberPair> StreamItemCardModel::ParsedNumbers() const {
    return Core::FileNameFacts::ParseNumbers(*m_item);
}

std::optional<std::string> StreamItemCardModel::ImageUrl() const {
    if (!m_title) return std::nullopt;
    if (auto backdrop = m_title->BackdropUri()) return backdrop;
    return m_title->PosterUri();
}

}  // namespace Tavro::App

/*
 * Settles which id a row reports and refuses to build a list row without a card adapter, so
 * GetAdapter is non-null on a constructed one.
 */
#include "platform/leanback/Row.h"

#include "core/Errors.h"
#include "platform/leanback/ObjectAdapter.h"

namespace Tavro::Platform {

std::int64_t Row::GetId() const {
    // Presence is tested, not value: an id explicitly set to -1 still wins over the header's.
    if (m_id) return *m_id;
    return m_header ? m_header->GetId() : HeaderItem::NoId;
}

ListRow::ListRow(std::shared_ptr<HeaderItem> header, std::shared_ptr<ObjectAdapter> adapter)
    : Row(std::move(header)), m_adapter(std::move(adapter)) {
    if (!m_adapter) throw Core::ArgumentNullException("adapter");
}

ListRow::ListRow(std::int64_t id, std::shared_ptr<HeaderItem> header, std::shared_ptr<ObjectAdapter> adapter)
    : Row(id, std::move(header)), m_adapter(std::move(adapter)) {
    if (!m_adapter) throw Core::ArgumentNullException("adapter");
}

}  // namespace Tavro::Platform

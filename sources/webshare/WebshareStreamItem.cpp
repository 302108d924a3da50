/*
 * Stores the parts of a search hit as the caller worked them out; nothing is checked here, so an
 * empty key or a negative size is kept as given.
 */
#include "sources/webshare/WebshareStreamItem.h"

namespace Tavro::Sources::Webshare {

WebshareStreamItem::WebshareStreamItem(std::string key, std::string name, std::int64_t sizeBytes,
                                       std::optional<std::string> link, bool isPasswordProtected,
                                       WebshareThumbnail thumbnail)
    : m_key(std::move(key)),
      m_name(std::move(name)),
      m_sizeBytes(sizeBytes),
      m_link(std::move(link)),
      m_isPasswordProtected(isPasswordProtected),
      m_thumbnail(std::move(thumbnail)) {}

}  // namespace Tavro::Sources::Webshare

/*
 * Looks up the session token in the settings store on each call, keeping no copy, and turns an
 * empty text into no value.
 */
#include "sources/webshare/WebshareCredentials.h"

#include "core/Errors.h"

namespace Tavro::Sources::Webshare {

WebshareCredentials::WebshareCredentials(std::shared_ptr<Core::ISettingsStore> store, std::string sessionTokenKey)
    : m_store(std::move(store)), m_key(std::move(sessionTokenKey)) {
    // The checks read the members because the parameters have already been moved from.
    if (!m_store) throw Core::ArgumentNullException("store");
    if (m_key.empty()) throw Core::ArgumentNullException("sessionTokenKey");
}

Core::Task<std::optional<std::string>> WebshareCredentials::GetSessionTokenAsync(Core::CancellationToken token) const {
    std::optional<std::string> stored = co_await m_store->GetValueAsync(m_key, token);
    if (stored && stored->empty()) stored.reset();
    co_return stored;
}

}  // namespace Tavro::Sources::Webshare

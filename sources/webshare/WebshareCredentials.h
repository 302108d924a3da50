#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/settings/ISettingsStore.h"

namespace Tavro::Sources::Webshare {

// Gives the client the stored account values: the session token kept in the encrypted settings
// store. The client falls back on it when a session is opened without a token.
class WebshareCredentials {
public:
    // The settings-store key of the Webshare session token.
    static constexpr const char* DefaultSessionTokenKey = "webshare_token";

    explicit WebshareCredentials(std::shared_ptr<Core::ISettingsStore> store,
                                 std::string sessionTokenKey = DefaultSessionTokenKey);

    // The stored token, none when nothing (or an empty text) is stored.
    Core::Task<std::optional<std::string>> GetSessionTokenAsync(Core::CancellationToken token = {}) const;

    const std::string& SessionTokenKey() const noexcept { return m_key; }

private:
    std::shared_ptr<Core::ISettingsStore> m_store;
    std::string m_key;
};

}  // namespace Tavro::Sources::Webshare

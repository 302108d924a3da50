#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue/IStreamSourceSession.h"
#include "sources/webshare/WebshareResponses.h"

namespace Tavro::Sources::Webshare {

// The signed-in Webshare account: active while its paid subscription (VIP) runs, until its end.
class WebshareSession final : public Core::IStreamSourceSession {
public:
    WebshareSession(std::string userName, bool isActive, std::optional<std::chrono::system_clock::time_point> expiresAt);

    // From the account's user_data answer; fallbackUserName when the answer names no user.
    static WebshareSession FromUserData(const UserDataResponse& data, std::string fallbackUserName,
                                        std::chrono::system_clock::time_point now);

    // "YYYY-MM-DD HH:MM:SS" in Czech local time (CET/CEST) as an instant; none when it does not parse.
    static std::optional<std::chrono::system_clock::time_point> ParsePragueTime(std::string_view text);

    std::string UserName() const override { return m_userName; }
    bool IsActive() const override { return m_isActive; }
    std::optional<std::chrono::system_clock::time_point> ExpiresAt() const override { return m_expiresAt; }

private:
    std::string m_userName;
    bool m_isActive;
    std::optional<std::chrono::system_clock::time_point> m_expiresAt;
};

}  // namespace Tavro::Sources::Webshare

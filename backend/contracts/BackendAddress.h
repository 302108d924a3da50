#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavro::BackendServices::Contracts {

// The backend's base address: an absolute http or https address with a host, without user
// information, query or fragment. Its path always ends with '/', so relative resource paths are
// appended to it ("https://host/api" and "https://host/api/" both give "https://host/api/record").
class BackendAddress {
public:
    // None for anything else (relative, another scheme, no host, a bad port, spaces or controls).
    static std::optional<BackendAddress> Parse(std::string_view text);

    // "http" or "https".
    const std::string& Scheme() const noexcept { return m_scheme; }
    // Lower-case; an IPv6 literal keeps its brackets ("[::1]").
    const std::string& Host() const noexcept { return m_host; }
    std::int32_t Port() const noexcept { return m_port; }
    // True when the port is the scheme's own (443 for https, 80 for http).
    bool HasDefaultPort() const noexcept;
    // The base address itself, its path ending with '/'.
    const std::string& Text() const noexcept { return m_text; }
    // "scheme://host" with ":port" only when the port is not the default.
    std::string Origin() const;
    // The base address followed by a relative path (leading '/' removed).
    std::string Resolve(std::string_view relativePath) const;
    // https, or plain http to this machine by a numeric loopback address (127.0.0.0/8, [::1]).
    bool IsSecure() const;

    bool operator==(const BackendAddress&) const = default;

private:
    std::string m_scheme;
    std::string m_host;
    std::int32_t m_port = 0;
    std::string m_path;
    std::string m_text;
};

}  // namespace Tavro::BackendServices::Contracts

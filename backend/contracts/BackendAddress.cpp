#include "backend/contracts/BackendAddress.h"

#include <algorithm>
#include <cctype>

namespace Tavro::BackendServices::Contracts {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool IsRegNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsNumericLoopback(const std::string& host) {
    if (host == "[::1]") return true;
    // Four decimal parts, the first 127.
    int parts = 0;
    std::size_t at = 0;
    int first = -1;
    // The bound includes host.size() so that a trailing dot leads to one more, empty part, which
    // is refused.
    while (at <= host.size()) {
        const std::size_t end = std::min(host.find('.', at), host.size());
        // At most three digits per part also keeps value at 999 or less, so it cannot overflow.
        if (end == at || end - at > 3) return false;
        int value = 0;
        for (std::size_t i = at; i < end; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(host[i]))) return false;
            value = value * 10 + (host[i] - '0');
        }
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        at = end + 1;
        if (end == host.size()) break;
    }
    return parts == 4 && first == 127;
}

}  // namespace

std::optional<BackendAddress> BackendAddress::Parse(std::string_view text) {
    // From here on the text is printable ASCII only; a host with other letters has to come in
    // already encoded.
    if (text.empty() || std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c >= 0x7F; })) {
        return std::nullopt;
    }
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    BackendAddress address;
    address.m_scheme = Lower(text.substr(0, schemeEnd));
    if (address.m_scheme != "http" && address.m_scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(schemeEnd + 3);
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    const auto slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    // Without a slash the authority is the whole rest and the path becomes "/".
    const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host;
    std::string_view port;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        // At least two characters must stand between the brackets, as in "[::]".
        if (close == std::string_view::npos || close < 3) return std::nullopt;
        host = authority.substr(0, close + 1);
        for (char c : host.substr(1, host.size() - 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
        }
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else {
        // Splits at the first colon; in "host:1:2" the port becomes "1:2" and fails the digit
        // check below.
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), IsRegNameChar)) return std::nullopt;
    }
    address.m_host = Lower(host);
    address.m_port = address.m_scheme == "https" ? 443 : 80;
    if (!port.empty()) {
        // Five digits at most keep std::stoi within int; 99999 still gets here and fails the range
        // check.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return std::nullopt;
        }
        const int value = std::stoi(std::string(port));
        if (value < 1 || value > 65535) return std::nullopt;
        address.m_port = value;
    }
    address.m_path = std::string(path);
    if (address.m_path.back() != '/') address.m_path += '/';
    address.m_text = address.Origin() + address.m_path;
    return address;
}

bool BackendAddress::HasDefaultPort() const noexcept {
    return (m_scheme == "https" && m_port == 443) || (m_scheme == "http" && m_port == 80);
}

std::string BackendAddress::Origin() const {
    std::string origin = m_scheme + "://" + m_host;
    if (!HasDefaultPort()) origin += ":" + std::to_string(m_port);
    return origin;
}

// Since m_text ends with '/', stripping the slashes avoids a double one and keeps "/record" below
// the base path instead of at the host's root.
std::string BackendAddress::Resolve(std::string_view relativePath) const {
    while (!relativePath.empty() && relativePath.front() == '/') relativePath.remove_prefix(1);
    return m_text + std::string(relativePath);
}

bool BackendAddress::IsSecure() const {
    return m_scheme == "https" || (m_scheme == "http" && IsNumericLoopback(m_host));
}

}  // namespace Tavro::BackendServices::Contracts

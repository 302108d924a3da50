/*
 * Splits URI text into its parts and builds such text from parts. Parse keeps path, query and
 * fragment percent-encoded and the getters decode them, so an encoded separator inside a value is
 * not mistaken for a real one. FromFile, FromParts and Builder::Build put together encoded text
 * and hand it to Parse, so their results follow the same rules. An opaque URI, such as a mailto
 * one, has a scheme-specific part instead of a path and query.
 */
#include "platform/app/Uri.h"

#include <cctype>

namespace Tavro::Platform {

namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values, which bytes above
// 127 can be as plain char.
bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// Returns -1 for a character that is not a hex digit, which Decode uses to spot a malformed
// escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ValidScheme(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (unsigned char c : s) {
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

// Works byte by byte, so a UTF-8 "é" becomes %C3%A9. A percent sign is escaped too unless allowed,
// so encoding twice turns a space into %2520.
std::string Uri::Encode(const std::string& text, const std::string& allow) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (IsUnreserved(c) || allow.find(static_cast<char>(c)) != std::string::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High four bits first: a space is 0x20, giving "2" and then "0".
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// Malformed escapes do not fail but stay as they are: "100%" and "%zz" come back unchanged.
std::string Uri::Decode(const std::string& text, bool plusAsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // For "%2F" this is 2 * 16 + 15 = 47, the slash.
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Skips the two digits; the loop's own step passes the percent sign.
                i += 2;
                continue;
            }
        }
        // Only a literal plus gets here; %2B was decoded above and stays a plus.
        out.push_back(plusAsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

Uri Uri::Parse(const std::string& text) {
    Uri uri;
    uri.m_text = text;
    std::string rest = text;

    // The fragment is cut first because it may itself contain ":", "/" or "?".
    const auto hash = rest.find('#');
    if (hash != std::string::npos) {
        uri.m_fragment = rest.substr(hash + 1);
        rest.resize(hash);
    }
    const auto colon = rest.find(':');
    const auto firstSpecial = rest.find_first_of("/?");
    // A colon after the first "/" or "?" belongs to the path or query, so "/a:b" has no scheme.
    if (colon != std::string::npos && (firstSpecial == std::string::npos || colon < firstSpecial) &&
        ValidScheme(rest.substr(0, colon))) {
        uri.m_scheme = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
        // Without a slash after the scheme the rest stays whole: "mailto:a@b?x=1" keeps "a@b?x=1"
        // as its scheme-specific part.
        if (rest.empty() || rest[0] != '/') {
            uri.m_opaque = true;
            uri.m_ssp = rest;
            return uri;
        }
    }
    // Cut before the authority, so that in "//host?u=/x" the slash of the query does not end the
    // host.
    const auto question = rest.find('?');
    if (question != std::string::npos) {
        uri.m_query = rest.substr(question + 1);
        rest.resize(question);
    }
    if (rest.rfind("//", 0) == 0) {
        const auto slash = rest.find('/', 2);
        // For "//u@h:80/p" the authority is "u@h:80" and the path "/p"; below, the user part is
        // dropped and host "h" and port 80 remain.
        std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        const auto at = authority.rfind('@');
        std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
        const auto portColon = hostPort.rfind(':');
        if (portColon != std::string::npos && hostPort.find(']') == std::string::npos) {
            const std::string port = hostPort.substr(portColon + 1);
            hostPort.resize(portColon);
            try {
                if (!port.empty()) uri.m_port = std::stoi(port);
            } catch (...) {
                // std::stoi throws on text without a leading number and on values too large for an
                // int.
                uri.m_port = -1;
            }
        }
        if (!hostPort.empty()) uri.m_host = Decode(hostPort);
    }
    uri.m_path = rest;
    return uri;
}

Uri Uri::FromFile(const std::string& path) { return Parse("file://" + Encode(path, "/")); }

Uri Uri::FromParts(const std::string& scheme, const std::string& ssp, const std::optional<std::string>& fragment) {
    // "?" and "#" are escaped, so they stay in the scheme-specific part instead of starting a
    // query or fragment.
    std::string text = scheme + ":" + Encode(ssp, "@:/.");
    if (fragment) text += "#" + Encode(*fragment);
    return Parse(text);
}

std::optional<std::string> Uri::GetPath() const {
    if (!m_path) return std::nullopt;
    return Decode(*m_path);
}

std::optional<std::string> Uri::GetQuery() const {
    if (!m_query) return std::nullopt;
    return Decode(*m_query);
}

std::optional<std::string> Uri::GetFragment() const {
    if (!m_fragment) return std::nullopt;
    return Decode(*m_fragment);
}

std::optional<std::string> Uri::GetSchemeSpecificPart() const {
    if (m_opaque) return Decode(*m_ssp);
    const auto colon = m_text.find(':');
    std::string ssp = m_scheme ? m_text.substr(colon + 1) : m_text;
    const auto hash = ssp.find('#');
    if (hash != std::string::npos) ssp.resize(hash);
    return Decode(ssp);
}

// Splits before decoding, so "a=1%262" yields "1&2". For "a=1&b&a=2", asking for "a" gives 1 and 2
// in order, and "b" gives one empty string.
std::vector<std::string> Uri::GetQueryParameters(const std::string& name) const {
    std::vector<std::string> values;
    if (!m_query || m_opaque) return values;
    const std::string& q = *m_query;
    std::size_t start = 0;
    while (start <= q.size()) {
        auto end = q.find('&', start);
        if (end == std::string::npos) end = q.size();
        const std::string pair = q.substr(start, end - start);
        const auto eq = pair.find('=');
        const std::string key = Decode(pair.substr(0, eq), true);
        if (!pair.empty() && key == name) values.push_back(eq == std::string::npos ? std::string() : Decode(pair.substr(eq + 1), true));
        start = end + 1;
    }
    return values;
}

std::optional<std::string> Uri::GetQueryParameter(const std::string& name) const {
    auto values = GetQueryParameters(name);
    if (values.empty()) return std::nullopt;
    return values.front();
}

std::vector<std::string> Uri::GetQueryParameterNames() const {
    std::vector<std::string> names;
    if (!m_query || m_opaque) return names;
    const std::string& q = *m_query;
    std::size_t start = 0;
    while (start < q.size()) {
        auto end = q.find('&', start);
        if (end == std::string::npos) end = q.size();
        const std::string pair = q.substr(start, end - start);
        if (!pair.empty()) {
            const std::string key = Decode(pair.substr(0, pair.find('=')), true);
            bool seen = false;
            // Names are compared decoded and kept in order of first appearance: "a=1&b=2&a=3"
            // gives a, b.
            for (const auto& n : names) seen = seen || n == key;
            if (!seen) names.push_back(key);
        }
        start = end + 1;
    }
    return names;
}

// Empty segments are skipped, so "/a//b/" gives a and b. An escaped slash does not split: "/a%2Fb"
// is the single segment "a/b".
std::vector<std::string> Uri::GetPathSegments() const {
    std::vector<std::string> segments;
    if (!m_path) return segments;
    std::size_t start = 0;
    const std::string& p = *m_path;
    while (start < p.size()) {
        auto end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        if (end > start) segments.push_back(Decode(p.substr(start, end - start)));
        start = end + 1;
    }
    return segments;
}

std::optional<std::string> Uri::GetLastPathSegment() const {
    auto segments = GetPathSegments();
    if (segments.empty()) return std::nullopt;
    return segments.back();
}

Uri::Builder& Uri::Builder::Scheme(std::string scheme) {
    m_scheme = std::move(scheme);
    return *this;
}
Uri::Builder& Uri::Builder::Authority(std::string authority) {
    m_authority = std::move(authority);
    return *this;
}
Uri::Builder& Uri::Builder::Path(std::string path) {
    // Expects unencoded text; slashes stay separators.
    m_path = Encode(path, "/");
    return *this;
}
// Takes exactly one segment: appending "b/c" to "/a" gives "/a/b%2Fc".
Uri::Builder& Uri::Builder::AppendPath(const std::string& segment) {
    if (m_path.empty() || m_path.back() != '/') m_path += "/";
    m_path += Encode(segment);
    return *this;
}
Uri::Builder& Uri::Builder::AppendQueryParameter(const std::string& name, const std::string& value) {
    if (!m_query.empty()) m_query += "&";
    // A plus in the value is written as %2B, since the query getters read a bare plus as a space.
    m_query += Encode(name) + "=" + Encode(value);
    return *this;
}
// Replaces the parameters added so far and is not encoded again; later appends follow it.
Uri::Builder& Uri::Builder::EncodedQuery(std::string query) {
    m_query = std::move(query);
    return *this;
}
Uri::Builder& Uri::Builder::Fragment(std::string fragment) {
    m_fragment = std::move(fragment);
    // Tells an empty fragment, which still writes "#", from none.
    m_hasFragment = true;
    return *this;
}

Uri Uri::Builder::Build() const {
    std::string text;
    if (!m_scheme.empty()) text += m_scheme + ":";
    if (!m_authority.empty()) text += "//" + m_authority;
    // Without this slash, authority "h" and path "p" would run together as the host "hp".
    if (!m_path.empty() && m_path[0] != '/' && !m_authority.empty()) text += "/";
    text += m_path;
    if (!m_query.empty()) text += "?" + m_query;
    if (m_hasFragment) text += "#" + Encode(m_fragment);
    return Parse(text);
}

}  // namespace Tavro::Platform

#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tavro::Platform {

// An address: scheme, authority (host and port), path, query and fragment, or an opaque form such
// as "package:name". Parsing never throws; missing parts read as none.
class Uri {
public:
    Uri() = default;
    static Uri Parse(const std::string& text);
    // "file://" address of an absolute path, percent-encoded.
    static Uri FromFile(const std::string& path);
    static Uri FromParts(const std::string& scheme, const std::string& ssp,
                         const std::optional<std::string>& fragment = std::nullopt);
    // Percent-encodes everything except unreserved characters and those in allow.
    static std::string Encode(const std::string& text, const std::string& allow = "");
    static std::string Decode(const std::string& text, bool plusAsSpace = false);

    const std::optional<std::string>& GetScheme() const { return m_scheme; }
    // Host as written (decoded); none for opaque addresses.
    const std::optional<std::string>& GetHost() const { return m_host; }
    int GetPort() const { return m_port; }
    std::optional<std::string> GetPath() const;
    const std::optional<std::string>& GetEncodedPath() const { return m_path; }
    const std::optional<std::string>& GetEncodedQuery() const { return m_query; }
    std::optional<std::string> GetQuery() const;
    std::optional<std::string> GetFragment() const;
    // Text after "scheme:" for opaque addresses ("package:x" gives "x").
    std::optional<std::string> GetSchemeSpecificPart() const;
    bool IsOpaque() const { return m_opaque; }
    bool IsHierarchical() const { return !m_opaque; }

    // First value of the named query parameter, decoded ('+' reads as a space); none when absent.
    std::optional<std::string> GetQueryParameter(const std::string& name) const;
    std::vector<std::string> GetQueryParameters(const std::string& name) const;
    std::vector<std::string> GetQueryParameterNames() const;
    std::vector<std::string> GetPathSegments() const;
    std::optional<std::string> GetLastPathSegment() const;

    const std::string& ToString() const { return m_text; }
    bool IsEmpty() const { return m_text.empty(); }
    bool operator==(const Uri& other) const { return m_text == other.m_text; }

    class Builder {
    public:
        Builder& Scheme(std::string scheme);
        Builder& Authority(std::string authority);
        Builder& Path(std::string path);
        Builder& AppendPath(const std::string& segment);
        Builder& AppendQueryParameter(const std::string& name, const std::string& value);
        Builder& EncodedQuery(std::string query);
        Builder& Fragment(std::string fragment);
        Uri Build() const;

    private:
        std::string m_scheme, m_authority, m_path, m_query, m_fragment;
        bool m_hasFragment = false;
    };

private:
    std::string m_text;
    std::optional<std::string> m_scheme, m_host, m_path, m_query, m_fragment, m_ssp;
    int m_port = -1;
    bool m_opaque = false;
};

}  // namespace Tavro::Platform

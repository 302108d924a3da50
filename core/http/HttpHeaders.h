#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Core {

struct HttpHeader {
    std::string Name;
    std::string Value;

    bool operator==(const HttpHeader&) const = default;
};

// An ordered list of HTTP header fields. Names are compared ignoring ASCII case; a name may occur
// more than once (Set-Cookie), and the order of the fields is kept as given or received.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<HttpHeader> headers) : m_entries(headers) {}

    // Appends a field, keeping any earlier field of the same name.
    void Add(std::string name, std::string value);
    // Replaces every field of that name with one field.
    void Set(std::string name, std::string value);
    // Removes every field of that name; true when one was there.
    bool Remove(std::string_view name);

    bool Contains(std::string_view name) const;
    // The value of the first field of that name.
    std::optional<std::string> Get(std::string_view name) const;
    std::vector<std::string> GetAll(std::string_view name) const;

    const std::vector<HttpHeader>& Entries() const noexcept { return m_entries; }
    bool Empty() const noexcept { return m_entries.empty(); }
    std::size_t Size() const noexcept { return m_entries.size(); }
    void Clear() noexcept { m_entries.clear(); }

    bool operator==(const HttpHeaders&) const = default;

    // ASCII case-insensitive comparison of header names.
    static bool NamesEqual(std::string_view a, std::string_view b) noexcept;

private:
    std::vector<HttpHeader> m_entries;
};

}  // namespace Tavro::Core

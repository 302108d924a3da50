/*
 * Keeps header fields in a plain list and finds them by scanning it, with one shared name
 * comparison behind every lookup and removal. Repeated names are therefore natural, and the order
 * of the list is the order of the fields.
 */
#include "core/http/HttpHeaders.h"

#include <algorithm>

namespace Tavro::Core {

namespace {

// Changes only A to Z and ignores the locale, so the comparison gives the same result on every
// system.
char LowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool HttpHeaders::NamesEqual(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

void HttpHeaders::Add(std::string name, std::string value) {
    m_entries.push_back({std::move(name), std::move(value)});
}

// The new field goes to the end of the list; it does not take over the place of the one it
// replaces.
void HttpHeaders::Set(std::string name, std::string value) {
    Remove(name);
    Add(std::move(name), std::move(value));
}

bool HttpHeaders::Remove(std::string_view name) {
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const HttpHeader& header) { return NamesEqual(header.Name, name); });
    return m_entries.size() != before;
}

bool HttpHeaders::Contains(std::string_view name) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const HttpHeader& header) { return NamesEqual(header.Name, name); });
}

// Returns a copy, so it stays valid when the list changes; a field with an empty value gives ""
// and not nullopt.
std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    for (const auto& header : m_entries) {
        if (NamesEqual(header.Name, name)) return header.Value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpHeaders::GetAll(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& header : m_entries) {
        if (NamesEqual(header.Name, name)) values.push_back(header.Value);
    }
    return values;
}

}  // namespace Tavro::Core

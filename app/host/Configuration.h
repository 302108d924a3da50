#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tavro::App {

// The read-only configuration of the process: key/value texts with sections ("Section:Key"),
// built from layers where the layer added last wins. Keys are compared without regard to case.
class Configuration {
public:
    // The value under the key, or none.
    std::optional<std::string> Get(const std::string& key) const;
    // The direct children of a section, in the order they first appeared; none when the section
    // does not exist.
    std::optional<std::vector<std::pair<std::string, std::string>>> GetSection(const std::string& section) const;

private:
    friend class ConfigurationBuilder;
    struct Entry {
        std::string Key;  // as first written
        std::string Value;
    };
    // Folded key -> entry; order keeps first appearance.
    std::map<std::string, std::size_t> m_index;
    std::vector<Entry> m_entries;
};

class ConfigurationBuilder {
public:
    // A JSON document: objects become sections, arrays numbered children, scalars their text.
    // Text that is not a JSON object is an ArgumentException (the caller decides to skip it).
    ConfigurationBuilder& AddJson(const std::string& text);
    ConfigurationBuilder& AddInMemory(const std::map<std::string, std::string>& values);
    std::shared_ptr<Configuration> Build() const;

private:
    std::vector<std::vector<std::pair<std::string, std::string>>> m_layers;
};

}  // namespace Tavro::App

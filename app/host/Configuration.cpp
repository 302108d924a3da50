/*
 * Turns layers of settings into one flat list of texts that can be looked up by key. The builder
 * stores each JSON document or map as a list of key and text pairs, and Build merges these in the
 * order they were added, so a later value replaces an earlier one. Single lookups go through an
 * index of lower-cased keys into the entry list, while section queries scan the list itself to
 * keep its order.
 */
#include "app/host/Configuration.h"

#include <nlohmann/json.hpp>

#include "core/Errors.h"

namespace Tavro::App {

namespace {

// Only ASCII letters change, so the result is as long as the key. GetSection relies on this when
// it cuts a prefix measured on folded text from the original key.
std::string Fold(const std::string& key) {
    std::string folded = key;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Walks depth first and appends one pair per leaf: {"A":{"B":[true,5]}} gives A:B:0 = true and
// A:B:1 = 5. An empty object or array has no leaf and so adds nothing.
void Flatten(const nlohmann::ordered_json& node, const std::string& prefix,
             std::vector<std::pair<std::string, std::string>>& out) {
    const auto join = [&](const std::string& name) { return prefix.empty() ? name : prefix + ":" + name; };
    if (node.is_object()) {
        for (const auto& [name, child] : node.items()) Flatten(child, join(name), out);
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) Flatten(node[i], join(std::to_string(i)), out);
    } else if (node.is_string()) {
        out.emplace_back(prefix, node.get<std::string>());
    } else if (node.is_null()) {
        // A null still makes an entry, so it can replace an earlier layer's value with an empty
        // text.
        out.emplace_back(prefix, std::string());
    } else {
        out.emplace_back(prefix, node.dump());
    }
}

}  // namespace

std::optional<std::string> Configuration::Get(const std::string& key) const {
    const auto found = m_index.find(Fold(key));
    if (found == m_index.end()) return std::nullopt;
    return m_entries[found->second].Value;
}

std::optional<std::vector<std::pair<std::string, std::string>>> Configuration::GetSection(
    const std::string& section) const {
    // The colon keeps a section from matching a longer name: "log:" does not match "logging:x".
    const std::string prefix = Fold(section) + ":";
    bool exists = false;
    std::vector<std::pair<std::string, std::string>> children;
    for (const auto& entry : m_entries) {
        const std::string folded = Fold(entry.Key);
        if (folded.compare(0, prefix.size(), prefix) != 0) continue;
        // Set for deeper keys too, so a section that holds only subsections gives an empty list,
        // not none.
        exists = true;
        const std::string rest = entry.Key.substr(prefix.size());
        if (rest.find(':') == std::string::npos) children.emplace_back(rest, entry.Value);
    }
    if (!exists) return std::nullopt;
    return children;
}

ConfigurationBuilder& ConfigurationBuilder::AddJson(const std::string& text) {
    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw Core::ArgumentException(std::string("the configuration is not JSON: ") + error.what(), "text");
    }
    if (!document.is_object()) throw Core::ArgumentException("the configuration is not a JSON object", "text");
    std::vector<std::pair<std::string, std::string>> layer;
    Flatten(document, std::string(), layer);
    m_layers.push_back(std::move(layer));
    return *this;
}

ConfigurationBuilder& ConfigurationBuilder::AddInMemory(const std::map<std::string, std::string>& values) {
    m_layers.emplace_back(values.begin(), values.end());
    return *this;
}

std::shared_ptr<Configuration> ConfigurationBuilder::Build() const {
    auto configuration = std::make_shared<Configuration>();
    for (const auto& layer : m_layers) {
        for (const auto& [key, value] : layer) {
            const std::string folded = Fold(key);
            const auto found = configuration->m_index.find(folded);
            if (found != configuration->m_index.end()) {
                // Only the value changes; the key keeps its first spelling and place. Arrays
                // therefore merge by index: a, b, c overlaid with d gives d, b, c.
                configuration->m_entries[found->second].Value = value;
            } else {
                configuration->m_index.emplace(folded, configuration->m_entries.size());
                configuration->m_entries.push_back({key, value});
            }
        }
    }
    return configuration;
}

}  // namespace Tavro::App

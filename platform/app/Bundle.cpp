/*
 * Stores typed values under string keys in a flat list that keeps insertion order. Writes go
 * through Put, which holds each key to one entry, and typed reads go through Find and a type check
 * that turns a missing key and a value of another type into the same miss. Nested bundles and
 * intents are held as shared constant objects, so copying a bundle shares them, while equality
 * looks at their contents.
 */
#include "platform/app/Bundle.h"

#include <algorithm>

#include "platform/app/Intent.h"

namespace Tavro::Platform {

namespace {

// Null comes back both for an absent key and for a value of another type, so getters need a single
// fallback path.
template <class T>
const T* As(const Bundle::Value* value) {
    return value ? std::get_if<T>(value) : nullptr;
}

// Nested bundles and intents are compared by content, so two separately made but equal ones match;
// comparing the variants directly would compare addresses. If either pointer is null, the pointers
// themselves are compared, so only two nulls are equal.
bool ValuesEqual(const Bundle::Value& a, const Bundle::Value& b) {
    if (a.index() != b.index()) return false;
    if (auto pa = std::get_if<std::shared_ptr<const Bundle>>(&a)) {
        auto pb = std::get_if<std::shared_ptr<const Bundle>>(&b);
        return (*pa && *pb) ? **pa == **pb : *pa == *pb;
    }
    if (auto pa = std::get_if<std::shared_ptr<const Intent>>(&a)) {
        auto pb = std::get_if<std::shared_ptr<const Intent>>(&b);
        return (*pa && *pb) ? **pa == **pb : *pa == *pb;
    }
    return a == b;
}

}  // namespace

void Bundle::Put(const std::string& key, Value value) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            // Overwriting leaves the key at its old position, which KeySet and equality both
            // depend on. Removing a key and putting it back moves it to the end.
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

void Bundle::PutBundle(const std::string& key, Bundle value) {
    Put(key, Value(std::make_shared<const Bundle>(std::move(value))));
}

void Bundle::PutIntent(const std::string& key, Intent value) {
    Put(key, Value(std::make_shared<const Intent>(std::move(value))));
}

void Bundle::PutAll(const Bundle& other) {
    // On a shared key the other bundle's value wins; keys new to this one are appended in the
    // other's order.
    for (const auto& entry : other.m_entries) Put(entry.first, entry.second);
}

// The pointer refers into the entry list, so it must not be kept across a Put or Remove.
const Bundle::Value* Bundle::Find(const std::string& key) const {
    for (const auto& entry : m_entries) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

std::optional<std::string> Bundle::GetString(const std::string& key) const {
    if (auto v = As<std::string>(Find(key))) return *v;
    return std::nullopt;
}

std::string Bundle::GetString(const std::string& key, const std::string& defaultValue) const {
    auto v = As<std::string>(Find(key));
    return v ? *v : defaultValue;
}

bool Bundle::GetBoolean(const std::string& key, bool defaultValue) const {
    // Nothing is converted: an int 1 stored under the key is not a bool, so the default is
    // returned.
    auto v = As<bool>(Find(key));
    return v ? *v : defaultValue;
}

std::int32_t Bundle::GetInt(const std::string& key, std::int32_t defaultValue) const {
    auto v = As<std::int32_t>(Find(key));
    return v ? *v : defaultValue;
}

std::int64_t Bundle::GetLong(const std::string& key, std::int64_t defaultValue) const {
    const auto* value = Find(key);
    if (auto v = As<std::int64_t>(value)) return *v;
    // A stored 32-bit value is widened, so an int 7 reads as 7 here. The reverse does not hold:
    // GetInt on a stored long 7 returns its default.
    if (auto v = As<std::int32_t>(value)) return *v;
    return defaultValue;
}

float Bundle::GetFloat(const std::string& key, float defaultValue) const {
    auto v = As<float>(Find(key));
    return v ? *v : defaultValue;
}

std::optional<std::vector<std::string>> Bundle::GetStringArrayList(const std::string& key) const {
    if (auto v = As<std::vector<std::string>>(Find(key))) return *v;
    return std::nullopt;
}

std::optional<std::vector<float>> Bundle::GetFloatArray(const std::string& key) const {
    if (auto v = As<std::vector<float>>(Find(key))) return *v;
    return std::nullopt;
}

std::shared_ptr<const Bundle> Bundle::GetBundle(const std::string& key) const {
    auto v = As<std::shared_ptr<const Bundle>>(Find(key));
    return v ? *v : nullptr;
}

std::shared_ptr<const Intent> Bundle::GetIntent(const std::string& key) const {
    auto v = As<std::shared_ptr<const Intent>>(Find(key));
    return v ? *v : nullptr;
}

// True whatever the stored type, so a typed getter can still return its default for a key that is
// present.
bool Bundle::ContainsKey(const std::string& key) const { return Find(key) != nullptr; }

void Bundle::Remove(const std::string& key) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const auto& entry) { return entry.first == key; }),
                    m_entries.end());
}

std::vector<std::string> Bundle::KeySet() const {
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    for (const auto& entry : m_entries) keys.push_back(entry.first);
    return keys;
}

// Entries are compared position by position, so the order of insertion counts: keys a, b and keys
// b, a with the same values are unequal.
bool Bundle::operator==(const Bundle& other) const {
    if (m_entries.size() != other.m_entries.size()) return false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first != other.m_entries[i].first) return false;
        if (!ValuesEqual(m_entries[i].second, other.m_entries[i].second)) return false;
    }
    return true;
}

}  // namespace Tavro::Platform

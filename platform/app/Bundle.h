/*
 * Keeps typed values in one vector of key and variant pairs; the inline setters wrap their
 * argument as a Value and pass it to Put. The variant's active type is what a getter is checked
 * against, so a value is normally read back with the getter that matches its setter. Nested
 * bundles and intents are held through shared pointers to const, which lets a bundle contain its
 * own type. The class declares no lock, so sharing one between threads needs outside care.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Tavro::Platform {

// Declared ahead because the variant names both types before they are complete; a shared_ptr to an
// incomplete type is allowed there, a plain member would not be.
class Bundle;
class Intent;

// Typed values under text keys, in insertion order (rewriting a key keeps its place). Reads are
// null-safe: a missing key or a value of another type gives the default.
class Bundle {
public:
    using Value = std::variant<std::string, bool, std::int32_t, std::int64_t, float, std::vector<std::string>,
                               std::vector<float>, std::shared_ptr<const Bundle>, std::shared_ptr<const Intent>>;

    Bundle() = default;

    void PutString(const std::string& key, std::string value) { Put(key, Value(std::move(value))); }
    void PutBoolean(const std::string& key, bool value) { Put(key, Value(value)); }
    // The parameter's exact type picks the variant's alternative, so PutInt stores 32 bits and
    // PutLong 64 even for the same number.
    void PutInt(const std::string& key, std::int32_t value) { Put(key, Value(value)); }
    void PutLong(const std::string& key, std::int64_t value) { Put(key, Value(value)); }
    void PutFloat(const std::string& key, float value) { Put(key, Value(value)); }
    void PutStringArrayList(const std::string& key, std::vector<std::string> value) { Put(key, Value(std::move(value))); }
    void PutFloatArray(const std::string& key, std::vector<float> value) { Put(key, Value(std::move(value))); }
    void PutBundle(const std::string& key, Bundle value);
    void PutIntent(const std::string& key, Intent value);
    void PutAll(const Bundle& other);

    // Without a default, an empty optional tells a missing key apart from a stored empty string.
    std::optional<std::string> GetString(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    bool GetBoolean(const std::string& key, bool defaultValue = false) const;
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    // A 32-bit value widens to 64 bits.
    std::int64_t GetLong(const std::string& key, std::int64_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::optional<std::vector<std::string>> GetStringArrayList(const std::string& key) const;
    std::optional<std::vector<float>> GetFloatArray(const std::string& key) const;
    std::shared_ptr<const Bundle> GetBundle(const std::string& key) const;
    std::shared_ptr<const Intent> GetIntent(const std::string& key) const;

    bool ContainsKey(const std::string& key) const;
    void Remove(const std::string& key);
    void Clear() { m_entries.clear(); }
    std::size_t Size() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    std::vector<std::string> KeySet() const;
    const Value* Find(const std::string& key) const;

    bool operator==(const Bundle& other) const;

private:
    void Put(const std::string& key, Value value);
    // A vector of pairs rather than a map, because the order of insertion is part of the contract.
    std::vector<std::pair<std::string, Value>> m_entries;
};

}  // namespace Tavro::Platform

/*
 * Keeps typed key-value preferences in memory and mirrors each store to one JSON file. Reads go
 * through Get on m_values under the store's mutex and give the default when the key is missing or
 * holds another type. Writes collect in an Editor and reach the store together in Commit, which
 * builds the new contents on a copy, persists them and then swaps them in, so memory never runs
 * ahead of the file. Open hands out one shared instance per path from a process-wide cache, so its
 * users see the same values and lock.
 */
#include "platform/content/SharedPreferences.h"

#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/content/AtomicFile.h"
#include "platform/os/Folders.h"

namespace Tavro::Platform {

namespace {

// A missing key and a key holding another type both give nullptr, so callers can't tell them
// apart. The pointer leads into the map itself, so it must be used while the store's mutex is
// still held.
template <class T>
const T* Get(const std::map<std::string, SharedPreferences::Value>& values, const std::string& key) {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

// Each value carries a type tag because a JSON number alone can't tell an int from a long. An int
// 7 under "volume" becomes {"key":"volume","type":"int","value":7}. The tags must match the ones
// FromJson compares with.
nlohmann::json ToJson(const std::map<std::string, SharedPreferences::Value>& values) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [key, value] : values) {
        nlohmann::json e;
        e["key"] = key;
        if (auto s = std::get_if<std::string>(&value)) { e["type"] = "string"; e["value"] = *s; }
        else if (auto i = std::get_if<std::int32_t>(&value)) { e["type"] = "int"; e["value"] = *i; }
        else if (auto l = std::get_if<std::int64_t>(&value)) { e["type"] = "long"; e["value"] = *l; }
        else if (auto b = std::get_if<bool>(&value)) { e["type"] = "boolean"; e["value"] = *b; }
        else if (auto f = std::get_if<float>(&value)) { e["type"] = "float"; e["value"] = *f; }
        else if (auto set = std::get_if<std::set<std::string>>(&value)) { e["type"] = "set"; e["value"] = *set; }
        entries.push_back(std::move(e));
    }
    return nlohmann::json{{"version", 1}, {"entries", entries}};
}

// A missing field or a value of the wrong JSON kind throws, so one bad entry rejects the whole
// text. An entry with an unknown type tag is skipped, and when a key occurs twice the later entry
// wins. The version number is not looked at.
std::map<std::string, SharedPreferences::Value> FromJson(const nlohmann::json& json) {
    std::map<std::string, SharedPreferences::Value> values;
    for (const auto& e : json.at("entries")) {
        const std::string key = e.at("key").get<std::string>();
        const std::string type = e.at("type").get<std::string>();
        const auto& v = e.at("value");
        if (type == "string") values[key] = v.get<std::string>();
        else if (type == "int") values[key] = v.get<std::int32_t>();
        else if (type == "long") values[key] = v.get<std::int64_t>();
        else if (type == "boolean") values[key] = v.get<bool>();
        else if (type == "float") values[key] = v.get<float>();
        else if (type == "set") values[key] = v.get<std::set<std::string>>();
    }
    return values;
}

std::mutex g_cacheMutex;
// Callers must hold g_cacheMutex for as long as they use the returned map or a reference into it.
std::map<std::string, std::shared_ptr<SharedPreferences>>& Cache() {
    static std::map<std::string, std::shared_ptr<SharedPreferences>> cache;
    return cache;
}

}  // namespace

std::optional<std::string> SharedPreferences::GetString(const std::string& key, std::optional<std::string> defaultValue) const {
    std::lock_guard lock(m_mutex);
    if (auto v = Get<std::string>(m_values, key)) return *v;
    return defaultValue;
}
std::int32_t SharedPreferences::GetInt(const std::string& key, std::int32_t defaultValue) const {
    std::lock_guard lock(m_mutex);
    auto v = Get<std::int32_t>(m_values, key);
    return v ? *v : defaultValue;
}
std::int64_t SharedPreferences::GetLong(const std::string& key, std::int64_t defaultValue) const {
    std::lock_guard lock(m_mutex);
    if (auto v = Get<std::int64_t>(m_values, key)) return *v;
    // A value stored as int widens to long without loss: after PutInt("count", 7),
    // GetLong("count", 0) gives 7. The reverse doesn't hold, as GetInt on a stored long gives its
    // default.
    if (auto v = Get<std::int32_t>(m_values, key)) return *v;
    return defaultValue;
}
bool SharedPreferences::GetBoolean(const std::string& key, bool defaultValue) const {
    std::lock_guard lock(m_mutex);
    auto v = Get<bool>(m_values, key);
    return v ? *v : defaultValue;
}
float SharedPreferences::GetFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(m_mutex);
    auto v = Get<float>(m_values, key);
    return v ? *v : defaultValue;
}
std::optional<std::set<std::string>> SharedPreferences::GetStringSet(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    if (auto v = Get<std::set<std::string>>(m_values, key)) return *v;
    return std::nullopt;
}
bool SharedPreferences::Contains(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    return m_values.count(key) != 0;
}
// Returns a copy taken under the lock, so the caller can walk it while other threads commit.
std::map<std::string, SharedPreferences::Value> SharedPreferences::GetAll() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

// An empty optional is recorded as a removal, exactly as Remove does.
SharedPreferences::Editor& SharedPreferences::Editor::PutString(const std::string& key, std::optional<std::string> value) {
    if (value) m_changes.emplace_back(key, Value(std::move(*value)));
    else m_changes.emplace_back(key, std::nullopt);
    return *this;
}
SharedPreferences::Editor& SharedPreferences::Editor::PutInt(const std::string& key, std::int32_t value) {
    m_changes.emplace_back(key, Value(value));
    return *this;
}
SharedPreferences::Editor& SharedPreferences::Editor::PutLong(const std::string& key, std::int64_t value) {
    m_changes.emplace_back(key, Value(value));
    return *this;
}
SharedPreferences::Editor& SharedPreferences::Editor::PutBoolean(const std::string& key, bool value) {
    m_changes.emplace_back(key, Value(value));
    return *this;
}
SharedPreferences::Editor& SharedPreferences::Editor::PutFloat(const std::string& key, float value) {
    m_changes.emplace_back(key, Value(value));
    return *this;
}
SharedPreferences::Editor& SharedPreferences::Editor::PutStringSet(const std::string& key, std::set<std::string> value) {
    m_changes.emplace_back(key, Value(std::move(value)));
    return *this;
}
SharedPreferences::Editor& SharedPreferences::Editor::Remove(const std::string& key) {
    m_changes.emplace_back(key, std::nullopt);
    return *this;
}
// Sets a flag instead of queuing a change, so its place among the other calls doesn't matter:
// PutInt("a", 1) followed by Clear still leaves "a" at 1 after Commit.
SharedPreferences::Editor& SharedPreferences::Editor::Clear() {
    m_clear = true;
    return *this;
}
bool SharedPreferences::Editor::Commit() { return m_owner->Commit(*this); }

// The mutex is held across the file write, so commits reach the file in the same order as memory,
// and readers wait meanwhile. A Persist override must therefore not call the store's getters,
// which would lock the same non-recursive mutex.
bool SharedPreferences::Commit(const Editor& editor) {
    std::lock_guard lock(m_mutex);
    auto values = editor.m_clear ? std::map<std::string, Value>() : m_values;
    // Changes replay in call order, so the last one for a key decides. Erasing an absent key does
    // nothing.
    for (const auto& [key, value] : editor.m_changes) {
        if (value) values[key] = *value;
        else values.erase(key);
    }
    try {
        Persist(values);
    } catch (const std::exception& error) {
        Core::LoggerFactory::Default()->CreateLogger("SharedPreferences").Error(error, "Preferences could not be written");
        return false;
    }
    m_values = std::move(values);
    return true;
}

// Rejects whatever would make the path leave the configuration folder or end early: "a/b", "..",
// or a name with an embedded zero character.
void SharedPreferences::ValidateName(const std::string& name) {
    if (name.empty()) throw Core::ArgumentNullException("name");
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == ".." ||
        name.find('\0') != std::string::npos) {
        throw Core::ArgumentException("A preference file name is a plain file name", "name");
    }
}

std::shared_ptr<SharedPreferences> SharedPreferences::Open(const std::string& name) {
    ValidateName(name);
    auto config = Folders::ConfigDir();
    if (!config) throw Core::InvalidOperationException("The configuration folder is missing");
    const auto path = *config / (name + ".json");
    std::lock_guard lock(g_cacheMutex);
    // The new slot is null until the store is built. If construction throws, it stays null and the
    // next Open tries again.
    auto& slot = Cache()[path.string()];
    if (!slot) slot = std::make_shared<FileSharedPreferences>(path);
    return slot;
}

// Holders of an earlier instance keep it along with its values; a later Open of the same name
// builds a separate one.
void SharedPreferences::ResetCacheForTesting() {
    std::lock_guard lock(g_cacheMutex);
    Cache().clear();
}

FileSharedPreferences::FileSharedPreferences(std::filesystem::path path) : m_path(std::move(path)) {
    try {
        // Parsing and conversion finish before Initialize runs, so a file that fails halfway loads
        // nothing. No lock is needed, since no other thread can reach the object during
        // construction.
        if (auto text = AtomicFile::Read(m_path)) Initialize(FromJson(nlohmann::json::parse(*text)));
    } catch (const std::exception& error) {
        // A damaged file is kept as it is until the next write; the store starts empty.
        Core::LoggerFactory::Default()->CreateLogger("SharedPreferences").Warning(error, "Preferences file {Path} is unreadable", m_path.string());
    }
}

void FileSharedPreferences::Persist(const std::map<std::string, Value>& values) {
    AtomicFile::Write(m_path, ToJson(values).dump());
}

}  // namespace Tavro::Platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace Tavro::Platform {

// A key-value store kept in one file. Reads come from memory; an editor's Commit writes the whole
// file atomically before it returns (Apply does the same), so a read after a write sees it. Safe to
// use from the main thread and the pool at once; never posts to the main thread.
class SharedPreferences {
public:
    using Value = std::variant<std::string, std::int32_t, std::int64_t, bool, float, std::set<std::string>>;

    virtual ~SharedPreferences() = default;

    std::optional<std::string> GetString(const std::string& key, std::optional<std::string> defaultValue = std::nullopt) const;
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) const;
    std::int64_t GetLong(const std::string& key, std::int64_t defaultValue) const;
    bool GetBoolean(const std::string& key, bool defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::optional<std::set<std::string>> GetStringSet(const std::string& key) const;
    bool Contains(const std::string& key) const;
    std::map<std::string, Value> GetAll() const;

    class Editor {
    public:
        Editor& PutString(const std::string& key, std::optional<std::string> value);
        Editor& PutInt(const std::string& key, std::int32_t value);
        Editor& PutLong(const std::string& key, std::int64_t value);
        Editor& PutBoolean(const std::string& key, bool value);
        Editor& PutFloat(const std::string& key, float value);
        Editor& PutStringSet(const std::string& key, std::set<std::string> value);
        Editor& Remove(const std::string& key);
        Editor& Clear();
        // Writes now; false (and the store unchanged) when the write failed.
        bool Commit();
        void Apply() { Commit(); }

    private:
        friend class SharedPreferences;
        explicit Editor(SharedPreferences& owner) : m_owner(&owner) {}
        SharedPreferences* m_owner;
        bool m_clear = false;
        std::vector<std::pair<std::string, std::optional<Value>>> m_changes;
    };

    Editor Edit() { return Editor(*this); }

    // The plain store of a name in the configuration folder (one instance per file).
    static std::shared_ptr<SharedPreferences> Open(const std::string& name);
    // Tests: forget the open instances so the next Open reads the file again (a restart).
    static void ResetCacheForTesting();
    static void ValidateName(const std::string& name);

protected:
    SharedPreferences() = default;
    // Loads the values the store starts with.
    void Initialize(std::map<std::string, Value> values) { m_values = std::move(values); }
    // Writes the complete new contents; throws on failure.
    virtual void Persist(const std::map<std::string, Value>& values) = 0;

private:
    bool Commit(const Editor& editor);
    mutable std::mutex m_mutex;
    std::map<std::string, Value> m_values;
};

// The plain store: JSON with typed entries, written through AtomicFile.
class FileSharedPreferences : public SharedPreferences {
public:
    explicit FileSharedPreferences(std::filesystem::path path);
    const std::filesystem::path& Path() const { return m_path; }

protected:
    void Persist(const std::map<std::string, Value>& values) override;

private:
    std::filesystem::path m_path;
};

}  // namespace Tavro::Platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/SharedPreferences.h"

namespace Tavro::Platform {

class Context;

// The key that encrypts the encrypted preference stores: 256 random bits kept in a 0600 file in
// the private folder (made on first use). Its bytes are never logged or shown.
class MasterKey {
public:
    static constexpr const char* DefaultAlias = "tavro_master_key";
    enum class KeyScheme { Aes256Gcm };

    class Builder {
    public:
        explicit Builder(Context& context, std::string alias = DefaultAlias);
        Builder& SetKeyScheme(KeyScheme scheme);
        // InvalidOperationException when the private folder is missing or the key file is unusable.
        MasterKey Build() const;

    private:
        std::string m_alias;
    };

    const std::string& Alias() const { return m_alias; }
    const std::filesystem::path& KeyFile() const { return m_file; }

private:
    friend class EncryptedSharedPreferences;
    MasterKey() = default;
    std::string m_alias;
    std::filesystem::path m_file;
    std::shared_ptr<const std::vector<std::uint8_t>> m_key;
};

// A preference store whose file holds neither names nor values in clear: names are encrypted
// deterministically with AES-256-SIV (so lookups work) and values with AES-256-GCM under a fresh
// nonce, bound to their name. Data that does not authenticate is an error, never garbage.
class EncryptedSharedPreferences : public SharedPreferences {
public:
    enum class PrefKeyEncryptionScheme { Aes256Siv };
    enum class PrefValueEncryptionScheme { Aes256Gcm };

    // The store of a file name in the configuration folder; InvalidOperationException when it
    // cannot be opened (missing folder, wrong key, damaged file).
    static std::shared_ptr<SharedPreferences> Create(Context& context, const std::string& fileName, const MasterKey& masterKey,
                                                     PrefKeyEncryptionScheme keyScheme = PrefKeyEncryptionScheme::Aes256Siv,
                                                     PrefValueEncryptionScheme valueScheme = PrefValueEncryptionScheme::Aes256Gcm);
    static std::shared_ptr<SharedPreferences> Create(const std::filesystem::path& file, const MasterKey& masterKey);

    EncryptedSharedPreferences(std::filesystem::path file, const MasterKey& masterKey);
    ~EncryptedSharedPreferences() override;

protected:
    void Persist(const std::map<std::string, Value>& values) override;

private:
    struct Keys;
    std::filesystem::path m_file;
    std::unique_ptr<Keys> m_keys;
};

}  // namespace Tavro::Platform

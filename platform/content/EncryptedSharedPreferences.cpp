/*
 * Keeps a preference store in one JSON file whose names and values are encrypted with OpenSSL. The
 * master key is made or read first; the constructor then derives from it one key for names and one
 * for values, loads and decrypts the file, and passes the plain map to the base class through
 * Initialize. Saving goes the other way: Persist encrypts the whole map again and replaces the
 * file. Each value is authenticated together with the encrypted bytes of its name, so the reading
 * and writing sides must use the same bytes. Failures found by the checks here go through Fail as
 * an InvalidOperationException.
 */
#include "platform/content/EncryptedSharedPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/content/AtomicFile.h"
#include "platform/os/Folders.h"

namespace Tavro::Platform {

namespace {

using Bytes = std::vector<std::uint8_t>;
// Written into each file and compared exactly on load, so changing this text makes existing stores
// unreadable.
constexpr const char* FormatName = "tavro-encrypted-preferences-1";
constexpr std::size_t KeySize = 32;
constexpr std::size_t NonceSize = 12;
// Both ciphers use this tag size, but put the tag in different places: in front for SIV, at the
// end for GCM.
constexpr std::size_t TagSize = 16;

// The noreturn mark lets a function such as Decode end in Fail without a return statement after
// it.
[[noreturn]] void Fail(const std::string& message) { throw Core::InvalidOperationException(message); }

// Three bytes become four characters, with the count rounded up: 30 bytes give 4 * (32 / 3) = 40
// characters. EVP_EncodeBlock also writes a closing zero, which lands on the string's own
// terminator.
std::string Base64(const Bytes& data) {
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// EVP_DecodeBlock counts padding as decoded zero bytes, so one byte is taken off for each '=' at
// the end. For example, 17 bytes are stored as 24 characters ending in one '='; decoding reports
// 18 and the result is cut back to 17. Without the cut, the extra byte would make authentication
// fail.
Bytes Unbase64(const std::string& text) {
    if (text.size() % 4 != 0) Fail("The encrypted preferences are damaged");
    Bytes out(3 * text.size() / 4);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) Fail("The encrypted preferences are damaged");
    std::size_t size = static_cast<std::size_t>(n);
    if (!text.empty() && text.back() == '=') --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    out.resize(size);
    return out;
}

// Derives a 32-byte key from the master key with HMAC-SHA256. Different labels give unrelated
// keys, so no derived key is used for two purposes.
Bytes Hmac(const Bytes& key, const std::string& label) {
    Bytes out(32);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(label.data()),
              label.size(), out.data(), &length)) {
        Fail("Key derivation failed");
    }
    out.resize(length);
    return out;
}

// Frees the cipher context on every way out, including when Fail throws.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Returns the 16-byte tag followed by the ciphertext, which is as long as the name. No nonce is
// involved: the same key, name and aad give the same bytes each time, so a name keeps its JSON key
// from one save to the next.
Bytes SivEncrypt(const Bytes& key, const std::string& plain, const std::string& aad) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr);
    if (!cipher) Fail("AES-256-SIV is not available");
    CipherCtx c;
    Bytes out(TagSize + plain.size());
    int len = 0;
    // The order matters: the associated data goes in before the text (a null output marks it as
    // such), and the tag can be fetched only after the final step.
    bool ok = EVP_EncryptInit_ex2(c.ctx, cipher, key.data(), nullptr, nullptr) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()), static_cast<int>(aad.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, out.data() + TagSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, out.data() + TagSize + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_GET_TAG, TagSize, out.data()) == 1;
    // The fetched cipher belongs to this function, so it is released before the result is checked
    // and Fail can throw.
    EVP_CIPHER_free(cipher);
    if (!ok) Fail("Encryption failed");
    return out;
}

// Reverses SivEncrypt; aad must be the same text that was used there. Fewer than 16 bytes cannot
// even hold the tag and are refused before the subtraction below could wrap around.
std::string SivDecrypt(const Bytes& key, const Bytes& data, const std::string& aad) {
    if (data.size() < TagSize) Fail("The encrypted preferences are damaged");
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr);
    if (!cipher) Fail("AES-256-SIV is not available");
    CipherCtx c;
    std::string out(data.size() - TagSize, '\0');
    int len = 0;
    Bytes tag(data.begin(), data.begin() + TagSize);
    // SIV derives its counter start from the tag, so the tag has to be set before the ciphertext
    // is passed in.
    bool ok = EVP_DecryptInit_ex2(c.ctx, cipher, key.data(), nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_SET_TAG, TagSize, tag.data()) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()), static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(out.data()), &len, data.data() + TagSize,
                                static_cast<int>(data.size() - TagSize)) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
    EVP_CIPHER_free(cipher);
    if (!ok) Fail("The encrypted preferences cannot be read: damaged data or another key");
    return out;
}

// Returns nonce, ciphertext and tag in one block: the two characters "b1" become 12 + 2 + 16 = 30
// bytes. The nonce is drawn anew on each call because repeating one under the same key breaks
// GCM's protection.
Bytes GcmEncrypt(const Bytes& key, const std::string& plain, const Bytes& aad) {
    Bytes out(NonceSize + plain.size() + TagSize);
    if (RAND_bytes(out.data(), NonceSize) != 1) Fail("No random bytes for a nonce");
    CipherCtx c;
    int len = 0;
    // The cipher is chosen first, then the nonce length, and only then are key and nonce set,
    // since the length must be known before the nonce is read from the front of out.
    bool ok = EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), out.data()) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, out.data() + NonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, out.data() + NonceSize + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TagSize, out.data() + NonceSize + plain.size()) == 1;
    if (!ok) Fail("Encryption failed");
    return out;
}

// Cuts the block apart the way GcmEncrypt laid it out. The smallest valid block is 28 bytes, an
// empty text with nonce and tag; the check also keeps the subtraction below from wrapping.
std::string GcmDecrypt(const Bytes& key, const Bytes& data, const Bytes& aad) {
    if (data.size() < NonceSize + TagSize) Fail("The encrypted preferences are damaged");
    const std::size_t size = data.size() - NonceSize - TagSize;
    std::string out(size, '\0');
    Bytes tag(data.end() - TagSize, data.end());
    CipherCtx c;
    int len = 0;
    // The text in out counts only once the final step has compared the tag, so it is returned
    // after that check and not before.
    bool ok = EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), data.data()) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(out.data()), &len, data.data() + NonceSize,
                                static_cast<int>(size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
    if (!ok) Fail("The encrypted preferences cannot be read: damaged data or another key");
    return out;
}

// A value as text with a type letter in front.
std::string Encode(const SharedPreferences::Value& value) {
    // Examples: the text "on" becomes "son", the 32-bit number 42 "i42", true "b1". The letter
    // keeps a 32-bit 42 apart from a 64-bit one, so a value returns with the type it was stored
    // with. A new type in Value needs a branch here and a letter in Decode; otherwise std::get
    // below throws.
    if (auto s = std::get_if<std::string>(&value)) return "s" + *s;
    if (auto i = std::get_if<std::int32_t>(&value)) return "i" + std::to_string(*i);
    if (auto l = std::get_if<std::int64_t>(&value)) return "l" + std::to_string(*l);
    if (auto b = std::get_if<bool>(&value)) return std::string("b") + (*b ? "1" : "0");
    if (auto f = std::get_if<float>(&value)) return "f" + nlohmann::json(*f).dump();
    const auto& set = std::get<std::set<std::string>>(value);
    return "S" + nlohmann::json(set).dump();
}

// Turns the text from Encode back into a value by its first letter. Encode puts a letter in front
// even of an empty string, so an empty text can only be damage. An unknown letter, an unreadable
// number and bad JSON all leave the switch or the try block and end in the same Fail at the
// bottom.
SharedPreferences::Value Decode(const std::string& text) {
    if (text.empty()) Fail("The encrypted preferences are damaged");
    const std::string body = text.substr(1);
    try {
        switch (text[0]) {
            case 's': return body;
            case 'i': return static_cast<std::int32_t>(std::stol(body));
            case 'l': return static_cast<std::int64_t>(std::stoll(body));
            case 'b': return body == "1";
            case 'f': return nlohmann::json::parse(body).get<float>();
            case 'S': return nlohmann::json::parse(body).get<std::set<std::string>>();
            default: break;
        }
    } catch (const std::exception&) {
    }
    Fail("The encrypted preferences are damaged");
}

// Reads the master key and accepts exactly 32 bytes. The buffer has room for one more, so a longer
// file shows up as 33 bytes read instead of passing as a valid key.
Bytes ReadKeyFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("The master key file cannot be read");
    Bytes key(KeySize + 1);
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(KeySize)) {
        OPENSSL_cleanse(key.data(), key.size());
        Fail("The master key file is damaged");
    }
    key.resize(KeySize);
    return key;
}

}  // namespace

// The keys derived for one store. They are wiped from memory when the store is destroyed.
struct EncryptedSharedPreferences::Keys {
    Bytes names;   // 64 bytes: AES-256-SIV
    Bytes values;  // 32 bytes: AES-256-GCM
    // The store's file name without its folder. It goes into each key derivation and is the
    // associated data of the names, so a renamed file no longer decrypts, while one moved to
    // another folder under the same name does.
    std::string label;
    ~Keys() {
        OPENSSL_cleanse(names.data(), names.size());
        OPENSSL_cleanse(values.data(), values.size());
    }
};

// The alias becomes part of a file name in Build, so it is checked here already.
MasterKey::Builder::Builder(Context&, std::string alias) : m_alias(std::move(alias)) {
    SharedPreferences::ValidateName(m_alias);
}

// There is only one scheme, so nothing is stored; the builder is returned for chaining.
MasterKey::Builder& MasterKey::Builder::SetKeyScheme(KeyScheme) { return *this; }

// Creates the key file if there is none, then reads the key back from disk in both cases. Reading
// back is what gives a builder that lost the race the key that is really in place, not the one it
// generated.
MasterKey MasterKey::Builder::Build() const {
    auto data = Folders::DataDir();
    if (!data) Fail("The private folder is missing; the master key cannot be kept");
    MasterKey key;
    key.m_alias = m_alias;
    key.m_file = *data / (m_alias + ".key");
    std::error_code error;
    if (!std::filesystem::exists(key.m_file, error)) {
        Bytes fresh(KeySize);
        if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) Fail("No random bytes for the master key");
        // Written to a private (0600) temporary and linked into place only when complete: a crash never
        // leaves a short key, and builders racing here all end up with the one key linked first.
        std::string temp = key.m_file.string() + ".XXXXXX";
        // mkostemp replaces the X characters in temp with a unique ending. The file lies beside
        // the key file because a hard link cannot cross file systems.
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            OPENSSL_cleanse(fresh.data(), fresh.size());
            Fail("The master key file cannot be made");
        }
        const ssize_t n = ::write(fd, fresh.data(), fresh.size());
        // The bytes must be on storage before the link gives them their final name.
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        OPENSSL_cleanse(fresh.data(), fresh.size());
        if (n != static_cast<ssize_t>(KeySize) || !synced) {
            ::unlink(temp.c_str());
            Fail("The master key file cannot be written");
        }
        // link refuses to replace an existing file, where rename would overwrite a key that other
        // stores may already depend on. EEXIST therefore counts as success below.
        const bool linked = ::link(temp.c_str(), key.m_file.c_str()) == 0;
        // Saved at once, since the unlink that follows may change errno.
        const int linkError = errno;
        ::unlink(temp.c_str());
        if (!linked && linkError != EEXIST) Fail("The master key file cannot be made");
    }
    struct stat info {};
    // Takes access away from group and others: for mode 0644, 0644 & 077 is 044, so the file is
    // set to 0600.
    if (::stat(key.m_file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) ::chmod(key.m_file.c_str(), 0600);
    key.m_key = std::make_shared<const Bytes>(ReadKeyFile(key.m_file));
    return key;
}

// Maps a plain name to a file in the configuration folder, for example "login" to
// "login.enc.json". The scheme arguments have one possible value each and are not looked at.
std::shared_ptr<SharedPreferences> EncryptedSharedPreferences::Create(Context&, const std::string& fileName, const MasterKey& masterKey,
                                                                      PrefKeyEncryptionScheme, PrefValueEncryptionScheme) {
    ValidateName(fileName);
    auto config = Folders::ConfigDir();
    if (!config) Fail("The configuration folder is missing");
    return Create(*config / (fileName + ".enc.json"), masterKey);
}

std::shared_ptr<SharedPreferences> EncryptedSharedPreferences::Create(const std::filesystem::path& file, const MasterKey& masterKey) {
    return std::make_shared<EncryptedSharedPreferences>(file, masterKey);
}

// Derives the keys and loads the file in one go; a single entry that cannot be decrypted makes the
// whole store fail to open.
EncryptedSharedPreferences::EncryptedSharedPreferences(std::filesystem::path file, const MasterKey& masterKey)
    : m_file(std::move(file)), m_keys(std::make_unique<Keys>()) {
    // A MasterKey that has been moved from holds no key bytes.
    if (!masterKey.m_key) Fail("The master key was not built");
    const Bytes& master = *masterKey.m_key;
    // Uses m_file, as the parameter file has already been moved from.
    m_keys->label = m_file.filename().string();
    // AES-256-SIV takes a 64-byte key and one HMAC gives 32, so two results under different labels
    // are joined.
    m_keys->names = Hmac(master, "names-1:" + m_keys->label);
    const Bytes second = Hmac(master, "names-2:" + m_keys->label);
    m_keys->names.insert(m_keys->names.end(), second.begin(), second.end());
    m_keys->values = Hmac(master, "values:" + m_keys->label);

    std::optional<std::string> text;
    try {
        text = AtomicFile::Read(m_file);
    } catch (const std::exception&) {
        Fail("The encrypted preferences cannot be read");
    }
    // With no file to read, the store starts without entries; the first Persist writes one.
    if (!text) return;
    std::map<std::string, Value> values;
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(*text);
        // This Fail throws inside the try block, so the first handler passes it on; otherwise the
        // general handler would replace its message with the one for damaged data.
        if (json.at("format").get<std::string>() != FormatName) Fail("The encrypted preferences have an unknown format");
    } catch (const Core::InvalidOperationException&) {
        throw;
    } catch (const std::exception&) {
        Fail("The encrypted preferences are damaged");
    }
    for (const auto& [encryptedName, encryptedValue] : json.at("entries").items()) {
        const Bytes nameBytes = Unbase64(encryptedName);
        const std::string name = SivDecrypt(m_keys->names, nameBytes, m_keys->label);
        if (!encryptedValue.is_string()) Fail("The encrypted preferences are damaged");
        // The raw name bytes are the associated data, so a value moved under another name in the
        // file does not decrypt.
        const std::string plain = GcmDecrypt(m_keys->values, Unbase64(encryptedValue.get<std::string>()), nameBytes);
        values[name] = Decode(plain);
    }
    Initialize(std::move(values));
}

// Defined here because the unique_ptr can destroy Keys only where the type is complete.
EncryptedSharedPreferences::~EncryptedSharedPreferences() = default;

// Rewrites the complete file, not just the changes. Names encrypt to the same keys as before,
// while each value gets a new nonce, so the file differs after each save even if no preference
// changed.
void EncryptedSharedPreferences::Persist(const std::map<std::string, Value>& values) {
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [name, value] : values) {
        const Bytes nameBytes = SivEncrypt(m_keys->names, name, m_keys->label);
        entries[Base64(nameBytes)] = Base64(GcmEncrypt(m_keys->values, Encode(value), nameBytes));
    }
    nlohmann::json json{{"format", FormatName}, {"entries", entries}};
    AtomicFile::Write(m_file, json.dump());
}

}  // namespace Tavro::Platform

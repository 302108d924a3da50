/*
 * Carries out the device's side of pairing and the sealing that answers it. The device makes a key
 * pair with CreateClientValue, shows CodeText, and gets from DeriveKeys the part it keeps and the
 * public key it sends. Seal makes a sender key pair, agrees on a secret with the device's public
 * key and encrypts the payload; DecodePayload repeats the agreement from the kept private key and
 * decrypts. Both must use the same key derivation inputs and session id, or the tag check fails.
 * Bad arguments throw, while an answer that cannot be opened gives none.
 */
#include "backend/contracts/PairingProtocol.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include "backend/contracts/detail/Encoding.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/subtitlelogic/Sha256.h"

namespace Tavro::BackendServices::Contracts {

namespace {

// One size serves the X25519 keys, the shared secret and the AES-256 key.
constexpr std::size_t KeyBytes = 32;
constexpr std::size_t NonceBytes = 12;
constexpr std::size_t TagBytes = 16;
// Part of the key derivation, so both ends must hold the same text; changing it makes answers
// sealed with the old one unreadable.
constexpr std::string_view KeyInfo = "tavro-pairing-v1";
constexpr std::string_view CodeDomain = "tavro-pairing-code";
// Exactly 32 characters, one per 5-bit value; I, L, O and U are left out.
constexpr char CodeAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// With these deleters the OpenSSL objects are freed on every early return and throw.
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Bytes that are wiped when they go out of scope.
struct SecretBuffer {
    std::vector<std::uint8_t> Bytes;
    // Size the buffer before secrets go in: a vector that grows later frees its old block without
    // wiping it.
    explicit SecretBuffer(std::size_t size = 0) : Bytes(size) {}
    // Not copyable, so a secret is not duplicated by accident.
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() {
        if (!Bytes.empty()) OPENSSL_cleanse(Bytes.data(), Bytes.size());
    }
};

void RequireValidId(std::string_view id, const char* paramName) {
    if (!PairingProtocol::IsValidSessionId(id)) {
        throw Core::ArgumentException("The pairing session id is not usable.", paramName);
    }
}

// X25519(privateKey, peerPublicKey); false when OpenSSL refuses (an all-zero result included).
bool SharedSecret(const std::uint8_t* privateKey, const std::uint8_t* peerPublicKey, SecretBuffer& out) {
    Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey, KeyBytes));
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublicKey, KeyBytes));
    if (!own || !peer) return false;
    PkeyCtx context(EVP_PKEY_CTX_new(own.get(), nullptr));
    if (!context || EVP_PKEY_derive_init(context.get()) <= 0 || EVP_PKEY_derive_set_peer(context.get(), peer.get()) <= 0) {
        return false;
    }
    std::size_t length = KeyBytes;
    // Allocates the full size first, because OpenSSL writes straight into the buffer; length holds
    // the capacity going in and the bytes written coming out.
    out.Bytes.assign(KeyBytes, 0);
    if (EVP_PKEY_derive(context.get(), out.Bytes.data(), &length) <= 0 || length != KeyBytes) return false;
    // An all-zero secret results from a low-order peer key and would be the same whatever the
    // private key is.
    return std::any_of(out.Bytes.begin(), out.Bytes.end(), [](std::uint8_t b) { return b != 0; });
}

// HKDF-SHA256(shared secret, no salt, info) into 32 bytes.
bool DeriveKey(const SecretBuffer& shared, const std::uint8_t* devicePublicKey, const std::uint8_t* senderPublicKey,
               SecretBuffer& out) {
    // The info is KeyInfo, the device key, then the sender key: 16 + 32 + 32 = 80 bytes. This ties
    // the derived key to both public keys. The order is fixed by role, not by who is calling;
    // swapping the two gives another key.
    std::vector<std::uint8_t> info(KeyInfo.begin(), KeyInfo.end());
    info.insert(info.end(), devicePublicKey, devicePublicKey + KeyBytes);
    info.insert(info.end(), senderPublicKey, senderPublicKey + KeyBytes);
    PkeyCtx context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    if (!context || EVP_PKEY_derive_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_key(context.get(), shared.Bytes.data(), static_cast<int>(shared.Bytes.size())) <= 0 ||
        EVP_PKEY_CTX_add1_hkdf_info(context.get(), info.data(), static_cast<int>(info.size())) <= 0) {
        return false;
    }
    std::size_t length = KeyBytes;
    out.Bytes.assign(KeyBytes, 0);
    return EVP_PKEY_derive(context.get(), out.Bytes.data(), &length) > 0 && length == KeyBytes;
}

// An exactSize of 0 accepts any length; otherwise a text that decodes to another size gives none.
std::optional<std::vector<std::uint8_t>> Decode(std::string_view text, std::size_t exactSize = 0) {
    auto bytes = detail::Base64UrlDecode(text);
    if (!bytes || (exactSize != 0 && bytes->size() != exactSize)) return std::nullopt;
    return bytes;
}

}  // namespace

// Each object wipes its own bytes. Moving a std::array of bytes copies it, so a moved-from value
// still holds the key until its destructor runs.
PairingClientValue::~PairingClientValue() {
    OPENSSL_cleanse(m_privateKey.data(), m_privateKey.size());
}

std::string PairingClientValue::PublicKey() const {
    return m_hasKey ? detail::Base64UrlEncode(m_publicKey.data(), m_publicKey.size()) : std::string();
}

std::string PairingProtocol::PairingLink(const BackendAddress& baseAddress, std::string_view code) {
    return baseAddress.Origin() + std::string(PairingPagePath) + "?code=" + detail::PercentEncode(code);
}

// Allows 8 to 64 letters, digits, '_' and '-'. Other code leans on this: PollPath inserts the id
// without escaping, and CodeText relies on it holding no zero byte.
bool PairingProtocol::IsValidSessionId(std::string_view id) {
    if (id.size() < 8 || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Uses wall time because ExpiresAt is a calendar time point.
bool PairingProtocol::IsUsable(const PairingSession& session) {
    return IsUsable(session, Core::Clock::Current()->WallNow());
}

// The comparison is strict, so a session is no longer usable at the very moment it expires.
bool PairingProtocol::IsUsable(const PairingSession& session, std::chrono::system_clock::time_point now) {
    return IsValidSessionId(session.Id) && session.ExpiresAt > now;
}

// The key flag is set only after both halves were read in full, so a value that is not empty has a
// complete pair. If reading fails, the throw destroys the local value, which wipes the private
// bytes.
PairingClientValue PairingProtocol::CreateClientValue() {
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    if (!key) throw std::runtime_error("No X25519 key pair could be made.");
    PairingClientValue value;
    std::size_t privateLength = KeyBytes, publicLength = KeyBytes;
    if (EVP_PKEY_get_raw_private_key(key.get(), value.m_privateKey.data(), &privateLength) <= 0 ||
        EVP_PKEY_get_raw_public_key(key.get(), value.m_publicKey.data(), &publicLength) <= 0 ||
        privateLength != KeyBytes || publicLength != KeyBytes) {
        throw std::runtime_error("The X25519 key pair could not be read.");
    }
    value.m_hasKey = true;
    return value;
}

// Hashes the domain, the session id and the public key, so the code changes with either the
// session or the key. The same answer gives the same code each time.
std::string PairingProtocol::CodeText(const PairingSessionAnswer& answer) {
    RequireValidId(answer.Session.Id, "answer");
    if (answer.Client.IsEmpty()) throw Core::ArgumentException("The answer holds no client value.", "answer");
    std::string material(CodeDomain);
    // The zero bytes keep the fields apart: the id cannot contain one, so two different inputs
    // cannot run together into the same material.
    material += '\0';
    material += answer.Session.Id;
    material += '\0';
    material.append(reinterpret_cast<const char*>(answer.Client.m_publicKey.data()), KeyBytes);
    const auto digest = Core::Sha256::Digest(material);
    // The first 40 bits as eight base-32 digits.
    std::uint64_t bits = 0;
    // Collects the first five digest bytes, highest first. Bytes FF 00 00 00 00 give the 5-bit
    // values 31, 28 and six zeros, so the code reads "ZW00-0000".
    for (int i = 0; i < 5; ++i) bits = (bits << 8) | digest[static_cast<std::size_t>(i)];
    std::string code;
    for (int i = 7; i >= 0; --i) {
        code += CodeAlphabet[(bits >> (i * 5)) & 31];
        // Digit 4 is the fourth one written, counting down from 7, so the dash falls in the
        // middle.
        if (i == 4) code += '-';
    }
    return code;
}

// Computes no encryption key: it pairs the session id with a copy of the key pair and encodes the
// public half. The AES key comes into being only inside DecodePayload.
PairingKeys PairingProtocol::DeriveKeys(const PairingSession& session, const PairingClientValue& value) {
    RequireValidId(session.Id, "session");
    if (value.IsEmpty()) throw Core::ArgumentException("The client value holds no key.", "value");
    return PairingKeys{PairingKeptPart{session.Id, value}, value.PublicKey()};
}

std::string PairingProtocol::PollPath(const PairingSession& session) {
    RequireValidId(session.Id, "session");
    return std::string(SessionsPath) + "/" + session.Id + "/poll";
}

// Gives none for any failure, whether a bad encoding, a wrong size, a failed tag or an unexpected
// payload shape, without telling them apart.
std::optional<PairingPayload> PairingProtocol::DecodePayload(const PairingPollAnswer& answer,
                                                            const PairingKeptPart& keptPart) {
    if (keptPart.KeyPair.IsEmpty() || !IsValidSessionId(keptPart.SessionId)) return std::nullopt;
    const auto senderKey = Decode(answer.SenderKey, KeyBytes);
    const auto nonce = Decode(answer.Nonce, NonceBytes);
    const auto sealed = Decode(answer.Ciphertext);
    // A sealed text of exactly 16 bytes is a tag over an empty plaintext; it passes here, but
    // Parse then refuses the empty text.
    if (!senderKey || !nonce || !sealed || sealed->size() < TagBytes) return std::nullopt;

    SecretBuffer shared, key;
    if (!SharedSecret(keptPart.KeyPair.m_privateKey.data(), senderKey->data(), shared) ||
        !DeriveKey(shared, keptPart.KeyPair.m_publicKey.data(), senderKey->data(), key)) {
        return std::nullopt;
    }
    // The tag is the last 16 bytes, so 116 sealed bytes hold 100 of ciphertext.
    const std::size_t cipherLength = sealed->size() - TagBytes;
    CipherCtx context(EVP_CIPHER_CTX_new());
    // The extra byte keeps the output pointer non-null when there is no ciphertext; OpenSSL takes
    // a null output as additional data.
    SecretBuffer plain(cipherLength + 1);
    int length = 0, finalLength = 0;
    const auto* aad = reinterpret_cast<const unsigned char*>(keptPart.SessionId.data());
    // The order matters: cipher, nonce length, key and nonce, session id as additional data,
    // ciphertext, tag, final. The session id must match the one given to Seal, so an answer for
    // another session fails. Only the final call checks the tag, and the plaintext must not be
    // used before it succeeds.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) <= 0 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) <= 0 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.Bytes.data(), nonce->data()) <= 0 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, aad, static_cast<int>(keptPart.SessionId.size())) <= 0 ||
        EVP_DecryptUpdate(context.get(), plain.Bytes.data(), &length, sealed->data(), static_cast<int>(cipherLength)) <= 0 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes),
                            const_cast<std::uint8_t*>(sealed->data() + cipherLength)) <= 0 ||
        EVP_DecryptFinal_ex(context.get(), plain.Bytes.data() + length, &finalLength) <= 0) {
        return std::nullopt;
    }
    // The view points into plain, which is wiped on return; Parse copies the values into strings
    // of their own before that.
    const std::string_view text(reinterpret_cast<const char*>(plain.Bytes.data()),
                                static_cast<std::size_t>(length + finalLength));
    return PairingPayload::Parse(text);
}

// Mirrors DecodePayload from the sender's side. Each call makes a new key pair, so sealing the
// same payload twice gives different answers.
PairingPollAnswer PairingProtocol::Seal(std::string_view plaintext, std::string_view sessionId,
                                        std::string_view clientKey) {
    RequireValidId(sessionId, "sessionId");
    const auto devicePublicKey = Decode(clientKey, KeyBytes);
    if (!devicePublicKey) throw Core::ArgumentException("The client key is not an X25519 public key.", "clientKey");
    const PairingClientValue sender = CreateClientValue();
    SecretBuffer shared, key;
    // A key of the right size can still be unusable, for example a low-order one that gives an
    // all-zero secret, and is reported like a malformed key.
    if (!SharedSecret(sender.m_privateKey.data(), devicePublicKey->data(), shared)) {
        throw Core::ArgumentException("The client key is not an X25519 public key.", "clientKey");
    }
    // The device key goes first here too, although the private key used is the sender's.
    if (!DeriveKey(shared, devicePublicKey->data(), sender.m_publicKey.data(), key)) {
        throw std::runtime_error("The payload key could not be derived.");
    }
    std::array<std::uint8_t, NonceBytes> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) throw std::runtime_error("No random nonce.");

    CipherCtx context(EVP_CIPHER_CTX_new());
    // GCM ciphertext is as long as the plaintext, and the tag goes right behind it.
    std::vector<std::uint8_t> sealed(plaintext.size() + TagBytes);
    int length = 0, finalLength = 0;
    // The session id is authenticated but not encrypted or sent in the answer. The tag exists only
    // after the final call, so it is fetched last.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) <= 0 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) <= 0 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.Bytes.data(), nonce.data()) <= 0 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(sessionId.data()),
                          static_cast<int>(sessionId.size())) <= 0 ||
        EVP_EncryptUpdate(context.get(), sealed.data(), &length, reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) <= 0 ||
        EVP_EncryptFinal_ex(context.get(), sealed.data() + length, &finalLength) <= 0 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes),
                            sealed.data() + plaintext.size()) <= 0) {
        throw std::runtime_error("The payload could not be sealed.");
    }
    return PairingPollAnswer{sender.PublicKey(), detail::Base64UrlEncode(nonce.data(), nonce.size()),
                             detail::Base64UrlEncode(sealed)};
}

}  // namespace Tavro::BackendServices::Contracts

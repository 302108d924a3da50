/*
 * Recognises the two forms of access key and prepares key text for use. IsWellFormedKey and
 * MakeAccessKey both trim first, but only the former insists on a valid form; the latter takes any
 * text that is not blank and sorts it by whether it contains a dot. ScrubKey masks the resulting
 * value in other text.
 */
#include "metadata/tmdb/detail/TmdbAccessKey.h"

namespace Tavro::Metadata::Tmdb::detail {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsBase64Url(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool IsApiKey(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!IsHex(c)) return false;
    }
    return true;
}

bool IsReadAccessToken(std::string_view text) {
    if (!text.starts_with("eyJ")) return false;
    // Starts at 1 because dots separate the parts, so two dots make three. An empty part fails at
    // its dot or, when last, at the final check: "eyJa..b" and "eyJa.b." are both refused.
    int parts = 1;
    std::size_t partLength = 0;
    for (char c : text) {
        if (c == '.') {
            if (partLength == 0) return false;
            ++parts;
            partLength = 0;
        } else if (IsBase64Url(c)) {
            ++partLength;
        } else {
            return false;
        }
    }
    return parts == 3 && partLength > 0;
}

}  // namespace

std::string TrimKey(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

bool IsWellFormedKey(std::string_view text) {
    const std::string key = TrimKey(text);
    return IsApiKey(key) || IsReadAccessToken(key);
}

std::optional<AccessKey> MakeAccessKey(std::string_view text) {
    std::string key = TrimKey(text);
    if (key.empty()) return std::nullopt;
    if (key.find('.') != std::string::npos) return AccessKey{std::move(key), AccessKey::Kind::ReadAccessToken};
    // Only a 32-digit hex key is lowercased, so both spellings give one Value. Tokens keep their
    // case, because base64url letters differ by case.
    if (IsApiKey(key)) {
        for (char& c : key) {
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return AccessKey{std::move(key), AccessKey::Kind::ApiKey};
}

std::string ScrubKey(std::string text, const AccessKey& key) {
    // An empty search text matches at every position, so the loop below would keep inserting
    // asterisks.
    if (key.Value.empty()) return text;
    std::size_t at = 0;
    while ((at = text.find(key.Value, at)) != std::string::npos) {
        text.replace(at, key.Value.size(), "***");
        // Continuing after the three asterisks keeps a key such as "*" from matching its own
        // replacement forever.
        at += 3;
    }
    return text;
}

}  // namespace Tavro::Metadata::Tmdb::detail

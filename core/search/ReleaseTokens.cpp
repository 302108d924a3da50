#include "core/search/ReleaseTokens.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "core/search/ReleaseWords.h"
#include "core/search/TextFolding.h"

namespace Tavro::Core::ReleaseTokens {

namespace {

constexpr std::array<std::string_view, 34> KnownExtensions{
    "3gp", "7z",  "aac", "ass",  "avi",  "divx", "flac", "flv",  "iso", "m2ts", "m4a", "m4v",
    "mkv", "mov", "mp3", "mp4",  "mpeg", "mpg",  "ogm",  "ogv",  "rar", "srt",  "ssa", "sub",
    "ts",  "vob", "vtt", "webm", "wmv",  "zip",  "mts",  "rmvb", "idx", "nfo"};

constexpr std::array<bool, 128> AsciiAlnum = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c) table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return table;
}();

bool IsAsciiAlnum(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && AsciiAlnum[u];
}

// The known extensions as numbers: byte k at bits 8k.
constexpr std::array<std::uint32_t, KnownExtensions.size()> ExtensionKeys = [] {
    std::array<std::uint32_t, KnownExtensions.size()> keys{};
    for (std::size_t i = 0; i < KnownExtensions.size(); ++i) {
        for (std::size_t k = 0; k < KnownExtensions[i].size(); ++k) {
            keys[i] |= std::uint32_t{static_cast<unsigned char>(KnownExtensions[i][k])} << (8 * k);
        }
    }
    return keys;
}();

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether the character that starts at `i` (not a continuation byte) belongs to a word: ASCII
// letters and digits, and multi-byte UTF-8 characters except the Latin-1 signs, the
// non-breaking space and the general punctuation (U+2000-U+206F).
bool IsWordLead(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return IsAsciiAlnum(static_cast<char>(c));
    if (c == 0xC2 || c >= 0xF8) return false;
    if (c == 0xE2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next == 0x80 || next == 0x81) return false;
    }
    return true;
}

// A byte that belongs to a word: the bytes of word characters. A continuation byte belongs to the
// character its lead byte started; one without a lead (invalid UTF-8) separates words.
bool IsWordByteSlow(std::string_view text, std::size_t i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) return IsWordLead(text, i);
    std::size_t lead = i;
    while (lead > 0 && i - lead < 3 && IsContinuation(static_cast<unsigned char>(text[lead]))) --lead;
    if (IsContinuation(static_cast<unsigned char>(text[lead]))) return false;
    return IsWordLead(text, lead) && static_cast<unsigned char>(text[lead]) >= 0xC0;
}

inline bool IsWordByte(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return AsciiAlnum[c];
    return IsWordByteSlow(text, i);
}

bool IsApostrophe(std::string_view text, std::size_t i, std::size_t& length) {
    if (text[i] == '\'') {
        length = 1;
        return true;
    }
    // U+2019 RIGHT SINGLE QUOTATION MARK
    if (text.substr(i, 3) == "\xE2\x80\x99") {
        length = 3;
        return true;
    }
    return false;
}

}  // namespace

std::string_view BaseName(std::string_view name) {
    // Most names have no folder: two vectorised searches tell, before the search for the last one.
    if (!name.empty() && (std::memchr(name.data(), '/', name.size()) || std::memchr(name.data(), '\\', name.size()))) {
        name = name.substr(name.find_last_of("/\\") + 1);
    }
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot + 1 < name.size() && name.size() - dot - 1 <= 4) {
        std::string_view extension = name.substr(dot + 1);
        std::uint32_t key = 0;
        for (std::size_t k = 0; k < extension.size(); ++k) {
            const char c = extension[k];
            const char lowered = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            key |= std::uint32_t{static_cast<unsigned char>(lowered)} << (8 * k);
        }
        // A NUL byte would make a shorter extension's key; no known extension holds one.
        if (extension.find('\0') == std::string_view::npos &&
            std::find(ExtensionKeys.begin(), ExtensionKeys.end(), key) != ExtensionKeys.end()) {
            name = name.substr(0, dot);
        }
    }
    return name;
}

TokenList Tokenize(std::string_view name, bool skipLeadingTag) {
    TokenList list;
    TokenizeInto(list, name, skipLeadingTag, true);
    return list;
}

void TokenizeInto(TokenList& list, std::string_view name, bool skipLeadingTag, bool classify) {
    const std::string_view base = BaseName(name);
    list.m_size = 0;
    list.m_base = {};
    if (base.empty()) return;
    // One block: the base name, then the folded texts that differ from the written ones. Folding
    // never makes a word longer (a letter with marks becomes at most as many ASCII bytes as its
    // UTF-8 form, other characters keep their form, invalid bytes are dropped), so the folded
    // texts fit in as many bytes as the name has.
    const std::size_t size = base.size();
    // Every token but the last is followed by a separator, so there are at most (size + 1) / 2.
    const std::size_t capacity = (size + 1) / 2;
    static_assert(std::is_trivially_copyable_v<Token> && std::is_trivially_destructible_v<Token>);
    static_assert(alignof(Token) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    const std::size_t bytes = capacity * sizeof(Token) + 2 * size;
    if (list.m_capacity < bytes) {
        list.m_block = std::make_unique_for_overwrite<std::byte[]>(bytes);
        list.m_capacity = bytes;
    }
    Token* const tokens = reinterpret_cast<Token*>(list.m_block.get());
    char* const copy = reinterpret_cast<char*>(list.m_block.get() + capacity * sizeof(Token));
    std::copy(base.begin(), base.end(), copy);
    char* folded = copy + size;
    const std::string_view text(copy, size);
    list.m_base = text;
    std::size_t count = 0;

    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '_')) ++i;
    if (skipLeadingTag && i < text.size() && text[i] == '[') {
        const auto close = text.find(']', i);
        // Only a short tag that leaves a name behind it.
        if (close != std::string_view::npos && close - i <= 40 && close + 1 < text.size()) i = close + 1;
    }

    std::size_t separatorStart = i;
    while (i < text.size()) {
        if (!IsWordByte(text, i)) {
            if (text[i] == '+' && count > 0 && i == separatorStart) tokens[count - 1].PlusAfter = true;
            ++i;
            continue;
        }
        // Built in its place; a token whose folded text is empty is overwritten by the next.
        Token& token = *::new (static_cast<void*>(tokens + count)) Token();
        token.Before = text.substr(separatorStart, i - separatorStart);
        const std::size_t start = i;
        bool plain = true;   // ASCII letters and digits only
        bool lower = true;   // and no capitals
        while (i < text.size()) {
            std::size_t apostrophe = 0;
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80 && AsciiAlnum[c]) {
                if (c >= 'A' && c <= 'Z') lower = false;
                ++i;
            } else if (c >= 0x80 && IsWordByteSlow(text, i)) {
                plain = false;
                ++i;
            } else if (i > start && IsAsciiLetter(text[i - 1]) && IsApostrophe(text, i, apostrophe) &&
                       i + apostrophe < text.size() && IsAsciiLetter(text[i + apostrophe])) {
                plain = false;
                i += apostrophe;
            } else {
                break;
            }
        }
        separatorStart = i;
        token.Original = text.substr(start, i - start);
        if (plain && lower) {
            token.Text = token.Original;
        } else if (plain) {
            for (std::size_t k = 0; k < token.Original.size(); ++k) {
                const char c = token.Original[k];
                folded[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            token.Text = std::string_view(folded, token.Original.size());
            folded += token.Original.size();
        } else {
            const std::string joined = TextFolding::JoinedWords(token.Original);
            std::copy(joined.begin(), joined.end(), folded);
            token.Text = std::string_view(folded, joined.size());
            folded += joined.size();
        }
        if (token.Text.empty()) continue;
        if (classify) {
            const ReleaseWords::WordInfo info = ReleaseWords::Lookup(token.Text);
            token.Classes = info.Classes;
            token.Language = info.Language;
        }
        ++count;
    }
    list.m_size = count;
}

void Classify(TokenList& list) {
    for (std::size_t i = 0; i < list.m_size; ++i) {
        Token& token = list[i];
        const ReleaseWords::WordInfo info = ReleaseWords::Lookup(token.Text);
        token.Classes = info.Classes;
        token.Language = info.Language;
    }
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int32_t> ToNumber(std::string_view text) {
    if (!IsDigits(text) || text.size() > 9) return std::nullopt;
    std::int32_t value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    return value;
}

bool IsAllUpper(std::string_view original) {
    bool letter = false;
    for (const char c : original) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') letter = true;
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return letter;
}

}  // namespace Tavro::Core::ReleaseTokens

#include "core/search/ReleaseTokens.h"

#include <algorithm>
#include <array>

#include "core/search/ReleaseWords.h"
#include "core/search/TextFolding.h"

namespace Tavro::Core::ReleaseTokens {

namespace {

constexpr std::array<std::string_view, 34> KnownExtensions{
    "3gp", "7z",  "aac", "ass",  "avi",  "divx", "flac", "flv",  "iso", "m2ts", "m4a", "m4v",
    "mkv", "mov", "mp3", "mp4",  "mpeg", "mpg",  "ogm",  "ogv",  "rar", "srt",  "ssa", "sub",
    "ts",  "vob", "vtt", "webm", "wmv",  "zip",  "mts",  "rmvb", "idx", "nfo"};

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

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
bool IsWordByte(std::string_view text, std::size_t i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) return IsWordLead(text, i);
    std::size_t lead = i;
    while (lead > 0 && i - lead < 3 && IsContinuation(static_cast<unsigned char>(text[lead]))) --lead;
    if (IsContinuation(static_cast<unsigned char>(text[lead]))) return false;
    return IsWordLead(text, lead) && static_cast<unsigned char>(text[lead]) >= 0xC0;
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
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot + 1 < name.size() && name.size() - dot - 1 <= 4) {
        char lowered[4];
        const std::size_t size = name.size() - dot - 1;
        for (std::size_t k = 0; k < size; ++k) {
            const char c = name[dot + 1 + k];
            lowered[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const std::string_view extension(lowered, size);
        if (std::find(KnownExtensions.begin(), KnownExtensions.end(), extension) != KnownExtensions.end()) {
            name = name.substr(0, dot);
        }
    }
    return name;
}

TokenList Tokenize(std::string_view name, bool skipLeadingTag) {
    const std::string_view base = BaseName(name);
    TokenList list;
    if (base.empty()) return list;
    // One block: the base name, then the folded texts that differ from the written ones. Folding
    // never makes a word longer (a letter with marks becomes at most as many ASCII bytes as its
    // UTF-8 form, other characters keep their form, invalid bytes are dropped), so the folded
    // texts fit in as many bytes as the name has.
    const std::size_t size = base.size();
    list.m_texts = std::make_unique<char[]>(2 * size);
    char* const copy = list.m_texts.get();
    std::copy(base.begin(), base.end(), copy);
    char* folded = copy + size;
    const std::string_view text(copy, size);
    auto& tokens = list.m_tokens;
    tokens.reserve(size / 2 + 1);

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
            if (text[i] == '+' && !tokens.empty() && i == separatorStart) tokens.back().PlusAfter = true;
            ++i;
            continue;
        }
        Token token;
        token.Before = text.substr(separatorStart, i - separatorStart);
        const std::size_t start = i;
        bool plain = true;   // ASCII letters and digits only
        bool lower = true;   // and no capitals
        while (i < text.size()) {
            std::size_t apostrophe = 0;
            if (IsWordByte(text, i)) {
                const char c = text[i];
                if (!IsAsciiAlnum(c)) plain = false;
                if (c >= 'A' && c <= 'Z') lower = false;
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
        const ReleaseWords::WordInfo info = ReleaseWords::Lookup(token.Text);
        token.Classes = info.Classes;
        token.Language = info.Language;
        tokens.push_back(token);
    }
    return list;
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

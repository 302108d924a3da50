/*
 * Turns UTF-8 text into folded forms for comparison, so that case, diacritics and punctuation need
 * not match. FoldEach is the loop behind them: it decodes a character, looks up its base letters
 * and passes the sink both the original code point and the folded text. Fold keeps each folded
 * piece, while the word functions use the original code point to decide whether the piece belongs
 * to a word. The one thing they share is a constant table, so calls do not affect each other.
 */
#include "core/search/TextFolding.h"

#include <algorithm>
#include <cstdint>

namespace Tavro::Core::TextFolding {

namespace {

// One row of the fold table. Rows must stay in ascending CodePoint order because FoldedBase
// searches them by halving. Base is already lower case, for capital letters too, so no lowering
// follows the lookup.
struct FoldEntry {
    char32_t CodePoint;
    const char* Base;
};

// Generated from the Unicode decompositions of U+00C0-U+024F: letter -> ASCII base letters.
constexpr FoldEntry FoldTable[] = {
    {0x00C0, "a"},  {0x00C1, "a"},  {0x00C2, "a"},  {0x00C3, "a"},  {0x00C4, "a"},  {0x00C5, "a"}, {0x00C6, "ae"},
    {0x00C7, "c"},  {0x00C8, "e"},  {0x00C9, "e"},  {0x00CA, "e"},  {0x00CB, "e"},  {0x00CC, "i"}, {0x00CD, "i"},
    {0x00CE, "i"},  {0x00CF, "i"},  {0x00D0, "d"},  {0x00D1, "n"},  {0x00D2, "o"},  {0x00D3, "o"}, {0x00D4, "o"},
    {0x00D5, "o"},  {0x00D6, "o"},  {0x00D8, "o"},  {0x00D9, "u"},  {0x00DA, "u"},  {0x00DB, "u"}, {0x00DC, "u"},
    {0x00DD, "y"},  {0x00DE, "th"}, {0x00DF, "ss"}, {0x00E0, "a"},  {0x00E1, "a"},  {0x00E2, "a"}, {0x00E3, "a"},
    {0x00E4, "a"},  {0x00E5, "a"},  {0x00E6, "ae"}, {0x00E7, "c"},  {0x00E8, "e"},  {0x00E9, "e"}, {0x00EA, "e"},
    {0x00EB, "e"},  {0x00EC, "i"},  {0x00ED, "i"},  {0x00EE, "i"},  {0x00EF, "i"},  {0x00F0, "d"}, {0x00F1, "n"},
    {0x00F2, "o"},  {0x00F3, "o"},  {0x00F4, "o"},  {0x00F5, "o"},  {0x00F6, "o"},  {0x00F8, "o"}, {0x00F9, "u"},
    {0x00FA, "u"},  {0x00FB, "u"},  {0x00FC, "u"},  {0x00FD, "y"},  {0x00FE, "th"}, {0x00FF, "y"}, {0x0100, "a"},
    {0x0101, "a"},  {0x0102, "a"},  {0x0103, "a"},  {0x0104, "a"},  {0x0105, "a"},  {0x0106, "c"}, {0x0107, "c"},
    {0x0108, "c"},  {0x0109, "c"},  {0x010A, "c"},  {0x010B, "c"},  {0x010C, "c"},  {0x010D, "c"}, {0x010E, "d"},
    {0x010F, "d"},  {0x0110, "d"},  {0x0111, "d"},  {0x0112, "e"},  {0x0113, "e"},  {0x0114, "e"}, {0x0115, "e"},
    {0x0116, "e"},  {0x0117, "e"},  {0x0118, "e"},  {0x0119, "e"},  {0x011A, "e"},  {0x011B, "e"}, {0x011C, "g"},
    {0x011D, "g"},  {0x011E, "g"},  {0x011F, "g"},  {0x0120, "g"},  {0x0121, "g"},  {0x0122, "g"}, {0x0123, "g"},
    {0x0124, "h"},  {0x0125, "h"},  {0x0126, "h"},  {0x0127, "h"},  {0x0128, "i"},  {0x0129, "i"}, {0x012A, "i"},
    {0x012B, "i"},  {0x012C, "i"},  {0x012D, "i"},  {0x012E, "i"},  {0x012F, "i"},  {0x0130, "i"}, {0x0131, "i"},
    {0x0132, "ij"}, {0x0133, "ij"}, {0x0134, "j"},  {0x0135, "j"},  {0x0136, "k"},  {0x0137, "k"}, {0x0138, "k"},
    {0x0139, "l"},  {0x013A, "l"},  {0x013B, "l"},  {0x013C, "l"},  {0x013D, "l"},  {0x013E, "l"}, {0x013F, "l"},
    {0x0140, "l"},  {0x0141, "l"},  {0x0142, "l"},  {0x0143, "n"},  {0x0144, "n"},  {0x0145, "n"}, {0x0146, "n"},
    {0x0147, "n"},  {0x0148, "n"},  {0x014A, "n"},  {0x014B, "n"},  {0x014C, "o"},  {0x014D, "o"}, {0x014E, "o"},
    {0x014F, "o"},  {0x0150, "o"},  {0x0151, "o"},  {0x0152, "oe"}, {0x0153, "oe"}, {0x0154, "r"}, {0x0155, "r"},
    {0x0156, "r"},  {0x0157, "r"},  {0x0158, "r"},  {0x0159, "r"},  {0x015A, "s"},  {0x015B, "s"}, {0x015C, "s"},
    {0x015D, "s"},  {0x015E, "s"},  {0x015F, "s"},  {0x0160, "s"},  {0x0161, "s"},  {0x0162, "t"}, {0x0163, "t"},
    {0x0164, "t"},  {0x0165, "t"},  {0x0166, "t"},  {0x0167, "t"},  {0x0168, "u"},  {0x0169, "u"}, {0x016A, "u"},
    {0x016B, "u"},  {0x016C, "u"},  {0x016D, "u"},  {0x016E, "u"},  {0x016F, "u"},  {0x0170, "u"}, {0x0171, "u"},
    {0x0172, "u"},  {0x0173, "u"},  {0x0174, "w"},  {0x0175, "w"},  {0x0176, "y"},  {0x0177, "y"}, {0x0178, "y"},
    {0x0179, "z"},  {0x017A, "z"},  {0x017B, "z"},  {0x017C, "z"},  {0x017D, "z"},  {0x017E, "z"}, {0x017F, "s"},
    {0x01A0, "o"},  {0x01A1, "o"},  {0x01AF, "u"},  {0x01B0, "u"},  {0x01CD, "a"},  {0x01CE, "a"}, {0x01CF, "i"},
    {0x01D0, "i"},  {0x01D1, "o"},  {0x01D2, "o"},  {0x01D3, "u"},  {0x01D4, "u"},  {0x01D5, "u"}, {0x01D6, "u"},
    {0x01D7, "u"},  {0x01D8, "u"},  {0x01D9, "u"},  {0x01DA, "u"},  {0x01DB, "u"},  {0x01DC, "u"}, {0x01DE, "a"},
    {0x01DF, "a"},  {0x01E0, "a"},  {0x01E1, "a"},  {0x01E6, "g"},  {0x01E7, "g"},  {0x01E8, "k"}, {0x01E9, "k"},
    {0x01EA, "o"},  {0x01EB, "o"},  {0x01EC, "o"},  {0x01ED, "o"},  {0x01F0, "j"},  {0x01F4, "g"}, {0x01F5, "g"},
    {0x01F8, "n"},  {0x01F9, "n"},  {0x01FA, "a"},  {0x01FB, "a"},  {0x0200, "a"},  {0x0201, "a"}, {0x0202, "a"},
    {0x0203, "a"},  {0x0204, "e"},  {0x0205, "e"},  {0x0206, "e"},  {0x0207, "e"},  {0x0208, "i"}, {0x0209, "i"},
    {0x020A, "i"},  {0x020B, "i"},  {0x020C, "o"},  {0x020D, "o"},  {0x020E, "o"},  {0x020F, "o"}, {0x0210, "r"},
    {0x0211, "r"},  {0x0212, "r"},  {0x0213, "r"},  {0x0214, "u"},  {0x0215, "u"},  {0x0216, "u"}, {0x0217, "u"},
    {0x0218, "s"},  {0x0219, "s"},  {0x021A, "t"},  {0x021B, "t"},  {0x021E, "h"},  {0x021F, "h"}, {0x0226, "a"},
    {0x0227, "a"},  {0x0228, "e"},  {0x0229, "e"},  {0x022A, "o"},  {0x022B, "o"},  {0x022C, "o"}, {0x022D, "o"},
    {0x022E, "o"},  {0x022F, "o"},  {0x0230, "o"},  {0x0231, "o"},  {0x0232, "y"},  {0x0233, "y"},
};

// Gives the base letters, or null when the character has no row and must be kept as it is.
const char* FoldedBase(char32_t codePoint) {
    const auto* begin = std::begin(FoldTable);
    const auto* end = std::end(FoldTable);
    const auto* found = std::lower_bound(
        begin, end, codePoint, [](const FoldEntry& entry, char32_t value) { return entry.CodePoint < value; });
    // lower_bound stops at the first row not below the value, which may be another letter. U+00D7
    // has no row, so the search lands on U+00D8, and without the equality test it would fold to
    // "o".
    return found != end && found->CodePoint == codePoint ? found->Base : nullptr;
}

// Decodes one UTF-8 sequence at `i`; advances `i`. Invalid sequences give U+FFFF... (skipped by callers).
constexpr char32_t Invalid = 0xFFFFFFFF;

// Needs `i` to be inside the text. Each path moves `i` on by at least one byte, which is what lets
// the calling loops end on malformed input.
char32_t Decode(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    // The high bits of the lead byte give the length and its low bits start the value. For the
    // bytes C5 99, 0xC5 & 0x1F is 5, and (5 << 6) | 0x19 gives U+0159, which folds to "r".
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a character.
        ++i;
        return Invalid;
    }
    // The sequence would run past the end of the text, so this test must come before the loop
    // reads its bytes.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return Invalid;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            // Steps over the lead byte alone, because the byte that broke the sequence may start a
            // character itself: C3 41 gives Invalid and then "A".
            ++i;
            return Invalid;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Moves on before the range test below, so a well-formed sequence with a forbidden value is
    // dropped whole.
    i += static_cast<std::size_t>(length);
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // `smallest` is indexed by length, 2 to 4 here. C0 AF decodes to 0x2F, which is below 0x80 and
    // so is rejected as overlong.
    if (value < smallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return Invalid;
    return value;
}

// The reverse of Decode for values it accepted; it does no checks of its own. U+0416 becomes D0
// 96.
void Encode(char32_t value, std::string& out) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

// Characters beyond ASCII that count as word characters: letters of other scripts. General
// punctuation, symbols and spaces of U+2000-U+2BFF and U+3000-U+303F separate words, as do the
// Latin-1 signs and the non-breaking space.
bool IsWordCodePoint(char32_t value) {
    if (value < 0x80) {
        return (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') || (value >= '0' && value <= '9');
    }
    if (value < 0xC0) return false;
    // The multiplication and division signs lie among the Latin-1 letters, so they need their own
    // test.
    if (value == 0xD7 || value == 0xF7) return false;
    if (value >= 0x2000 && value <= 0x2BFF) return false;
    if (value >= 0x3000 && value <= 0x303F) return false;
    // Vertical and small forms of punctuation.
    if (value >= 0xFE30 && value <= 0xFE6F) return false;
    // Full-width punctuation before the full-width digits, which start at U+FF10 and count as word
    // characters.
    if (value >= 0xFF00 && value <= 0xFF0F) return false;
    return true;
}

// Calls the sink once per valid character, in text order. The folded view may point at a local
// buffer, so a sink must copy what it wants to keep.
template <class Sink>
void FoldEach(std::string_view text, Sink&& sink) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            const char lowered = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            sink(static_cast<char32_t>(c), std::string_view(&lowered, 1));
            continue;
        }
        const char32_t value = Decode(text, i);
        // The sink is not told about invalid bytes, so they do not separate words: "ab", a stray
        // 0xFF and "cd" make the single word "abcd".
        if (value == Invalid) continue;
        if (const char* base = FoldedBase(value)) {
            sink(value, std::string_view(base));
        } else {
            // Characters without a row are written back unchanged, so capitals of other scripts
            // keep their case.
            std::string encoded;
            Encode(value, encoded);
            sink(value, std::string_view(encoded));
        }
    }
}

}  // namespace

std::string Fold(std::string_view text) {
    std::string result;
    // Enough for the whole result: each row replaces a two-byte letter with one or two ASCII
    // letters, and other characters keep their length.
    result.reserve(text.size());
    FoldEach(text, [&](char32_t, std::string_view folded) { result.append(folded); });
    return result;
}

// Collects a word until a separator ends it: "Spider-Man 2" gives "spider", "man" and "2".
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    FoldEach(text, [&](char32_t value, std::string_view folded) {
        if (IsWordCodePoint(value)) {
            current.append(folded);
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before the next word
            // is added.
            current.clear();
        }
    });
    // The last word has no separator after it when the text ends in a word character.
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

// Lets spellings that differ in their separators compare equal: "Spider-Man" and "Spider Man" both
// give "spiderman".
std::string JoinedWords(std::string_view text) {
    std::string result;
    FoldEach(text, [&](char32_t value, std::string_view folded) {
        if (IsWordCodePoint(value)) result.append(folded);
    });
    return result;
}

std::string FoldedWords(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    FoldEach(text, [&](char32_t value, std::string_view folded) {
        if (IsWordCodePoint(value)) {
            // The space is written when the next word starts, not when a separator is seen. So a
            // run of separators gives one space, and those at either end give none: " Spider -
            // Man! " becomes "spider man".
            if (pendingSpace && !result.empty()) result.push_back(' ');
            pendingSpace = false;
            result.append(folded);
        } else {
            pendingSpace = true;
        }
    });
    return result;
}

// Skips invalid bytes until a character folds to something; a text of nothing but such bytes gives
// "".
std::string FirstFoldedCharacter(std::string_view text) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size() && result.empty()) {
        std::size_t start = i;
        const char32_t value = Decode(text, i);
        if (value == Invalid) continue;
        result = Fold(text.substr(start, i - start));
    }
    // A letter may fold to two, as "Æ" does to "ae", and is cut to "a". A result that starts
    // beyond ASCII is one character of several bytes, and cutting it would break the UTF-8.
    if (result.size() > 1 && static_cast<unsigned char>(result[0]) < 0x80) result.resize(1);
    return result;
}

}  // namespace Tavro::Core::TextFolding

/*
 * Reads facts out of release-style file names: title, year, season, episode, resolution, codec,
 * picture format, audio and language. Tokenize strips path and extension and cuts the rest into
 * words, each with its original spelling, a folded form and the separators before it. Analyze
 * walks these tokens once from left to right, collects numbers and finds where the title ends.
 * Title and language are built on that analysis, while resolution, codec, picture format and kind
 * need only the tokens. Word tables hold folded forms and are compared with Token::Text; checks
 * for capitals use Token::Original.
 */
#include "core/tests/algos/PreviousFileNameFacts.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/search/TextFolding.h"

namespace Tavro::Core::Previous::ReleaseTokens {

namespace {

// Lower case and at most four characters long, because BaseName lowers the ending first and
// ignores longer ones. A five-letter entry would never be found.
constexpr std::array<std::string_view, 34> KnownExtensions{
    "3gp", "7z",  "aac", "ass",  "avi",  "divx", "flac", "flv",  "iso", "m2ts", "m4a", "m4v",
    "mkv", "mov", "mp3", "mp4",  "mpeg", "mpg",  "ogm",  "ogv",  "rar", "srt",  "ssa", "sub",
    "ts",  "vob", "vtt", "webm", "wmv",  "zip",  "mts",  "rmvb", "idx", "nfo"};

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether the character that starts at `i` (not a continuation byte) belongs to a word: ASCII
// letters and digits, and multi-byte UTF-8 characters except the Latin-1 signs, the
// non-breaking space and the general punctuation (U+2000-U+206F).
bool IsWordLead(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return IsAsciiAlnum(static_cast<char>(c));
    // 0xC2 leads U+0080 to U+00BF, the Latin-1 signs and the non-breaking space. Bytes from 0xF8
    // up start no valid UTF-8 character.
    if (c == 0xC2 || c >= 0xF8) return false;
    if (c == 0xE2 && i + 1 < text.size()) {
        // 0xE2 0x80 and 0xE2 0x81 open the block with typographic dashes, quotes and special
        // spaces, which have to split words like their ASCII counterparts.
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next == 0x80 || next == 0x81) return false;
    }
    return true;
}

// A byte that belongs to a word: the bytes of word characters. A continuation byte belongs to the
// character its lead byte started; one without a lead (invalid UTF-8) separates words.
bool IsWordByte(std::string_view text, std::size_t i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) return IsWordLead(text, i);
    // Steps back at most three bytes, as a UTF-8 character has no more than three continuation
    // bytes. If that still lands on a continuation byte, no lead exists.
    std::size_t lead = i;
    while (lead > 0 && i - lead < 3 && IsContinuation(static_cast<unsigned char>(text[lead]))) --lead;
    if (IsContinuation(static_cast<unsigned char>(text[lead]))) return false;
    // The test for 0xC0 rejects a continuation byte that directly follows an ASCII letter: the
    // letter is a word character, but it cannot own the byte.
    return IsWordLead(text, lead) && static_cast<unsigned char>(text[lead]) >= 0xC0;
}

// Sets length, the number of bytes to skip, only when it returns true.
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

// Drops the directory part and a known extension: "a/Movie.2010.mkv" gives "Movie.2010", and a
// second call leaves it alone because "2010" is no known extension. The result is a view into the
// caller's text and must not outlive it. It is empty for a name such as ".mkv".
std::string_view BaseName(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // Rules out a trailing dot, which has nothing behind it, and spares the copy and lookup for
    // long endings.
    if (dot != std::string_view::npos && dot + 1 < name.size() && name.size() - dot - 1 <= 4) {
        std::string extension(name.substr(dot + 1));
        for (char& c : extension) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (std::find(KnownExtensions.begin(), KnownExtensions.end(), extension) != KnownExtensions.end()) {
            name = name.substr(0, dot);
        }
    }
    return name;
}

// Splits a name into tokens. Separators are not lost but kept in the next token's Before, since
// later steps tell "5.1" from "5 1" and " - 05" from "-05" by them. Tokens own their strings, so
// they stay valid after the name is gone.
std::vector<Token> Tokenize(std::string_view name, bool skipLeadingTag) {
    std::string_view text = BaseName(name);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '_')) ++i;
    // For "[Group] Show" the bracket closes at index 6 and reading resumes at 7, so the tag yields
    // no tokens.
    if (skipLeadingTag && i < text.size() && text[i] == '[') {
        const auto close = text.find(']', i);
        // Only a short tag that leaves a name behind it.
        if (close != std::string_view::npos && close - i <= 40 && close + 1 < text.size()) i = close + 1;
    }

    std::vector<Token> tokens;
    std::string separator;
    while (i < text.size()) {
        if (!IsWordByte(text, i)) {
            // Marks "HDR10+" or "DD+", where the plus touches the word. In "HDR10 +" the separator
            // already holds a space, so the flag stays off.
            if (text[i] == '+' && !tokens.empty() && separator.empty()) {
                tokens.back().PlusAfter = true;
            }
            separator.push_back(text[i]);
            ++i;
            continue;
        }
        Token token;
        token.Before = std::move(separator);
        // A moved-from string has an unspecified value, so it is cleared before it collects the
        // next separators.
        separator.clear();
        const std::size_t start = i;
        // Consumes at least one byte, because the branch above has already established that
        // text[i] is a word byte. This keeps the outer loop moving.
        while (i < text.size()) {
            std::size_t apostrophe = 0;
            if (IsWordByte(text, i)) {
                // An apostrophe stays inside a word only between two ASCII letters, so "Don't" is
                // one token while a quoted 'word' loses its quotes. Looking back at text[i - 1] is
                // valid because i is past start.
                ++i;
            } else if (i > start && IsAsciiLetter(text[i - 1]) && IsApostrophe(text, i, apostrophe) &&
                       i + apostrophe < text.size() && IsAsciiLetter(text[i + apostrophe])) {
                i += apostrophe;
            } else {
                break;
            }
        }
        token.Original = std::string(text.substr(start, i - start));
        // Plain ASCII words are lowered right here. Anything else, including a word with an
        // apostrophe, goes through TextFolding.
        bool ascii = true;
        for (const char c : token.Original) {
            if (!IsAsciiAlnum(c)) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            token.Text = token.Original;
            for (char& c : token.Text) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
        } else {
            // Folding may return several pieces; they are joined so that one token stays one
            // token.
            for (const auto& word : TextFolding::Words(token.Original)) token.Text += word;
        }
        // A token that folds to nothing is dropped, so Text is not empty in any token returned.
        if (!token.Text.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

// False for empty text, so callers need no separate check.
bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int32_t> ToNumber(std::string_view text) {
    // Nine digits give at most 999'999'999, which fits in 32 bits; a tenth could overflow.
    if (!IsDigits(text) || text.size() > 9) return std::nullopt;
    std::int32_t value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    return value;
}

// Digits are allowed but do not suffice: "HDR10" counts, "2010" does not. A byte outside ASCII
// makes the answer false, as its letter case is not examined.
bool IsAllUpper(std::string_view original) {
    bool letter = false;
    for (const char c : original) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') letter = true;
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return letter;
}

}  // namespace Tavro::Core::Previous::ReleaseTokens

namespace Tavro::Core::Previous {

namespace {

using ReleaseTokens::Token;
using ReleaseTokens::ToNumber;

bool OneOf(std::string_view text, std::initializer_list<std::string_view> values) {
    return std::find(values.begin(), values.end(), text) != values.end();
}

// A fixed set of words, looked up by hash.
class WordSet {
public:
    // Stores views and not copies, so the words have to outlive the set. String literals do.
    WordSet(std::initializer_list<std::string_view> words) : m_words(words.begin(), words.end()) {}
    bool Contains(std::string_view word) const { return m_words.contains(word); }

private:
    std::unordered_set<std::string_view> m_words;
};

// substr clamps to the text, so a text shorter than the prefix compares unequal and nothing is
// read past its end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Returns null past the end, which lets callers look one or two tokens ahead without checking the
// size. The pointer is valid only while the vector is unchanged.
const Token* At(const std::vector<Token>& tokens, std::size_t i) { return i < tokens.size() ? &tokens[i] : nullptr; }

// ---- resolution ----

std::optional<std::int32_t> ClassHeight(std::int32_t height) {
    // Must run from high to low, because the first class not above the height wins: 1088 gives
    // 1080 and 800 gives 720. A height below 240 has no class.
    static constexpr std::array<std::int32_t, 8> heights{4320, 2160, 1080, 720, 576, 480, 360, 240};
    for (const auto classHeight : heights) {
        if (height >= classHeight) return classHeight;
    }
    return std::nullopt;
}

// The nominal height a token names, or none.
std::optional<std::int32_t> HeightOfToken(std::string_view t) {
    if (t == "4k" || t == "uhd") return 2160;
    if (t == "8k") return 4320;
    if (t == "fullhd" || t == "fhd") return 1080;
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    // Something has to follow the three or four digits, so a bare "1080" or a year such as "2010"
    // is not taken for a resolution.
    if (digits >= 3 && digits <= 4 && digits < t.size()) {
        const auto height = ToNumber(t.substr(0, digits));
        const std::string_view rest = t.substr(digits);
        // Accepts "1080p", "1080i" and a frame rate of two or three digits as in "1080p60".
        if ((rest == "p" || rest == "i") ||
            (rest.size() >= 3 && rest[0] == 'p' && rest.size() <= 4 && ReleaseTokens::IsDigits(rest.substr(1)))) {
            return ClassHeight(*height);
        }
        // Width x height: 1920x1080.
        if (rest.size() >= 4 && rest[0] == 'x' && rest.size() <= 5 && ReleaseTokens::IsDigits(rest.substr(1))) {
            // Only the height after the "x" matters: "1920x800" is read as 800 and classed as 720.
            // The size limits above mean three or four digits here, so ToNumber has a value.
            return ClassHeight(*ToNumber(rest.substr(1)));
        }
    }
    return std::nullopt;
}

std::optional<std::string> LabelOfHeight(std::int32_t height) {
    // Labels and heights are paired by index, so ResolutionLabels must follow the order of this
    // array and hold no more entries than it does.
    for (std::size_t i = 0; i < FileNameFacts::ResolutionLabels.size(); ++i) {
        static constexpr std::array<std::int32_t, 8> heights{4320, 2160, 1080, 720, 576, 480, 360, 240};
        if (heights[i] == height) return std::string(FileNameFacts::ResolutionLabels[i]);
    }
    return std::nullopt;
}

std::optional<std::string> ResolutionOf(const std::vector<Token>& tokens) {
    for (const auto& token : tokens) {
        // The first token that names a height decides, even when a later one names a higher
        // resolution.
        if (const auto height = HeightOfToken(token.Text)) return LabelOfHeight(*height);
    }
    return std::nullopt;
}

// ---- codec ----

// The codec label a token (with the next one) names, and how many tokens it used.
std::optional<std::string_view> CodecAt(const std::vector<Token>& tokens, std::size_t i, std::size_t* used = nullptr) {
    const std::string_view t = tokens[i].Text;
    const Token* next = At(tokens, i + 1);
    if (used) *used = 1;
    // The indexes tie these branches to the order of CodecLabels; reordering that table changes
    // what each branch reports.
    if (OneOf(t, {"x265", "h265", "hevc", "hvc1"})) return FileNameFacts::CodecLabels[0];
    if (OneOf(t, {"x264", "h264", "avc", "avc1"})) return FileNameFacts::CodecLabels[1];
    if (OneOf(t, {"av1", "av01"})) return FileNameFacts::CodecLabels[2];
    if (OneOf(t, {"xvid", "divx", "dx50", "mpeg4"})) return FileNameFacts::CodecLabels[3];
    if (OneOf(t, {"mpeg2", "mpeg1", "mpg2", "mpeg"})) {
        // "MPEG-4" arrives as the two tokens "mpeg" and "4" and belongs with the xvid family.
        // "mpeg" with any other neighbour, or with none, takes the label of the older MPEG
        // formats.
        if (t == "mpeg" && next && next->Text == "4") {
            if (used) *used = 2;
            return FileNameFacts::CodecLabels[3];
        }
        if (t == "mpeg" && next && (next->Text == "2" || next->Text == "1") && used) *used = 2;
        return FileNameFacts::CodecLabels[4];
    }
    // "H.264" and "H 265" are split at the separator, so "h" counts only together with the number
    // behind it.
    if (t == "h" && next && (next->Text == "265" || next->Text == "264")) {
        if (used) *used = 2;
        return next->Text == "265" ? FileNameFacts::CodecLabels[0] : FileNameFacts::CodecLabels[1];
    }
    return std::nullopt;
}

std::optional<std::string> CodecOf(const std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (const auto label = CodecAt(tokens, i)) return std::string(*label);
    }
    return std::nullopt;
}

// ---- picture format ----

std::optional<std::string> PictureFormatOf(const std::vector<Token>& tokens) {
    // The position is the rank, and the highest rank found wins wherever it stands: "HDR10.DV" has
    // ranks 3 and 5 and yields "Dolby Vision". Index 0 means that nothing was found.
    static constexpr std::array<std::string_view, 6> labels{"", "HDR", "HLG", "HDR10", "HDR10+", "Dolby Vision"};
    std::size_t best = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i].Text;
        std::size_t rank = 0;
        if (OneOf(t, {"dv", "dovi", "dolbyvision"}) ||
            (t == "dolby" && At(tokens, i + 1) && tokens[i + 1].Text == "vision")) {
            rank = 5;
        } else if ((t == "hdr10" && tokens[i].PlusAfter) || t == "hdr10plus") {
            rank = 4;
        } else if (t == "hdr10") {
            rank = 3;
        } else if (t == "hlg") {
            rank = 2;
        } else if (t == "hdr") {
            // "HDR+" is treated as HDR10+, plain "HDR" as the lowest rank.
            rank = tokens[i].PlusAfter ? 4 : 1;
        }
        best = std::max(best, rank);
    }
    if (best == 0) return std::nullopt;
    return std::string(labels[best]);
}

// ---- audio ----

bool IsChannelTail(const Token* token) {
    // The separator has to be exactly one dot, so "5.1" qualifies but "5 1" and "5-1" do not.
    return token && token->Before == "." && (token->Text == "0" || token->Text == "1" || token->Text == "2");
}

bool IsChannelCount(std::string_view digit) { return OneOf(digit, {"1", "2", "5", "6", "7"}); }

// "5.1" after the audio token at `last` (embedded "DDP5.1" or separate "DTS.5.1"), or "".
std::string ChannelsAfter(const std::vector<Token>& tokens, std::size_t last) {
    const std::string_view t = tokens[last].Text;
    // The embedded form: "DDP5.1" is split into "ddp5" and "1", so the count is the last digit of
    // the codec token. The character before it must not be a digit, which keeps longer numbers
    // out. In "AC3.5.1" the 3 is no channel count, and the separate form below finds "5" and "1".
    if (!t.empty() && t.back() >= '0' && t.back() <= '9' && t.size() >= 2 &&
        !(t[t.size() - 2] >= '0' && t[t.size() - 2] <= '9')) {
        const std::string_view digit = t.substr(t.size() - 1);
        if (IsChannelCount(digit) && IsChannelTail(At(tokens, last + 1))) {
            return std::string(digit) + "." + tokens[last + 1].Text;
        }
    }
    const Token* count = At(tokens, last + 1);
    if (count && IsChannelCount(count->Text) && IsChannelTail(At(tokens, last + 2))) {
        return count->Text + "." + tokens[last + 2].Text;
    }
    return {};
}

// The audio codec label starting at token i, with the index of its last token.
std::optional<std::string> AudioAt(const std::vector<Token>& tokens, std::size_t i, std::size_t& last) {
    const std::string_view t = tokens[i].Text;
    // last tells the caller where to look for channels, so each branch that uses further tokens
    // has to move it along.
    last = i;
    // Accepts the bare name or the name plus one digit, as in "ddp5" from "DDP5.1".
    auto startsWithThenDigit = [&](std::string_view prefix) {
        return t == prefix ||
               (StartsWith(t, prefix) && t.size() == prefix.size() + 1 && t.back() >= '0' && t.back() <= '9');
    };
    if (startsWithThenDigit("truehd")) return std::string("TrueHD");
    // The longer DTS names are tested before plain "dts", which would otherwise claim them. For
    // "DTS-HD.MA.5.1" last ends on "ma", so the channels are read from "5" and "1".
    if (t == "dtshd" || (t == "dts" && At(tokens, i + 1) && tokens[i + 1].Text == "hd")) {
        if (t == "dts") last = i + 1;
        if (At(tokens, last + 1) && tokens[last + 1].Text == "ma") {
            ++last;
            return std::string("DTS-HD MA");
        }
        return std::string("DTS-HD");
    }
    // The colon is required in the split form, so a stray "x" after "DTS" does not turn it into
    // DTS:X.
    if (t == "dtsx" || (t == "dts" && At(tokens, i + 1) && tokens[i + 1].Text == "x" && tokens[i + 1].Before == ":")) {
        if (t == "dts") last = i + 1;
        return std::string("DTS:X");
    }
    if (startsWithThenDigit("dts")) return std::string("DTS");
    // Has to precede the AC3 line, because "DD+" is the token "dd" with PlusAfter set and would
    // match there as plain "dd".
    if (startsWithThenDigit("ddp") || startsWithThenDigit("eac3") ||
        (startsWithThenDigit("dd") && tokens[i].PlusAfter)) {
        return std::string("DD+");
    }
    if (startsWithThenDigit("ac3") || startsWithThenDigit("dd")) return std::string("AC3");
    if (startsWithThenDigit("aac")) return std::string("AAC");
    if (t == "mp3") return std::string("MP3");
    if (t == "flac") return std::string("FLAC");
    if (t == "opus") return std::string("Opus");
    if (t == "lpcm" || t == "pcm") return std::string("PCM");
    return std::nullopt;
}

std::optional<std::string> AudioOf(const std::vector<Token>& tokens) {
    // Atmos may stand anywhere in the name, even before the codec, so it is looked up first.
    const bool atmos = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.Text == "atmos"; });
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::size_t last = i;
        auto label = AudioAt(tokens, i, last);
        if (!label) continue;
        // Only these two labels take the suffix. In "TrueHD.Atmos.7.1" the label becomes "TrueHD
        // Atmos", the step below moves past "atmos", and the result is "TrueHD Atmos 7.1".
        if (atmos && (*label == "TrueHD" || *label == "DD+")) *label += " Atmos";
        if (At(tokens, last + 1) && tokens[last + 1].Text == "atmos") ++last;
        const std::string channels = ChannelsAfter(tokens, last);
        if (!channels.empty()) *label += " " + channels;
        return label;
    }
    // Reached when no token names a codec; Atmos is then the whole label.
    if (atmos) return std::string("Atmos");
    return std::nullopt;
}

// ---- languages ----

struct LanguageName {
    // Word is compared with folded token text; Code is the two-letter code reported for it.
    std::string_view Word;
    std::string_view Code;
};

// Words that name a language wherever they stand (folded forms).
constexpr std::array<LanguageName, 62> LanguageWords{{
    {"cz", "cs"},         {"cze", "cs"},      {"ces", "cs"},      {"czech", "cs"},      {"cesky", "cs"},
    {"cestina", "cs"},    {"czdab", "cs"},    {"czdabing", "cs"}, {"czdub", "cs"},      {"dabing", "cs"},
    {"sk", "sk"},         {"slo", "sk"},      {"slk", "sk"},      {"slovak", "sk"},     {"slovensky", "sk"},
    {"slovencina", "sk"}, {"skdab", "sk"},    {"skdabing", "sk"}, {"eng", "en"},        {"english", "en"},
    {"ger", "de"},        {"deu", "de"},      {"german", "de"},   {"deutsch", "de"},    {"fre", "fr"},
    {"fra", "fr"},        {"french", "fr"},   {"francais", "fr"}, {"spa", "es"},        {"esp", "es"},
    {"spanish", "es"},    {"espanol", "es"},  {"ita", "it"},      {"italian", "it"},    {"italiano", "it"},
    {"pol", "pl"},        {"polish", "pl"},   {"polski", "pl"},   {"hun", "hu"},        {"hungarian", "hu"},
    {"magyar", "hu"},     {"rus", "ru"},      {"russian", "ru"},  {"ukr", "uk"},        {"ukrainian", "uk"},
    {"jpn", "ja"},        {"japanese", "ja"}, {"kor", "ko"},      {"korean", "ko"},     {"dut", "nl"},
    {"nld", "nl"},        {"dutch", "nl"},    {"por", "pt"},      {"portuguese", "pt"}, {"swe", "sv"},
    {"swedish", "sv"},    {"chi", "zh"},      {"zho", "zh"},      {"chinese", "zh"},    {"hin", "hi"},
    {"hindi", "hi"},      {"endub", "en"},
}};

// Two-letter codes that count only in capitals after the title.
constexpr std::array<LanguageName, 10> CapitalCodes{{
    {"cs", "cs"},
    {"en", "en"},
    {"de", "de"},
    {"fr", "fr"},
    {"es", "es"},
    {"it", "it"},
    {"pl", "pl"},
    {"hu", "hu"},
    {"ru", "ru"},
    {"nl", "nl"},
}};

// Words that, placed after a language, say it is the language of the subtitles and not of the
// sound, as in "CZ titulky".
bool IsSubtitleWord(std::string_view t) {
    static const WordSet words{"tit", "titulky", "titles", "sub", "subs", "subtitles", "subtitle", "forced", "subbed"};
    return words.Contains(t);
}

// Language and subtitle word written as one token, as in "cztit". Such a token says nothing about
// the spoken language.
bool IsSubtitleTag(std::string_view t) {
    static const WordSet words{"cztit",  "cztitulky", "czsub", "czsubs", "sktit",  "sktitulky",
                               "engsub", "engsubs",   "ensub", "ensubs", "titulky"};
    return words.Contains(t);
}

// ---- season and episode ----

bool IsSeasonWord(std::string_view t) { return OneOf(t, {"season", "serie", "series", "rada", "sezona", "staffel"}); }
bool IsEpisodeWord(std::string_view t) { return OneOf(t, {"episode", "ep", "dil", "epizoda", "folge"}); }

// "s01e02", "s1e2e3": season and episode; "s01": season only.
bool ReadSeasonToken(std::string_view t, std::optional<std::int32_t>& season, std::optional<std::int32_t>& episode) {
    if (t.size() < 2 || t[0] != 's') return false;
    std::size_t i = 1;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // i stands one past the digits, so this allows one or two of them: 1 means none, 4 or more
    // means too many.
    if (i == 1 || i > 3) return false;
    const auto s = ToNumber(t.substr(1, i - 1));
    if (i == t.size()) {
        season = s;
        return true;
    }
    if (t[i] != 'e') return false;
    std::size_t j = i + 1;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    if (j == i + 1 || j - i - 1 > 3) return false;
    // What may follow: further episodes ("e03") only.
    std::size_t k = j;
    // "s01e02e03" passes and reports episode 2, the first. Anything else after the episode rejects
    // the whole token.
    while (k < t.size()) {
        if (t[k] != 'e') return false;
        std::size_t m = k + 1;
        while (m < t.size() && t[m] >= '0' && t[m] <= '9') ++m;
        if (m == k + 1) return false;
        k = m;
    }
    // The results are written only once the whole token has been accepted, so a rejected token
    // leaves both as they were.
    season = s;
    episode = ToNumber(t.substr(i + 1, j - i - 1));
    return true;
}

// "e05", "ep05".
std::optional<std::int32_t> ReadEpisodeToken(std::string_view t) {
    std::size_t start = 0;
    // "ep" has to be tried before "e": "ep05" starts with both, and cutting off only the "e" would
    // leave "p05", which is no number.
    if (StartsWith(t, "ep")) {
        start = 2;
    } else if (StartsWith(t, "e")) {
        start = 1;
    } else {
        return std::nullopt;
    }
    const std::string_view digits = t.substr(start);
    if (digits.empty() || digits.size() > 3 || !ReleaseTokens::IsDigits(digits)) return std::nullopt;
    return ToNumber(digits);
}

// "1x02".
bool ReadCrossToken(std::string_view t, std::optional<std::int32_t>& season, std::optional<std::int32_t>& episode) {
    const auto x = t.find('x');
    // At most two digits may precede the "x" and two or three must follow. This keeps out "x264"
    // (x at 0) and "1920x1080" (x at 4).
    if (x == std::string_view::npos || x == 0 || x > 2) return false;
    const std::string_view left = t.substr(0, x);
    const std::string_view right = t.substr(x + 1);
    if (!ReleaseTokens::IsDigits(left) || right.size() < 2 || right.size() > 3 || !ReleaseTokens::IsDigits(right)) {
        return false;
    }
    season = ToNumber(left);
    episode = ToNumber(right);
    return true;
}

// Accepts the null that At returns past the end, so callers can pass a neighbour unchecked.
bool IsSmallNumber(const Token* token, std::size_t maxDigits) {
    return token && ReleaseTokens::IsDigits(token->Text) && token->Text.size() <= maxDigits;
}

// ---- analysis ----

bool IsYearToken(const Token& token) {
    if (token.Text.size() != 4 || !ReleaseTokens::IsDigits(token.Text)) return false;
    const auto year = *ToNumber(token.Text);
    // The range keeps other four-digit numbers, such as 2160, from being read as years.
    return year >= 1900 && year <= 2099;
}

// Tags that end a title wherever they stand.
bool IsStrongTag(const std::vector<Token>& tokens, std::size_t i) {
    const Token& token = tokens[i];
    const std::string_view t = token.Text;
    if (HeightOfToken(t)) return true;
    // "mpeg" can be an ordinary word, so it ends a title only in capitals. The other codec names
    // do so in any spelling.
    if (CodecAt(tokens, i)) return t != "mpeg" || ReleaseTokens::IsAllUpper(token.Original);
    static const WordSet strongTags{"bluray",    "bdrip",    "brrip",     "bdremux", "remux",  "webrip",     "webdl",
                                    "hdtv",      "hdtvrip",  "dvdrip",    "dvd5",    "dvd9",   "hdrip",      "dvdscr",
                                    "hddvd",     "uhdrip",   "tvrip",     "satrip",  "vhsrip", "bdrip1080p", "10bit",
                                    "8bit",      "hdr10",    "hdr10plus", "dovi",    "truehd", "atmos",      "ddp",
                                    "eac3",      "ac3",      "aac",       "dts",     "dtshd",  "flac",       "hdcam",
                                    "camrip",    "telesync", "hdts",      "hsbs",    "czdab",  "czdabing",   "cztit",
                                    "cztitulky", "dabing",   "titulky",   "cz",      "czech",  "sk",         "eng"};
    if (strongTags.Contains(t)) return true;
    // "web" alone could belong to a title; followed by "dl" or "rip" it is clearly a source tag.
    if (t == "web" && At(tokens, i + 1) && OneOf(tokens[i + 1].Text, {"dl", "rip"})) return true;
    if (t == "hdr" && ReleaseTokens::IsAllUpper(token.Original)) return true;
    if (t == "dv" && ReleaseTokens::IsAllUpper(token.Original)) return true;
    return false;
}

// Release tags that may close a title without ending it: dropped from its end when written in capitals.
bool IsWeakTag(std::string_view t) {
    // Ordinary words and short codes that can be part of a title. Analyze drops them only from the
    // end of a title and only in capitals: "EXTENDED" goes, "Extended" stays.
    static const WordSet weakTags{"extended",   "unrated", "remastered", "proper", "repack", "internal", "limited",
                                  "multi",      "dual",    "web",        "dvd",    "bd",     "complete", "uncut",
                                  "directors",  "cut",     "dc",         "imax",   "hybrid", "rerip",    "retail",
                                  "subbed",     "dubbed",  "dub",        "sub",    "subs",   "final",    "readnfo",
                                  "theatrical", "en",      "de",         "fr",     "es",     "it",       "pl",
                                  "hu",         "ru",      "cs",         "nl",     "hd",     "sd",       "tv",
                                  "ts",         "cam",     "3d",         "sbs",    "ou"};
    return weakTags.Contains(t);
}

}  // namespace

namespace ReleaseTokens {

Analysis Analyze(std::string_view name) {
    Analysis a;
    a.Tokens = ReleaseTokens::Tokenize(name);
    // One flag per token, with the same indexes as Tokens.
    a.EpisodeTokens.assign(a.Tokens.size(), false);
    // A reference into the result, so Tokens must not be resized while the loop below runs.
    const auto& tokens = a.Tokens;
    auto consumed = [&](std::size_t first, std::size_t count) {
        for (std::size_t k = first; k < first + count && k < a.EpisodeTokens.size(); ++k) a.EpisodeTokens[k] = true;
    };
    // Index of the token at which the title ends. The first mark stands; later ones are ignored,
    // which is why the steps can mark freely.
    std::optional<std::size_t> marker;
    auto mark = [&](std::size_t i) {
        if (!marker) marker = i;
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i].Text;
        // Taken before this token is handled. It switches off the looser forms, "1x02" and "- 05",
        // once a season or an episode is known.
        const bool haveEpisodeInfo = a.Season || a.Episode;
        std::optional<std::int32_t> season;
        std::optional<std::int32_t> episode;

        // Stops applying once an episode is known. For "S01.E02" the first token gives only the
        // season, so the next token is tried as an episode and both are flagged.
        if (!a.Episode && ReadSeasonToken(t, season, episode)) {
            if (!a.Season) a.Season = season;
            if (episode) a.Episode = episode;
            // "S01 E02" and "S01E02-03"
            consumed(i, 1);
            if (!a.Episode) {
                if (const Token* next = At(tokens, i + 1)) {
                    if (auto e = ReadEpisodeToken(next->Text)) {
                        a.Episode = e;
                        consumed(i + 1, 1);
                    }
                }
            }
            // With a season token the title ends here: in "Show.S01E02.Name" the marker is 1 and
            // only "Show" is title.
            mark(i);
            continue;
        }
        if (!haveEpisodeInfo && ReadCrossToken(t, season, episode)) {
            a.Season = season;
            a.Episode = episode;
            consumed(i, 1);
            mark(i);
            continue;
        }
        if (!a.Season && IsSeasonWord(t)) {
            const Token* next = At(tokens, i + 1);
            const Token* previous = i > 0 ? &tokens[i - 1] : nullptr;
            // The ordinal form "1. serie", where the number comes first and the separator holds a
            // dot. The mark goes on the number, so it does not stay in the title. Without the dot,
            // as in "Top 10 Season 2", the 10 is left alone and the number after the word is used.
            if (IsSmallNumber(previous, 2) && tokens[i].Before.find('.') != std::string::npos) {
                a.Season = ToNumber(previous->Text);
                consumed(i - 1, 2);
                mark(i - 1);
                continue;
            }
            if (IsSmallNumber(next, 2)) {
                a.Season = ToNumber(next->Text);
                consumed(i, 2);
                mark(i);
                continue;
            }
        }
        if (!a.Episode && IsEpisodeWord(t)) {
            const Token* next = At(tokens, i + 1);
            const Token* previous = i > 0 ? &tokens[i - 1] : nullptr;
            // Same two forms as for seasons, with up to three digits: "12. dil" and "Episode 12".
            if (IsSmallNumber(previous, 3) && tokens[i].Before.find('.') != std::string::npos) {
                a.Episode = ToNumber(previous->Text);
                consumed(i - 1, 2);
                mark(i - 1);
                continue;
            }
            if (IsSmallNumber(next, 3)) {
                a.Episode = ToNumber(next->Text);
                consumed(i, 2);
                mark(i);
                continue;
            }
        }
        // A lone "e05" is trusted only after a season; in capitals, "E05", it stands by itself.
        // The first token is exempt, so a name cannot lose its whole title to it.
        if (!a.Episode && i > 0) {
            if (auto e = ReadEpisodeToken(t); e && (a.Season || ReleaseTokens::IsAllUpper(tokens[i].Original))) {
                a.Episode = e;
                consumed(i, 1);
                mark(i);
                continue;
            }
        }
        if (!haveEpisodeInfo && i > 0 && IsSmallNumber(&tokens[i], 3) && !IsYearToken(tokens[i]) &&
            tokens[i].Before.find('-') != std::string::npos && tokens[i].Before.find(' ') != std::string::npos) {
            // "Show - 05": an episode number after a spaced dash.
            const Token* next = At(tokens, i + 1);
            // The number has to end the name, or be followed by a bracket or a release tag, as in
            // "Show - 05 [1080p]". With ordinary words behind it, it stays part of the title.
            if (!next || next->Before.find_first_of("[(") != std::string::npos || IsStrongTag(tokens, i + 1)) {
                a.Episode = ToNumber(t);
                consumed(i, 1);
                mark(i);
                continue;
            }
        }
        // A year at the very start is taken as title, so a name that begins with "2012" keeps it.
        if (!a.Year && i > 0 && IsYearToken(tokens[i])) {
            const Token* next = At(tokens, i + 1);
            // A year followed by another year belongs to the title ("Blade Runner 2049 2017").
            if (!(next && IsYearToken(*next))) {
                if (!marker || *marker == i) {
                    a.Year = ToNumber(t);
                    mark(i);
                    continue;
                }
                // The title has already ended at an earlier token. A year still counts up to three
                // tokens further on: "Movie.1080p.2010" has its marker at 1 and the year at 2.
                // Later numbers are ignored, and the marker does not move.
                if (!marker || i < *marker + 4) a.Year = ToNumber(t);
            }
        }
        // Reached by tokens that gave no season, episode or title-ending year.
        if (IsStrongTag(tokens, i)) mark(i);
    }

    // Without a marker the whole name is title. For "Movie.EXTENDED.2010" the marker is 2, the
    // weak tag in front of it is dropped and the end becomes 1.
    std::size_t end = marker.value_or(tokens.size());
    // Keep at least one word: "IT.2017" is a title, not a language tag.
    while (end > 1 && IsWeakTag(tokens[end - 1].Text) && ReleaseTokens::IsAllUpper(tokens[end - 1].Original)) --end;
    a.TitleEnd = end;
    return a;
}

}  // namespace ReleaseTokens

namespace {

using ReleaseTokens::Analysis;
using ReleaseTokens::Analyze;

std::string TitleText(const Analysis& a) {
    std::string title;
    for (std::size_t i = 0; i < a.TitleEnd; ++i) {
        const Token& token = a.Tokens[i];
        // A bare hyphen is kept, so "Spider-Man" stays whole; other separators become one space.
        // The separators before the first word are not written.
        if (!title.empty()) title += token.Before == "-" ? "-" : " ";
        title += token.Original;
    }
    return title;
}

std::optional<std::string> LanguageOfAnalysis(const Analysis& a) {
    const auto& tokens = a.Tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i].Text;
        // Has to come before the lookup and skip just this token, so that a spoken language named
        // elsewhere can still be found.
        if (IsSubtitleTag(t)) continue;
        // Built once, on the first call. Its views point into the constant table, which lives as
        // long as the program.
        static const std::unordered_map<std::string_view, std::string_view> languageCodes = [] {
            std::unordered_map<std::string_view, std::string_view> codes;
            for (const auto& entry : LanguageWords) codes.emplace(entry.Word, entry.Code);
            return codes;
        }();
        std::optional<std::string_view> code;
        if (const auto found = languageCodes.find(t); found != languageCodes.end()) code = found->second;
        // Two-letter codes are also everyday words, so they need capitals and a place behind the
        // title: "IT" in "IT.2017" is not Italian, while "IT" after the year is.
        if (!code && i >= a.TitleEnd && t.size() == 2 && ReleaseTokens::IsAllUpper(tokens[i].Original)) {
            for (const auto& entry : CapitalCodes) {
                if (entry.Word == t) {
                    code = entry.Code;
                    break;
                }
            }
        }
        if (!code) continue;
        // In "EN.CZ.titulky" the result is "en". Were "cz" the only language, it would be skipped
        // and none reported.
        if (const Token* next = At(tokens, i + 1); next && IsSubtitleWord(next->Text)) continue;
        return std::string(*code);
    }
    return std::nullopt;
}

bool MatchesKindTokens(std::int32_t kind, const std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i].Text;
        const bool capitals = ReleaseTokens::IsAllUpper(tokens[i].Original);
        switch (kind) {
            case FileNameFacts::CameraKind:
                if (OneOf(t, {"cam", "camrip", "hdcam", "hqcam", "hdts", "telesync", "tsrip", "hdtc", "telecine",
                              "screener", "dvdscr", "bdscr", "webscr", "pdvd", "predvd"})) {
                    return true;
                }
                // These short forms count only in capitals. A final ".ts" extension does not get
                // here, since BaseName has removed it.
                if (capitals && OneOf(t, {"ts", "tc", "scr"})) return true;
                break;
            case FileNameFacts::StereoKind:
                if (OneOf(t, {"3d", "sbs", "hsbs", "fsbs", "halfsbs", "hou", "halfou", "htab", "mvc", "anaglyph"})) {
                    return true;
                }
                break;
            case FileNameFacts::ExtrasKind:
                if (OneOf(t, {"sample", "trailer", "teaser", "featurette", "extras", "bonus"})) return true;
                // The one entry that spans two tokens: "making" counts only with "of" behind it.
                if (t == "making" && At(tokens, i + 1) && tokens[i + 1].Text == "of") return true;
                break;
            default:
                // An unknown kind matches nothing, whatever the tokens are.
                return false;
        }
    }
    return false;
}

// Maps short codes in a language preference to the two-letter code used elsewhere here, so that
// "cze" and "cz" both compare equal to "cs".
struct LanguageAlias {
    std::string_view Alias;
    std::string_view Code;
};

constexpr std::array<LanguageAlias, 22> PreferenceAliases{{
    {"cz", "cs"},  {"cze", "cs"}, {"ces", "cs"}, {"slo", "sk"}, {"slk", "sk"}, {"eng", "en"},
    {"ger", "de"}, {"deu", "de"}, {"fre", "fr"}, {"fra", "fr"}, {"spa", "es"}, {"esp", "es"},
    {"ita", "it"}, {"pol", "pl"}, {"hun", "hu"}, {"rus", "ru"}, {"ukr", "uk"}, {"jpn", "ja"},
    {"jp", "ja"},  {"kor", "ko"}, {"dut", "nl"}, {"nld", "nl"},
}};

}  // namespace

ParsedTitle FileNameFacts::ParseTitle(std::string_view name) {
    const Analysis a = Analyze(name);
    ParsedTitle parsed;
    // Built from the original spelling, so letter case and accents survive.
    parsed.Title = TitleText(a);
    parsed.Year = a.Year;
    parsed.Season = a.Season;
    parsed.Episode = a.Episode;
    return parsed;
}

std::optional<std::string> FileNameFacts::MediaLabelOf(std::string_view name) {
    const auto analysis = Analyze(name);
    const auto& tokens = analysis.Tokens;
    std::string label;
    auto add = [&](const std::optional<std::string>& part) {
        // A missing part is skipped together with its space, so the label has no double or leading
        // blanks. The order of the add calls is the order in the label.
        if (!part || part->empty()) return;
        if (!label.empty()) label += ' ';
        label += *part;
    };
    add(ResolutionOf(tokens));
    add(CodecOf(tokens));
    add(PictureFormatOf(tokens));
    add(AudioOf(tokens));
    if (auto language = LanguageOfAnalysis(analysis)) {
        // Plain ASCII arithmetic is enough, because the codes come from the tables above and are
        // lower-case letters.
        for (char& c : *language) c = static_cast<char>(c - 'a' + 'A');
        add(language);
    }
    // No facts at all gives no value, not an empty string.
    if (label.empty()) return std::nullopt;
    return label;
}

std::optional<std::string> FileNameFacts::LanguageOf(std::string_view name) {
    return LanguageOfAnalysis(Analyze(name));
}

// Turns a preference such as "cs-CZ" into the code that LanguageOf reports. An empty result means
// no usable preference: blank text, characters other than letters, or words such as "none".
std::string FileNameFacts::NormalizeLanguage(std::string_view value) {
    std::string text = TextFolding::Fold(value);
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    text = text.substr(begin, end - begin + 1);
    const auto cut = text.find_first_of("-_");
    // Only the language part counts: "pt_BR" becomes "pt". If the separator comes first, nothing
    // is left and the next check returns empty.
    if (cut != std::string::npos) text = text.substr(0, cut);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return {};
    if (OneOf(text, {"und", "unknown", "none", "off", "zxx", "mul"})) return {};
    for (const auto& alias : PreferenceAliases) {
        if (alias.Alias == text) return std::string(alias.Code);
    }
    for (const auto& entry : LanguageWords) {
        // Full names only, for example "czech" to "cs"; short codes are left to the alias table
        // above.
        if (entry.Word == text && entry.Word.size() > 3) return std::string(entry.Code);
    }
    // An unlisted code of up to eight letters is returned as it is, so "sk" stays "sk". A longer
    // word is not accepted as a language code.
    if (text.size() > 8) return {};
    return text;
}

std::string FileNameFacts::NormalizeLanguage(const std::optional<std::string>& value) {
    // The explicit string_view picks the other overload. A plain std::string converts to either
    // parameter type, so the call would be ambiguous.
    return value ? NormalizeLanguage(std::string_view(*value)) : std::string();
}

std::optional<std::string> FileNameFacts::ResolutionLabelOf(std::string_view name) {
    // Needs tokens only, so a resolution is found wherever it stands, even inside the title.
    return ResolutionOf(ReleaseTokens::Tokenize(name));
}

std::optional<std::string> FileNameFacts::CodecLabelOf(std::string_view name) {
    return CodecOf(ReleaseTokens::Tokenize(name));
}

// True for each of the picture formats, so "HLG" and "Dolby Vision" count as well as "HDR".
bool FileNameFacts::IsHdr(std::string_view name) { return PictureFormats::LabelOf(name).has_value(); }

bool FileNameFacts::MatchesKind(std::int32_t kind, std::string_view text) {
    // Returns before the text is tokenised. The check relies on CameraKind being the lowest kind
    // and ExtrasKind the highest.
    if (kind < CameraKind || kind > ExtrasKind) return false;
    return MatchesKindTokens(kind, ReleaseTokens::Tokenize(text));
}

std::optional<NumberPair> FileNameFacts::ParseNumbers(const IStreamItem& item) {
    const ParsedTitle parsed = ParseTitle(item.Name());
    // A season is required, the episode is not: "Show.S02" gives 2 and 0, while "Show - 05" has
    // only an episode and gives nothing.
    if (!parsed.Season) return std::nullopt;
    return NumberPair{*parsed.Season, parsed.Episode.value_or(0)};
}

std::optional<NumberPair> FileNameFacts::ParseNumbers(const std::shared_ptr<const IStreamItem>& item) {
    // A null item is treated like a name without numbers.
    if (!item) return std::nullopt;
    return ParseNumbers(*item);
}

std::optional<std::string> PictureFormats::LabelOf(std::string_view name) {
    return PictureFormatOf(ReleaseTokens::Tokenize(name));
}

}  // namespace Tavro::Core::Previous

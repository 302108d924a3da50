/*
 * Turns lists of known release words into one fixed hash table while compiling, so that
 * classifying a word at run time costs a hash and a short probe. Build feeds each list through
 * Add, which packs the word into a numeric key, finds its slot and merges its class bits and
 * language index there. Lookup walks the same probe path over the finished, read-only table, so
 * both sides must use the same key, hash and step. LanguageCode turns the stored index back into
 * text through the list that CodeIndex searched. A bad list entry stops the build instead of
 * giving a wrong answer later.
 */
#include "core/search/ReleaseWords.h"

#include <array>
#include <iterator>
#include <stdexcept>

namespace Tavro::Core::ReleaseWords {

namespace {

struct Listed {
    std::string_view Word;
    std::string_view Code;  // language code, "" for none
};

// Entries in this and the following lists must be in folded form, lower case without diacritics,
// because Lookup compares them byte for byte with folded text. An entry with a capital would never
// match.
constexpr std::string_view StrongTags[] = {
    "bluray", "bdrip", "brrip",   "bdremux",  "remux",  "webrip",     "webdl",     "hdtv",  "hdtvrip", "dvdrip",
    "dvd5",   "dvd9",  "hdrip",   "dvdscr",   "hddvd",  "uhdrip",     "tvrip",     "satrip", "vhsrip", "bdrip1080p",
    "10bit",  "8bit",  "hdr10",   "hdr10plus", "dovi",  "truehd",     "atmos",     "ddp",   "eac3",    "ac3",
    "aac",    "dts",   "dtshd",   "flac",     "hdcam",  "camrip",     "telesync",  "hdts",  "hsbs",    "czdab",
    "czdabing", "cztit", "cztitulky", "dabing", "titulky", "cz",      "czech",     "sk",    "eng"};

constexpr std::string_view WeakTags[] = {
    "extended", "unrated", "remastered", "proper", "repack", "internal", "limited", "multi",   "dual",  "web",
    "dvd",      "bd",      "complete",   "uncut",  "directors", "cut",   "dc",      "imax",    "hybrid", "rerip",
    "retail",   "subbed",  "dubbed",     "dub",    "sub",    "subs",     "final",   "readnfo", "theatrical", "en",
    "de",       "fr",      "es",         "it",     "pl",     "hu",       "ru",      "cs",      "nl",    "hd",
    "sd",       "tv",      "ts",         "cam",    "3d",     "sbs",      "ou"};

// A word may stand in several lists and then carries the classes of all of them: "titulky" ends up
// with StrongTag, SubtitleWord and SubtitleTag.
constexpr std::string_view SubtitleWords[] = {"tit",  "titulky",   "titles",   "sub",   "subs",
                                                        "subtitles", "subtitle", "forced", "subbed"};

constexpr std::string_view SubtitleTags[] = {"cztit",  "cztitulky", "czsub", "czsubs", "sktit", "sktitulky",
                                                        "engsub", "engsubs",   "ensub", "ensubs", "titulky"};

constexpr std::string_view SeasonWords[] = {"season", "serie", "series", "rada", "sezona", "staffel"};
constexpr std::string_view EpisodeWords[] = {"episode", "ep", "dil", "epizoda", "folge"};

// Words that name a language wherever they stand.
constexpr std::array<Listed, 62> LanguageWords{{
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
constexpr std::string_view CapitalCodes[] = {"cs", "en", "de", "fr", "es", "it", "pl", "hu", "ru", "nl"};

constexpr std::string_view HevcWords[] = {"x265", "h265", "hevc", "hvc1"};
constexpr std::string_view H264Words[] = {"x264", "h264", "avc", "avc1"};
constexpr std::string_view Av1Words[] = {"av1", "av01"};
constexpr std::string_view XvidWords[] = {"xvid", "divx", "dx50", "mpeg4"};
constexpr std::string_view MpegWords[] = {"mpeg2", "mpeg1", "mpg2", "mpeg"};

constexpr std::string_view CameraWords[] = {"cam",      "camrip", "hdcam",  "hqcam",  "hdts",
                                                       "telesync", "tsrip",  "hdtc",   "telecine", "screener",
                                                       "dvdscr",   "bdscr",  "webscr", "pdvd",   "predvd"};
// Listed in lower case although they count only in capitals. The table sees folded text, so a
// caller has to check the written form itself. "ts" is also a weak tag and gets both classes.
constexpr std::string_view CameraCapitalWords[] = {"ts", "tc", "scr"};
constexpr std::string_view StereoWords[] = {"3d",  "sbs",    "hsbs", "fsbs", "halfsbs",
                                                       "hou", "halfou", "htab", "mvc",  "anaglyph"};
constexpr std::string_view ExtrasWords[] = {"sample", "trailer", "teaser", "featurette", "extras", "bonus"};

// Every language code of LanguageWords and CapitalCodes, by index.
constexpr std::string_view Codes[] = {"cs", "sk", "en", "de", "fr", "es", "it", "pl", "hu", "hi",
                                                 "ru", "uk", "ja", "ko", "nl", "pt", "sv", "zh"};

// Gives the position in Codes, so "cs" is 0 and "en" is 2. Being consteval, the throw can't happen
// at run time: a code missing from Codes is a compile error.
consteval std::int8_t CodeIndex(std::string_view code) {
    for (std::size_t i = 0; i < std::size(Codes); ++i) {
        if (Codes[i] == code) return static_cast<std::int8_t>(i);
    }
    throw std::logic_error("unknown language code");
}

// A word of at most 16 bytes as two numbers; words hold no NUL bytes, so equal keys are equal words.
struct Key {
    std::uint64_t Low = 0;
    std::uint64_t High = 0;
    bool operator==(const Key&) const = default;
};

// Callers must check the length first: beyond 16 bytes the shift for High would reach 64, which is
// undefined. "ts" gives Low 0x7374 and High 0, while the last two letters of "remastered" go to
// High as 0x6465.
constexpr Key KeyOf(std::string_view word) {
    // Byte k at bits 8k of its half: built in registers (no store and reload of a partial word).
    Key key;
    const std::size_t low = word.size() < 8 ? word.size() : 8;
    for (std::size_t i = 0; i < low; ++i) key.Low |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    for (std::size_t i = 8; i < word.size(); ++i) {
        key.High |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * (i - 8));
    }
    return key;
}

constexpr std::size_t TableBits = 9;
// Must stay a power of two, since the probe wraps with a mask of TableSize - 1. The lists hold
// fewer than 260 entries, repeats included, so free slots remain among the 512, and a search for
// an unknown word needs one to end.
constexpr std::size_t TableSize = std::size_t{1} << TableBits;
constexpr std::size_t MaxWordSize = 16;

constexpr std::size_t SlotOf(const Key& key) {
    std::uint64_t h = key.Low * 0x9E3779B97F4A7C15ULL ^ key.High * 0xC2B2AE3D27D4EB4FULL;
    // Brings high bits down before the second multiplication, whose carries only move upwards, so
    // that the top bits taken below depend on the whole key.
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ULL;
    // Keeps the top 9 bits, a slot from 0 to 511.
    return static_cast<std::size_t>(h >> (64 - TableBits));
}

struct Slot {
    Key WordKey;
    WordInfo Info;
    // Tells a free slot from a taken one; a free slot ends a probe.
    bool Used = false;
};

using Table = std::array<Slot, TableSize>;

// Probes from the hashed slot to the word's own entry or the first free slot, so a repeated word
// shares one entry instead of taking another.
consteval void Add(Table& table, std::string_view word, std::uint32_t classes, std::int8_t language = -1) {
    if (word.empty() || word.size() > MaxWordSize) throw std::logic_error("word too long");
    const Key key = KeyOf(word);
    std::size_t slot = SlotOf(key);
    while (table[slot].Used && !(table[slot].WordKey == key)) slot = (slot + 1) & (TableSize - 1);
    Slot& entry = table[slot];
    if (entry.Used && language >= 0 && entry.Info.Language >= 0 && entry.Info.Language != language) {
        throw std::logic_error("a word with two languages");
    }
    entry.Used = true;
    entry.WordKey = key;
    entry.Info.Classes |= classes;
    // A listing without a language leaves an earlier one in place, so "cz" keeps its StrongTag bit
    // and gains the index of "cs" whichever list is added first.
    if (language >= 0) entry.Info.Language = language;
}

template <std::size_t N>
consteval void AddAll(Table& table, const std::string_view (&words)[N], std::uint32_t classes) {
    for (const auto word : words) Add(table, word, classes);
}

consteval Table Build() {
    Table table{};
    AddAll(table, StrongTags, StrongTag);
    AddAll(table, WeakTags, WeakTag);
    AddAll(table, SubtitleWords, SubtitleWord);
    AddAll(table, SubtitleTags, SubtitleTag);
    AddAll(table, SeasonWords, SeasonWord);
    AddAll(table, EpisodeWords, EpisodeWord);
    for (const auto& entry : LanguageWords) Add(table, entry.Word, LanguageWord, CodeIndex(entry.Code));
    for (const auto code : CapitalCodes) Add(table, code, CapitalCode, CodeIndex(code));
    AddAll(table, HevcWords, CodecHevc);
    AddAll(table, H264Words, CodecH264);
    AddAll(table, Av1Words, CodecAv1);
    AddAll(table, XvidWords, CodecXvid);
    AddAll(table, MpegWords, CodecMpeg);
    AddAll(table, CameraWords, CameraWord);
    AddAll(table, CameraCapitalWords, CameraCapitals);
    AddAll(table, StereoWords, StereoWord);
    AddAll(table, ExtrasWords, ExtrasWord);
    // A language word and a capital code share the one Language index: no word may be both.
    for (const auto& slot : table) {
        // Stricter than the check in Add, which accepts a repeated word when both languages agree;
        // here even that stops the build.
        if ((slot.Info.Classes & LanguageWord) && (slot.Info.Classes & CapitalCode)) {
            throw std::logic_error("a language word that is also a capital code");
        }
    }
    return table;
}

constexpr Table Words = Build();

}  // namespace

WordInfo Lookup(std::string_view folded) {
    // The upper bound also keeps KeyOf within its 16 bytes. No listed word is longer, so a longer
    // text is certainly unknown.
    if (folded.empty() || folded.size() > MaxWordSize) return {};
    const Key key = KeyOf(folded);
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & (TableSize - 1)) {
        const Slot& entry = Words[slot];
        // Entries are never removed, so a free slot proves the word absent: Add would have used
        // it.
        if (!entry.Used) return {};
        if (entry.WordKey == key) return entry.Info;
    }
}

std::string_view LanguageCode(std::int8_t index) {
    // Covers the -1 of a word without a language, which yields an empty view.
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(Codes)) return {};
    return Codes[static_cast<std::size_t>(index)];
}

}  // namespace Tavro::Core::ReleaseWords

// The file-name facts against their previous implementation (PreviousFileNameFacts), on the
// benchmark's release names and on names mixed from every word the facts know, in random letter
// case and with random separators, brackets and non-ASCII letters: every fact must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/ReleaseNames.h"
#include "core/search/FileNameFacts.h"
#include "core/testing/InMemoryStreamItem.h"
#include "core/tests/algos/PreviousFileNameFacts.h"

namespace Tavro::Core {
namespace {

// Words the facts read, and words around them.
const std::vector<std::string>& Vocabulary() {
    // Parts such as "H", "264", "DTS", "HD" and "MA" stand beside whole forms, so that random
    // separators can join them into "H.264" or "DTS-HD". Others, such as "10800p" and "x1080",
    // hold a resolution's digits inside a longer word. The list is built once, on the first call,
    // and callers get a reference to it.
    static const std::vector<std::string> words{
        // resolution
        "4K", "UHD", "8K", "FullHD", "FHD", "2160p", "1080p", "1080i", "720p", "576p", "480p", "360p", "240p", "4320p",
        "1920x1080", "3840x2160", "1280x720", "1000p", "999p", "10800p", "p60", "1080p60", "x1080",
        // codecs
        "x265", "h265", "HEVC", "hvc1", "x264", "H264", "AVC", "avc1", "AV1", "av01", "XviD", "DivX", "DX50", "MPEG4",
        "MPEG2", "mpeg1", "mpg2", "MPEG", "mpeg", "H", "h", "265", "264", "4", "2", "1",
        // picture
        "DV", "dv", "DoVi", "DolbyVision", "Dolby", "Vision", "HDR10", "HDR10+", "HDR10Plus", "HLG", "HDR", "HDR+", "hdr",
        // audio
        "TrueHD", "TrueHD7", "DTS-HD", "DTSHD", "DTS", "HD", "MA", "DTS:X", "DTSX", "X", "DTS5", "DDP", "DDP5", "DD+",
        "DD5", "DD", "EAC3", "eac36", "AC3", "AC35", "AAC", "AAC2", "MP3", "FLAC", "Opus", "LPCM", "PCM", "Atmos", "5.1",
        "7.1", "2.0", "6.1", "0", "5", "6", "7", "9",
        // languages and subtitles
        "CZ", "cz", "CZE", "ces", "czech", "cesky", "česky", "čeština", "CZdab", "czdabing", "czdub", "dabing", "SK",
        "sk", "slo", "slk", "slovak", "slovensky", "slovenčina", "skdab", "skdabing", "ENG", "eng", "English", "GER",
        "deu", "German", "Deutsch", "fre", "fra", "French", "Français", "spa", "esp", "Spanish", "Español", "ita",
        "Italian", "italiano", "pol", "Polish", "polski", "hun", "Hungarian", "magyar", "rus", "Russian", "ukr",
        "Ukrainian", "jpn", "Japanese", "kor", "Korean", "dut", "nld", "Dutch", "por", "Portuguese", "swe", "Swedish",
        "chi", "zho", "Chinese", "hin", "Hindi", "EnDub", "CS", "EN", "DE", "FR", "ES", "IT", "PL", "HU", "RU", "NL",
        "cs", "en", "de", "tit", "titulky", "titles", "sub", "subs", "SUBS", "subtitles", "subtitle", "forced", "subbed",
        "CZtit", "cztitulky", "czsub", "czsubs", "sktit", "sktitulky", "engsub", "engsubs", "ensub", "ensubs",
        // seasons and episodes
        "S01E02", "s1e2", "S01", "S1", "E02", "e5", "Ep05", "ep", "EP", "S01E02E03", "S01E02-03", "1x02", "10x103",
        "Season", "season", "serie", "série", "series", "řada", "rada", "sezona", "Staffel", "Episode", "episode", "dil",
        "díl", "epizoda", "Folge", "01", "05", "12", "123", "1234", "S100", "S01E1234", "s01x", "S01EE",
        // years
        "1999", "2017", "2049", "1899", "2100", "2024", "1968",
        // release tags
        "BluRay", "BDRip", "BRRip", "BDRemux", "REMUX", "WEBRip", "WEB-DL", "WEBDL", "WEB", "web", "DL", "Rip", "HDTV",
        "HDTVRip", "DVDRip", "DVD5", "DVD9", "HDRip", "DVDScr", "HDDVD", "UHDRip", "TVRip", "SATRip", "VHSRip",
        "BDRip1080p", "10bit", "8bit", "HDCAM", "CAMRip", "TeleSync", "HDTS", "HSBS", "EXTENDED", "Extended", "UNRATED",
        "REMASTERED", "PROPER", "REPACK", "INTERNAL", "LIMITED", "MULTI", "DUAL", "DVD", "BD", "COMPLETE", "UNCUT",
        "DIRECTORS", "CUT", "DC", "IMAX", "HYBRID", "RERIP", "RETAIL", "SUBBED", "DUBBED", "DUB", "SUB", "FINAL",
        "READNFO", "THEATRICAL", "SD", "TV", "TS", "ts", "CAM", "cam", "3D", "SBS", "OU",
        // kinds
        "hqcam", "tsrip", "hdtc", "telecine", "screener", "bdscr", "webscr", "pdvd", "predvd", "TC", "SCR", "fsbs",
        "halfsbs", "hou", "halfou", "htab", "mvc", "anaglyph", "sample", "Sample", "trailer", "teaser", "featurette",
        "extras", "bonus", "making", "of",
        // titles and groups
        "The", "Office", "Dune", "Part", "Two", "Pelíšky", "Přátelé", "Šakalí", "léta", "Kolja", "Spider", "Man", "Matrix",
        "Charlotte's", "Charlotte’s", "Straße", "Æon", "Ĳssel", "東京", "Москва", "SPARKS", "RARBG", "NTb", "FGT", "LOL",
        "und", "unknown", "none", "off", "zxx", "mul", "jp"};
    return words;
}

// Names mixed from the vocabulary, in a fixed pseudo-random sequence.
std::vector<std::string> MixedNames(std::size_t count) {
    // The bounds given to random.Next below are written out as numbers: 15 for these separators, 9
    // for the extensions and 10 for the prefixes. They must change together with the arrays, since
    // a larger bound could read past the end and a smaller one would leave the last entries out.
    // The dot is listed twice and so has two chances in fifteen.
    static const char* separators[] = {".", " ", "-", "_", " - ", ".", "+", "(", ") ", " [", "] ", ":", ", ", ".-.", "×"};
    static const char* extensions[] = {"", ".mkv", ".MP4", ".avi", ".srt", ".txt", ".nfo", ".m2ts", "."};
    // Three of the ten entries are empty, so about three names in ten start directly with a word.
    // The others put bracketed tags, blanks or a folder path, with either kind of slash, in front
    // of it.
    static const char* prefixes[] = {"", "", "", "[Group] ", "  ", "_", "[very long tag that is more than forty chars] ",
                                     "folder/", "C:\\films\\", "[]"};
    const auto& words = Vocabulary();
    // Being a local, the sequence starts over on each call, so a name that fails comes up again on
    // the next run.
    Bench::Sequence random;
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        std::string name = prefixes[random.Next(10)];
        // Gives 1 to 12 words. Separators go only between words, so a name of one word has none.
        const std::uint32_t length = 1 + random.Next(12);
        for (std::uint32_t k = 0; k < length; ++k) {
            if (k > 0) name += separators[random.Next(15)];
            // A copy, because the letter case is changed in place below and the shared vocabulary
            // must stay as it is.
            std::string word = words[random.Next(static_cast<std::uint32_t>(words.size()))];
            // One word in six or so becomes upper case and one in six lower case; the other four
            // outcomes keep the spelling of the list.
            switch (random.Next(6)) {
                case 0:
                    for (char& c : word) {
                        // Only ASCII letters are changed. The bytes of other letters lie outside
                        // this range, so "česky" becomes "čESKY" and its UTF-8 stays valid.
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                    }
                    break;
                case 1:
                    for (char& c : word) {
                        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                    }
                    break;
                default: break;
            }
            name += word;
        }
        name += extensions[random.Next(9)];
        names.push_back(std::move(name));
    }
    // Cut names: invalid UTF-8 at the end and in the middle.
    for (std::size_t n = 0; n < count / 10; ++n) {
        // Copied and not referenced, because push_back may move the vector's storage, and
        // reserve(count) leaves no room for these extra names.
        std::string name = names[n];
        // Removes a single byte at the middle. If it belongs to a letter of several bytes, a
        // broken sequence remains; otherwise the name just loses one character. Names of up to
        // three bytes are added unchanged.
        if (name.size() > 3) name.erase(name.size() / 2, 1);
        names.push_back(std::move(name));
    }
    // Edge cases that the mixing does not make certain: nothing at all, only blanks, only an
    // extension, only a tag. With count 20000 the result holds 20000 + 2000 + 4 = 22004 names.
    names.push_back("");
    names.push_back("   ");
    names.push_back(".mkv");
    names.push_back("[tag]");
    return names;
}

// Asks both implementations for each fact of one name. The EXPECT checks go on after a mismatch,
// so one run shows all the facts that differ for this name; callers look at HasFailure() to stop.
void ExpectSameFacts(const std::string& name) {
    const ParsedTitle parsed = FileNameFacts::ParseTitle(name);
    const ParsedTitle previous = Previous::FileNameFacts::ParseTitle(name);
    EXPECT_EQ(parsed.Title, previous.Title) << name;
    EXPECT_EQ(parsed.Year, previous.Year) << name;
    EXPECT_EQ(parsed.Season, previous.Season) << name;
    EXPECT_EQ(parsed.Episode, previous.Episode) << name;
    EXPECT_EQ(FileNameFacts::MediaLabelOf(name), Previous::FileNameFacts::MediaLabelOf(name)) << name;
    EXPECT_EQ(FileNameFacts::LanguageOf(name), Previous::FileNameFacts::LanguageOf(name)) << name;
    // The whole file name is passed as if it were a language value, which also tries long and odd
    // input on the normaliser.
    EXPECT_EQ(FileNameFacts::NormalizeLanguage(name), Previous::FileNameFacts::NormalizeLanguage(name)) << name;
    EXPECT_EQ(FileNameFacts::ResolutionLabelOf(name), Previous::FileNameFacts::ResolutionLabelOf(name)) << name;
    EXPECT_EQ(FileNameFacts::CodecLabelOf(name), Previous::FileNameFacts::CodecLabelOf(name)) << name;
    EXPECT_EQ(FileNameFacts::IsHdr(name), Previous::FileNameFacts::IsHdr(name)) << name;
    EXPECT_EQ(PictureFormats::LabelOf(name), Previous::PictureFormats::LabelOf(name)) << name;
    // Kinds 1 to 3 can match a name; 0 and 4 lie just outside and must be answered alike too.
    for (std::int32_t kind = 0; kind <= 4; ++kind) {
        EXPECT_EQ(FileNameFacts::MatchesKind(kind, name), Previous::FileNameFacts::MatchesKind(kind, name))
            << kind << " " << name;
    }
    const Testing::InMemoryStreamItem item("k", name, 1, std::nullopt);
    const auto numbers = FileNameFacts::ParseNumbers(item);
    const auto previousNumbers = Previous::FileNameFacts::ParseNumbers(item);
    // Both sides must agree on whether there are numbers before either is dereferenced. ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_EQ(numbers.has_value(), previousNumbers.has_value()) << name;
    if (numbers) {
        EXPECT_EQ(numbers->First, previousNumbers->First) << name;
        EXPECT_EQ(numbers->Second, previousNumbers->Second) << name;
    }
}

// The facts in another order: those that read only the texts first, then the others (the facts
// reuse what they read of the name asked last).
void ExpectSameFactsTextsFirst(const std::string& name) {
    // Starts with the resolution where ExpectSameFacts starts with the title, so an answer that
    // depended on what was read earlier for the same name would show up in one of the two.
    EXPECT_EQ(FileNameFacts::ResolutionLabelOf(name), Previous::FileNameFacts::ResolutionLabelOf(name)) << name;
    EXPECT_EQ(FileNameFacts::IsHdr(name), Previous::FileNameFacts::IsHdr(name)) << name;
    EXPECT_EQ(FileNameFacts::LanguageOf(name), Previous::FileNameFacts::LanguageOf(name)) << name;
    EXPECT_EQ(FileNameFacts::CodecLabelOf(name), Previous::FileNameFacts::CodecLabelOf(name)) << name;
    EXPECT_EQ(FileNameFacts::MediaLabelOf(name), Previous::FileNameFacts::MediaLabelOf(name)) << name;
    EXPECT_EQ(FileNameFacts::ParseTitle(name).Title, Previous::FileNameFacts::ParseTitle(name).Title) << name;
    // Asks for the language a second time, now that the title and the media label have been read
    // in between; the answer must not have changed.
    EXPECT_EQ(FileNameFacts::LanguageOf(name), Previous::FileNameFacts::LanguageOf(name)) << name;
}

TEST(FileNameFactsDifferential, BenchmarkNamesGiveThePreviousFacts) {
    for (const auto& file : Bench::MakeFiles(3000)) {
        ExpectSameFacts(file.Name);
        // Ends at the first name with a mismatch, as thousands of further names could repeat the
        // same one.
        if (HasFailure()) return;
    }
}

TEST(FileNameFactsDifferential, MixedNamesGiveThePreviousFacts) {
    for (const auto& name : MixedNames(20000)) {
        ExpectSameFacts(name);
        if (HasFailure()) return;
    }
    // A separate pass over the names, so that the first fact asked of a name is a different one
    // than in the loop above.
    for (const auto& name : MixedNames(5000)) {
        ExpectSameFactsTextsFirst(name);
        if (HasFailure()) return;
    }
}

TEST(FileNameFactsDifferential, EveryWordAloneAndAfterATitleGivesThePreviousFacts) {
    for (const auto& word : Vocabulary()) {
        // Places each word alone, at the end, between a year and an extension, before a language,
        // after an episode and before a subtitle word. The plus sign turns "HDR10" into "HDR10+"
        // and "DD" into "DD+". With "CZ" the last form reads "Film CZ titulky", where the language
        // belongs to the subtitles.
        for (const std::string& name : {word, "Film " + word, "Film.2019." + word + ".mkv", "Film " + word + " CZ",
                                        "Show.S01E02." + word + "-GRP", word + "+", "Film " + word + " titulky"}) {
            ExpectSameFacts(name);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace Tavro::Core

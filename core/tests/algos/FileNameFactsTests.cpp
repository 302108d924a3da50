/*
 * Pins down, with fixed examples, what is read from a file name: title, year and episode numbers,
 * picture and sound facts, language, kind and the combined label. Two parameterised tables run
 * each name through the matching functions, and single tests cover the label texts, kinds,
 * language codes and numbers of stream items. An empty optional stands for a fact the name does
 * not tell. The last test feeds broken names to these readers and to the neighbouring name
 * helpers, where only the absence of exceptions and a stable key count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/lists/NearDuplicateGrouping.h"
#include "core/search/FileNameFacts.h"
#include "core/search/StreamNames.h"
#include "core/testing/InMemoryStreamItem.h"

namespace Tavro::Core {
namespace {

using std::nullopt;
using Opt = std::optional<std::string>;
using OptInt = std::optional<std::int32_t>;

// One name with the title and numbers expected from it. Title is plain text because it is compared
// even when nothing is found, in which case it is empty; the numbers are optional, so a missing
// season differs from season 0.
struct ParseCase {
    const char* Name;
    const char* Title;
    OptInt Year;
    OptInt Season;
    OptInt Episode;
};

class ParseTitleTable : public ::testing::TestWithParam<ParseCase> {};

// The name is added to each message, since the numbered parameter alone would not tell which row
// failed.
TEST_P(ParseTitleTable, ReadsTitleYearSeasonEpisode) {
    const auto& c = GetParam();
    const ParsedTitle parsed = FileNameFacts::ParseTitle(c.Name);
    EXPECT_EQ(parsed.Title, c.Title) << c.Name;
    EXPECT_EQ(parsed.Year, c.Year) << c.Name;
    EXPECT_EQ(parsed.Season, c.Season) << c.Name;
    EXPECT_EQ(parsed.Episode, c.Episode) << c.Name;
}

// The last of several years counts and earlier ones stay in the title: "Blade.Runner.2049.2017"
// gives "Blade Runner 2049" and 2017. A number that opens the name is title, so "1917.1080p" has
// no year. Words that could be tags stay when they belong to the title, as "Web" does in
// "Charlottes.Web.2006". Dots become spaces but the hyphen of "Spider-Man" remains, and folders
// and a leading bracketed tag are dropped. "S02E01E02" gives the first episode, 1, and "s1e2 show"
// has an empty title, as nothing precedes the numbers.
INSTANTIATE_TEST_SUITE_P(
    ReleaseNames, ParseTitleTable,
    ::testing::Values(ParseCase{"The.Office.US.S05E14.720p.HDTV.x264-LOL.mkv", "The Office US", nullopt, 5, 14},
                      ParseCase{"Dune.Part.Two.2024.2160p.UHD.BluRay.REMUX.DV.HDR10.HEVC.TrueHD.Atmos.7.1-FGT.mkv",
                                "Dune Part Two", 2024, nullopt, nullopt},
                      ParseCase{"Pelíšky (1999) CZ dabing.avi", "Pelíšky", 1999, nullopt, nullopt},
                      ParseCase{"Blade.Runner.2049.2017.1080p.BluRay.x264.DTS-HD.MA.5.1-GRP.mkv", "Blade Runner 2049",
                                2017, nullopt, nullopt},
                      ParseCase{"2001.A.Space.Odyssey.1968.720p.mkv", "2001 A Space Odyssey", 1968, nullopt, nullopt},
                      ParseCase{"2012.2009.1080p.mkv", "2012", 2009, nullopt, nullopt},
                      ParseCase{"1917.1080p.mkv", "1917", nullopt, nullopt, nullopt},
                      ParseCase{"IT.2017.1080p.BluRay.x265.mkv", "IT", 2017, nullopt, nullopt},
                      ParseCase{"Charlottes.Web.2006.720p.mkv", "Charlottes Web", 2006, nullopt, nullopt},
                      ParseCase{"Spider-Man.No.Way.Home.2021.EXTENDED.1080p.WEBRip.x265-RARBG.mp4",
                                "Spider-Man No Way Home", 2021, nullopt, nullopt},
                      ParseCase{"Movie.2015.MULTI.1080p.mkv", "Movie", 2015, nullopt, nullopt},
                      ParseCase{"Show.2019.S01E02.1080p.mkv", "Show", 2019, 1, 2},
                      ParseCase{"s1e2 show.mkv", "", nullopt, 1, 2},
                      ParseCase{"Sherlock S01 E02 720p CZ SK.mkv", "Sherlock", nullopt, 1, 2},
                      ParseCase{"Westworld.S02E01E02.2160p.mkv", "Westworld", nullopt, 2, 1},
                      ParseCase{"Friends.S05.COMPLETE.1080p.WEB-DL.DDP5.1.H.264-NTb", "Friends", nullopt, 5, nullopt},
                      ParseCase{"Show.1x02.HDTV.XviD-GRP.avi", "Show", nullopt, 1, 2},
                      ParseCase{"Show Season 2 Episode 3.mkv", "Show", nullopt, 2, 3},
                      ParseCase{"Přátelé 1. série 05. díl CZ.avi", "Přátelé", nullopt, 1, 5},
                      ParseCase{"Ordinace série 3 díl 12.avi", "Ordinace", nullopt, 3, 12},
                      ParseCase{"Cestmir 2. rada 7. dil.mp4", "Cestmir", nullopt, 2, 7},
                      ParseCase{"[SubsPlease] Spy x Family - 05 (1080p) [ABCD1234].mkv", "Spy x Family", nullopt,
                                nullopt, 5},
                      ParseCase{"Mandalorian E05 1080p.mkv", "Mandalorian", nullopt, nullopt, 5},
                      ParseCase{"/media/films/Kolja.1996.DVDRip.CZ.EN.avi", "Kolja", 1996, nullopt, nullopt},
                      ParseCase{"Just a title", "Just a title", nullopt, nullopt, nullopt},
                      ParseCase{"", "", nullopt, nullopt, nullopt}));

// Label is the text joined from the other facts and from the sound format, which has no column of
// its own. It is empty as an optional, not as a text, when the name tells none of them.
struct FactsCase {
    const char* Name;
    Opt Resolution;
    Opt Codec;
    Opt Picture;
    Opt Language;
    Opt Label;
};

class FactsTable : public ::testing::TestWithParam<FactsCase> {};

TEST_P(FactsTable, ReadsTheFileFacts) {
    const auto& c = GetParam();
    EXPECT_EQ(FileNameFacts::ResolutionLabelOf(c.Name), c.Resolution) << c.Name;
    EXPECT_EQ(FileNameFacts::CodecLabelOf(c.Name), c.Codec) << c.Name;
    EXPECT_EQ(PictureFormats::LabelOf(c.Name), c.Picture) << c.Name;
    // IsHdr needs no column: it must be true exactly when a picture format is found, which
    // includes "Dolby Vision" and "HLG".
    EXPECT_EQ(FileNameFacts::IsHdr(c.Name), c.Picture.has_value()) << c.Name;
    EXPECT_EQ(FileNameFacts::LanguageOf(c.Name), c.Language) << c.Name;
    EXPECT_EQ(FileNameFacts::MediaLabelOf(c.Name), c.Label) << c.Name;
}

// Resolutions are mapped to fixed steps: "4K" gives 2160p, "8K" gives 4320p, and "1440p", "1080i"
// and "1920x1080" all give 1080p. With both DV and HDR10 in a name, Dolby Vision wins. The first
// language counts, so "CZ.EN" gives cs, but one followed by "titulky" describes subtitles:
// "ENG.CZ.titulky" gives en, and "CZ.titulky" alone gives none. Short words that open a name, such
// as "It" and "De", are no language, while "FR" after the year is. The label runs resolution,
// codec, picture, sound, language, the last in capitals.
INSTANTIATE_TEST_SUITE_P(
    ReleaseNames, FactsTable,
    ::testing::Values(
        FactsCase{"Dune.Part.Two.2024.2160p.UHD.BluRay.REMUX.DV.HDR10.HEVC.TrueHD.Atmos.7.1-FGT.mkv", "2160p", "HEVC",
                  "Dolby Vision", nullopt, "2160p HEVC Dolby Vision TrueHD Atmos 7.1"},
        FactsCase{"Blade.Runner.2049.2017.1080p.BluRay.x264.DTS-HD.MA.5.1-GRP.mkv", "1080p", "H264", nullopt, nullopt,
                  "1080p H264 DTS-HD MA 5.1"},
        FactsCase{"Friends.S05.1080p.WEB-DL.DDP5.1.H.264-NTb", "1080p", "H264", nullopt, nullopt, "1080p H264 DD+ 5.1"},
        FactsCase{"Matrix.1999.1920x1080.HDR10+.DDP.Atmos.mkv", "1080p", nullopt, "HDR10+", nullopt,
                  "1080p HDR10+ DD+ Atmos"},
        FactsCase{"Film.2020.4K.HDR.H.265.AAC.2.0.CZ.mkv", "2160p", "HEVC", "HDR", "cs", "2160p HEVC HDR AAC 2.0 CS"},
        FactsCase{"Film.2020.1080i.HLG.mkv", "1080p", nullopt, "HLG", nullopt, "1080p HLG"},
        FactsCase{"Film.2020.1440p.AV1.Opus.mkv", "1080p", "AV1", nullopt, nullopt, "1080p AV1 Opus"},
        FactsCase{"Old.Film.1980.576p.MPEG-2.AC3.mkv", "576p", "MPEG", nullopt, nullopt, "576p MPEG AC3"},
        FactsCase{"Kolja.1996.DVDRip.XviD.CZ.EN.avi", nullopt, "XVID", nullopt, "cs", "XVID CS"},
        FactsCase{"Show.S01E01.480p.DivX.avi", "480p", "XVID", nullopt, nullopt, "480p XVID"},
        FactsCase{"Clip.360p.mp4", "360p", nullopt, nullopt, nullopt, "360p"},
        FactsCase{"Clip.240p.mp4", "240p", nullopt, nullopt, nullopt, "240p"},
        FactsCase{"Space.8K.Demo.mkv", "4320p", nullopt, nullopt, nullopt, "4320p"},
        FactsCase{"Movie.2010.1080P.X264.mkv", "1080p", "H264", nullopt, nullopt, "1080p H264"},
        FactsCase{"IT.2017.1080p.BluRay.x265.ENG.CZ.titulky.mkv", "1080p", "HEVC", nullopt, "en", "1080p HEVC EN"},
        FactsCase{"Film.2010.CZ.titulky.mkv", nullopt, nullopt, nullopt, nullopt, nullopt},
        FactsCase{"Film.2010.SK.dabing.mkv", nullopt, nullopt, nullopt, "sk", "SK"},
        FactsCase{"Film.2010.czdab.mkv", nullopt, nullopt, nullopt, "cs", "CS"},
        FactsCase{"Film 2010 (German) DL.mkv", nullopt, nullopt, nullopt, "de", "DE"},
        FactsCase{"It.Follows.2014.mkv", nullopt, nullopt, nullopt, nullopt, nullopt},
        FactsCase{"De.Niro.Story.2010.mkv", nullopt, nullopt, nullopt, nullopt, nullopt},
        FactsCase{"Film.2010.FR.1080p.mkv", "1080p", nullopt, nullopt, "fr", "1080p FR"},
        FactsCase{"Home.Video.mp4", nullopt, nullopt, nullopt, nullopt, nullopt}));

TEST(FileNameFactsTest, LabelsAreTheFilterTexts) {
    // Every label must be recognised when it stands in a name itself, so that a filter text and
    // the fact read from a file can be compared directly. Going through the list covers a label
    // added later without a change here.
    for (const auto& label : FileNameFacts::ResolutionLabels) {
        const std::string name = "Film." + std::string(label) + ".mkv";
        EXPECT_EQ(FileNameFacts::ResolutionLabelOf(name), std::string(label));
    }
    EXPECT_EQ(FileNameFacts::CodecLabelOf("a.x265.mkv"), "HEVC");
    EXPECT_EQ(FileNameFacts::CodecLabelOf("a.AVC.mkv"), "H264");
    EXPECT_EQ(FileNameFacts::CodecLabelOf("a.AV1.mkv"), "AV1");
    EXPECT_EQ(FileNameFacts::CodecLabelOf("a.XviD.avi"), "XVID");
    EXPECT_EQ(FileNameFacts::CodecLabelOf("a.MPEG2.mpg"), "MPEG");
    // A codec without a label gives no value instead of its raw name.
    EXPECT_EQ(FileNameFacts::CodecLabelOf("a.VP9.webm"), nullopt);
}

TEST(FileNameFactsTest, KindsTable) {
    struct Case {
        std::int32_t Kind;
        const char* Name;
        bool Matches;
    };
    // "TS" counts inside the name but not as the extension, so "Film.2023.TS.XviD.avi" matches
    // kind 1 and "Film.2023.ts" does not. "Cats" must not match through its last two letters. The
    // final three rows use names that would match kind 1 or 3, which shows that the numbers 0, 4
    // and -1 match nothing whatever the name.
    const Case cases[] = {
        {1, "Film.2023.CAM.x264.mkv", true},
        {1, "Film.2023.HDTS.mkv", true},
        {1, "Film.2023.TS.XviD.avi", true},
        {1, "Film.2023.1080p.mkv", false},
        {1, "Film.2023.ts", false},
        {1, "Cats.2019.mkv", false},
        {2, "Avatar.2009.3D.HSBS.1080p.mkv", true},
        {2, "Avatar.2009.1080p.mkv", false},
        {3, "Film.2010.sample.mkv", true},
        {3, "Film.2010.Making.Of.mkv", true},
        {3, "Film.2010.mkv", false},
        {0, "Film.CAM.mkv", false},
        {4, "Film.CAM.mkv", false},
        {-1, "Film.sample.mkv", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameFacts::MatchesKind(c.Kind, c.Name), c.Matches) << c.Kind << c.Name;
}

TEST(FileNameFactsTest, NormalizeLanguageTable) {
    // Codes of two or three letters, language names and country forms end in one code: "CZ", "cze"
    // and "Czech" all give "cs". A region after a hyphen or underscore is cut off, as "en_US"
    // gives "en", and blanks around a code are ignored. "und", "-" and "12" name no language and
    // give an empty text, whereas "fil" passes through as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"cs", "cs"},  {"CZ", "cs"}, {"cze", "cs"},    {"Czech", "cs"}, {"cs-CZ", "cs"},   {"en_US", "en"},
        {"ENG", "en"}, {"sk", "sk"}, {"slovak", "sk"}, {"  de ", "de"}, {"", ""},          {"   ", ""},
        {"und", ""},   {"-", ""},    {"12", ""},       {"fil", "fil"},  {"čeština", "cs"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(FileNameFacts::NormalizeLanguage(std::string_view(input)), expected) << input;
    }
    // An absent value gives the same empty text as an unknown language, so callers have one case
    // to test for.
    EXPECT_EQ(FileNameFacts::NormalizeLanguage(std::optional<std::string>()), "");
    EXPECT_EQ(FileNameFacts::NormalizeLanguage(std::optional<std::string>("CZE")), "cs");
}

TEST(FileNameFactsTest, ParseNumbersOfItems) {
    using Testing::InMemoryStreamItem;
    const auto episode = std::make_shared<InMemoryStreamItem>("k1", "Show.S02E07.720p.mkv", 1, nullopt);
    const auto season = std::make_shared<InMemoryStreamItem>("k2", "Show.S03.Complete.mkv", 1, nullopt);
    const auto film = std::make_shared<InMemoryStreamItem>("k3", "Film.2010.mkv", 1, nullopt);
    EXPECT_EQ(FileNameFacts::ParseNumbers(*episode), (NumberPair{2, 7}));
    // A season without an episode gives 0 as the second number, so {3, 0} means the whole of
    // season 3. A name with neither gives no pair at all, which the film below shows.
    EXPECT_EQ(FileNameFacts::ParseNumbers(std::shared_ptr<const IStreamItem>(season)), (NumberPair{3, 0}));
    EXPECT_EQ(FileNameFacts::ParseNumbers(*film), nullopt);
    // A null pointer is accepted and gives no numbers.
    EXPECT_EQ(FileNameFacts::ParseNumbers(std::shared_ptr<const IStreamItem>()), nullopt);
}

TEST(FileNameFactsTest, MalformedNamesNeverThrow) {
    // Holds stray and cut UTF-8 bytes, unclosed or empty brackets, separators alone and markers
    // without their numbers. "9999999999x1080" starts with a number too large for 32 bits. The
    // first literal is split because "abc" are hexadecimal digits and would otherwise be read as
    // part of the escape before them.
    const std::string cases[] = {"\x80\x80" "abc",  "\xff\xfe\xfd",  "\xc1\x97Movie", "[",       "[]",
                                 "[unclosed tag", "-",                "S",              "s01e",    "S999E9999",
                                 "9999999999x1080", "E",              "..--__  ",       "\xe2\x80\x99",
                                 "Show - ",       "Season",           "dil 5",          "+HDR10+"};
    for (const auto& name : cases) {
        // The results are thrown away through the void casts, as no particular answer is asked for
        // on such names.
        EXPECT_NO_THROW({
            (void)FileNameFacts::ParseTitle(name);
            (void)FileNameFacts::MediaLabelOf(name);
            (void)FileNameFacts::LanguageOf(name);
            (void)FileNameFacts::MatchesKind(1, name);
            (void)StreamNames::Tag(name);
            (void)StreamNames::BaseName(name);
            (void)NearDuplicateGrouping::NormalizeKey(name);
        }) << name;
        // Making a key from a key must change nothing, so a stored key can go through KeyFor again
        // and still find the same entry, even when it came from broken bytes.
        const std::string key = RecentStreams::KeyFor(name);
        EXPECT_EQ(RecentStreams::KeyFor(key), key) << name;
    }
}

}  // namespace
}  // namespace Tavro::Core

#pragma once

// The file-name facts as they were before they were rewritten for speed, kept unchanged as the
// reference that the current ones are compared with on many generated names.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/IStreamItem.h"
#include "core/search/ParsedTitle.h"

namespace Tavro::Core::Previous {

class FileNameFacts {
public:
    // The resolution class labels, largest first (nominal heights 4320 to 240 lines).
    static constexpr std::array<std::string_view, 8> ResolutionLabels{"4320p", "2160p", "1080p", "720p",
                                                                      "576p",  "480p",  "360p",  "240p"};
    // The video codec labels: HEVC (H.265), H264 (AVC), AV1, XVID (MPEG-4 Visual) and MPEG
    // (MPEG-1/2).
    static constexpr std::array<std::string_view, 5> CodecLabels{"HEVC", "H264", "AV1", "XVID", "MPEG"};

    // The kinds of MatchesKind (the search kind setting): camera recordings, 3-D releases,
    // samples and extras.
    static constexpr std::int32_t CameraKind = 1;
    static constexpr std::int32_t StereoKind = 2;
    static constexpr std::int32_t ExtrasKind = 3;

    // Title, year, season and episode of a file name or a typed title; never fails (a name that
    // gives no title yields an empty Title). Season and episode forms: S01E02 (also S1E2, S01 E02,
    // S01E02E03, S01E02-03), 1x02, S01 or "Season 1" alone, E05/Ep 5/"Episode 5" alone, the Czech
    // "1. série"/"série 1"/"2. řada" and "5. díl"/"díl 5", and " - 05" after a title.
    static ParsedTitle ParseTitle(std::string_view name);

    // A short media label: resolution, codec, picture format, audio and language as far as the
    // name tells them ("2160p HEVC HDR10 DTS-HD MA 5.1 CS"); none when it tells none.
    static std::optional<std::string> MediaLabelOf(std::string_view name);

    // The audio language the name marks, as a two-letter code ("cs", "en", ...): the first language
    // tag (CZ, SK, ENG, "czech", "dabing", ...), skipping tags that mark subtitles ("CZ titulky",
    // "ENG subs"); none when there is none. Two-letter codes other than CZ and SK count only when
    // written in capitals after the title.
    static std::optional<std::string> LanguageOf(std::string_view name);

    // The language code used for filtering from a stored language preference: lower case,
    // two-letter where one is known ("CZE", "czech", "cs-CZ" -> "cs"); "" for none, blank or
    // unusable text.
    static std::string NormalizeLanguage(std::string_view value);
    static std::string NormalizeLanguage(const std::string& value) {
        return NormalizeLanguage(std::string_view(value));
    }
    static std::string NormalizeLanguage(const char* value) {
        return value ? NormalizeLanguage(std::string_view(value)) : std::string();
    }
    static std::string NormalizeLanguage(const std::optional<std::string>& value);

    // One of ResolutionLabels, or none. Reads "1080p"/"1080i" tags (heights between classes count
    // as the class below), "4K"/"UHD", "8K", "FullHD" and "1920x1080" forms.
    static std::optional<std::string> ResolutionLabelOf(std::string_view name);
    // One of CodecLabels, or none.
    static std::optional<std::string> CodecLabelOf(std::string_view name);
    // True when the name marks a high-dynamic-range file (HDR, HDR10, HDR10+, Dolby Vision, HLG).
    static bool IsHdr(std::string_view name);
    // True when the text is of the kind (CameraKind, StereoKind, ExtrasKind); false for any other kind.
    static bool MatchesKind(std::int32_t kind, std::string_view text);
    // The season and episode of the item's name (episode 0 for a whole season); none when the name
    // has no season.
    static std::optional<NumberPair> ParseNumbers(const IStreamItem& item);
    static std::optional<NumberPair> ParseNumbers(const std::shared_ptr<const IStreamItem>& item);
};

class PictureFormats {
public:
    // The strongest picture format the name marks, or none; FileNameFacts::IsHdr(n) holds exactly
    // when this gives a label.
    static std::optional<std::string> LabelOf(std::string_view name);
};

namespace ReleaseTokens {
struct Token {
    std::string Text;        // folded: lower case, no diacritics, apostrophes dropped
    std::string Original;    // as written
    std::string Before;      // the separator characters before it ("" for the first token)
    bool PlusAfter = false;  // a '+' follows directly ("HDR10+", "DD+")
};

// The name without its folder and without a known media or subtitle extension.
std::string_view BaseName(std::string_view name);

// The tokens of the base name: runs of letters and digits (an apostrophe between letters stays in
// the word). A leading "[group]" tag is skipped when `skipLeadingTag` is set.
std::vector<Token> Tokenize(std::string_view name, bool skipLeadingTag = true);

bool IsDigits(std::string_view text);
// The number of an all-digit text of at most 9 digits.
std::optional<std::int32_t> ToNumber(std::string_view text);
bool IsAllUpper(std::string_view original);

// A release name read once: its tokens, where its title ends, and the year, season and episode it
// names (with the tokens that named the season and episode).
struct Analysis {
    std::vector<Token> Tokens;
    std::size_t TitleEnd = 0;  // tokens [0, TitleEnd) hold the title
    std::optional<std::int32_t> Year;
    std::optional<std::int32_t> Season;
    std::optional<std::int32_t> Episode;
    std::vector<bool> EpisodeTokens;
};

Analysis Analyze(std::string_view name);
}  // namespace ReleaseTokens

}  // namespace Tavro::Core::Previous

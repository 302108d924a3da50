/*
 * Splits a release-style file name into tokens and reads from them the title, year, season and
 * episode, the resolution, codec, picture format and audio, and the language. The functions that
 * take a name go through Read, which keeps the last name's tokens for the thread, and then scan
 * those tokens from left to right. Analyze makes one pass that fills in the numbers and finds
 * where the title ends; NameReading::Analysed runs it on first need. Word classes must be set
 * before Analyze or a class test runs, which is why those callers ask Read to classify.
 */
#include "core/search/FileNameFacts.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <utility>

#include "core/search/ReleaseTokens.h"
#include "core/search/ReleaseWords.h"
#include "core/search/TextFolding.h"

namespace Tavro::Core {

namespace {

using ReleaseTokens::Token;
using ReleaseTokens::ToNumber;

bool OneOf(std::string_view text, std::initializer_list<std::string_view> values) {
    return std::find(values.begin(), values.end(), text) != values.end();
}

using Tokens = std::span<const Token>;
using namespace ReleaseWords;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

const Token* At(Tokens tokens, std::size_t i) { return i < tokens.size() ? &tokens[i] : nullptr; }

// ---- resolution ----

std::optional<std::int32_t> ClassHeight(std::int32_t height) {
    // Heights run downwards, so the first one not above the input wins: 1088 becomes 1080, 800
    // becomes 720, and anything below 240 has no class.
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
    // Digits that make up the whole token do not count, so a bare "1080" or a year in a title is
    // not taken for a resolution. "1080p60" has the rest "p60" and gives 1080.
    if (digits >= 3 && digits <= 4 && digits < t.size()) {
        const auto height = ToNumber(t.substr(0, digits));
        const std::string_view rest = t.substr(digits);
        if ((rest == "p" || rest == "i") ||
            (rest.size() >= 3 && rest[0] == 'p' && rest.size() <= 4 && ReleaseTokens::IsDigits(rest.substr(1)))) {
            return ClassHeight(*height);
        }
        // Width x height: 1920x1080.
        if (rest.size() >= 4 && rest[0] == 'x' && rest.size() <= 5 && ReleaseTokens::IsDigits(rest.substr(1))) {
            // The height after the x decides, not the width: "1920x800" gives 800 and so class
            // 720.
            return ClassHeight(*ToNumber(rest.substr(1)));
        }
    }
    return std::nullopt;
}

std::optional<std::string> LabelOfHeight(std::int32_t height) {
    for (std::size_t i = 0; i < FileNameFacts::ResolutionLabels.size(); ++i) {
        // Must run parallel to ResolutionLabels, since the index found here picks the label.
        // Heights are compared exactly, so the argument has to be a class height, not a raw
        // picture height.
        static constexpr std::array<std::int32_t, 8> heights{4320, 2160, 1080, 720, 576, 480, 360, 240};
        if (heights[i] == height) return std::string(FileNameFacts::ResolutionLabels[i]);
    }
    return std::nullopt;
}

std::optional<std::string> ResolutionOf(Tokens tokens) {
    for (const auto& token : tokens) {
        if (const auto height = HeightOfToken(token.Text)) return LabelOfHeight(*height);
    }
    return std::nullopt;
}

// ---- codec ----

// The codec label a token (with the next one) names, and how many tokens it used.
std::optional<std::string_view> CodecAt(Tokens tokens, std::size_t i, std::size_t* used = nullptr) {
    const std::string_view t = tokens[i].Text;
    const Token* next = At(tokens, i + 1);
    if (used) *used = 1;
    const std::uint32_t classes = tokens[i].Classes;
    if (classes & CodecHevc) return FileNameFacts::CodecLabels[0];
    if (classes & CodecH264) return FileNameFacts::CodecLabels[1];
    if (classes & CodecAv1) return FileNameFacts::CodecLabels[2];
    if (classes & CodecXvid) return FileNameFacts::CodecLabels[3];
    if (classes & CodecMpeg) {
        // "MPEG-4" arrives as two tokens and shares the label of the CodecXvid class, so this pair
        // is tested before the plain MPEG label. "MPEG-2" and "MPEG-1" keep the MPEG label and
        // just count the digit as used.
        if (t == "mpeg" && next && next->Text == "4") {
            if (used) *used = 2;
            return FileNameFacts::CodecLabels[3];
        }
        if (t == "mpeg" && next && (next->Text == "2" || next->Text == "1") && used) *used = 2;
        return FileNameFacts::CodecLabels[4];
    }
    if (t == "h" && next && (next->Text == "265" || next->Text == "264")) {
        if (used) *used = 2;
        return next->Text == "265" ? FileNameFacts::CodecLabels[0] : FileNameFacts::CodecLabels[1];
    }
    return std::nullopt;
}

std::optional<std::string> CodecOf(Tokens tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (const auto label = CodecAt(tokens, i)) return std::string(*label);
    }
    return std::nullopt;
}

// ---- picture format ----

std::optional<std::string> PictureFormatOf(Tokens tokens) {
    static constexpr std::array<std::string_view, 6> labels{"", "HDR", "HLG", "HDR10", "HDR10+", "Dolby Vision"};
    // best is both a rank and an index into labels; 0 means nothing was found. The whole name is
    // scanned because it may carry several tags: "HDR10" and "DV" rank 3 and 5, and the result is
    // "Dolby Vision" in either order.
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
            rank = tokens[i].PlusAfter ? 4 : 1;
        }
        best = std::max(best, rank);
    }
    if (best == 0) return std::nullopt;
    return std::string(labels[best]);
}

// ---- audio ----

bool IsChannelTail(const Token* token) {
    return token && token->Before == "." && (token->Text == "0" || token->Text == "1" || token->Text == "2");
}

// 3 and 4 are left out, so the digit that ends "ac3", "eac3" or "mp3" is not read as a channel
// count.
bool IsChannelCount(std::string_view digit) { return OneOf(digit, {"1", "2", "5", "6", "7"}); }

// "5.1" after the audio token at `last` (embedded "DDP5.1" or separate "DTS.5.1"), or "".
std::string ChannelsAfter(Tokens tokens, std::size_t last) {
    const std::string_view t = tokens[last].Text;
    // The embedded form needs a single digit after a non-digit: "ddp5" followed by a dot and "1"
    // gives "5.1". The separate form below takes the count and the tail from the next two tokens.
    if (!t.empty() && t.back() >= '0' && t.back() <= '9' && t.size() >= 2 &&
        !(t[t.size() - 2] >= '0' && t[t.size() - 2] <= '9')) {
        const std::string_view digit = t.substr(t.size() - 1);
        if (IsChannelCount(digit) && IsChannelTail(At(tokens, last + 1))) {
            return std::string(digit) + "." + std::string(tokens[last + 1].Text);
        }
    }
    const Token* count = At(tokens, last + 1);
    if (count && IsChannelCount(count->Text) && IsChannelTail(At(tokens, last + 2))) {
        return std::string(count->Text) + "." + std::string(tokens[last + 2].Text);
    }
    return {};
}

// The audio codec label starting at token i, with the index of its last token.
std::optional<std::string> AudioAt(Tokens tokens, std::size_t i, std::size_t& last) {
    const std::string_view t = tokens[i].Text;
    last = i;
    // Every audio word starts with one of these letters.
    if (t.empty() || std::string_view("tdeamflop").find(t[0]) == std::string_view::npos) return std::nullopt;
    // Matches the prefix alone or with one digit glued on, which covers "ddp5" from "DDP5.1" but
    // not longer words.
    auto startsWithThenDigit = [&](std::string_view prefix) {
        return t == prefix ||
               (StartsWith(t, prefix) && t.size() == prefix.size() + 1 && t.back() >= '0' && t.back() <= '9');
    };
    if (startsWithThenDigit("truehd")) return std::string("TrueHD");
    // The longer DTS names are tested before plain DTS, which would otherwise take their first
    // token. For "DTS-HD.MA.5.1" last moves from "dts" to "hd" and then to "ma", so ChannelsAfter
    // starts looking at the "5".
    if (t == "dtshd" || (t == "dts" && At(tokens, i + 1) && tokens[i + 1].Text == "hd")) {
        if (t == "dts") last = i + 1;
        if (At(tokens, last + 1) && tokens[last + 1].Text == "ma") {
            ++last;
            return std::string("DTS-HD MA");
        }
        return std::string("DTS-HD");
    }
    if (t == "dtsx" || (t == "dts" && At(tokens, i + 1) && tokens[i + 1].Text == "x" && tokens[i + 1].Before == ":")) {
        if (t == "dts") last = i + 1;
        return std::string("DTS:X");
    }
    if (startsWithThenDigit("dts")) return std::string("DTS");
    // The plus sign is seen through PlusAfter, not in the token text. This test comes before the
    // AC3 one, which takes the same "dd" without a plus.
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

std::optional<std::string> AudioOf(Tokens tokens) {
    const bool atmos = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.Text == "atmos"; });
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::size_t last = i;
        auto label = AudioAt(tokens, i, last);
        if (!label) continue;
        if (atmos && (*label == "TrueHD" || *label == "DD+")) *label += " Atmos";
        // Steps over an "atmos" between codec and channels: "TrueHD.Atmos.7.1" gives "TrueHD Atmos
        // 7.1". In "DDP5.1.Atmos" the channels come first, so last stays and the result is "DD+
        // Atmos 5.1".
        if (At(tokens, last + 1) && tokens[last + 1].Text == "atmos") ++last;
        const std::string channels = ChannelsAfter(tokens, last);
        if (!channels.empty()) *label += " " + channels;
        return label;
    }
    if (atmos) return std::string("Atmos");
    return std::nullopt;
}

// ---- languages ----

bool IsSubtitleWord(const Token& token) { return (token.Classes & SubtitleWord) != 0; }
bool IsSubtitleTag(const Token& token) { return (token.Classes & SubtitleTag) != 0; }

// ---- season and episode ----

bool IsSeasonWord(const Token& token) { return (token.Classes & SeasonWord) != 0; }
bool IsEpisodeWord(const Token& token) { return (token.Classes & EpisodeWord) != 0; }

// "s01e02", "s1e2e3": season and episode; "s01": season only.
bool ReadSeasonToken(std::string_view t, std::optional<std::int32_t>& season, std::optional<std::int32_t>& episode) {
    // On false both outputs stay as they were, because they are assigned only once the whole token
    // has been accepted.
    if (t.size() < 2 || t[0] != 's') return false;
    std::size_t i = 1;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // i counts the letter too, so this allows one or two season digits: "s01" stops at 3, while
    // "s100" stops at 4 and is refused.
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
    // Further episodes are checked for form and then dropped: "s01e02e03" gives season 1 and
    // episode 2, while "s01e02x" is refused as a whole.
    while (k < t.size()) {
        if (t[k] != 'e') return false;
        std::size_t m = k + 1;
        while (m < t.size() && t[m] >= '0' && t[m] <= '9') ++m;
        if (m == k + 1) return false;
        k = m;
    }
    season = s;
    episode = ToNumber(t.substr(i + 1, j - i - 1));
    return true;
}

// "e05", "ep05".
std::optional<std::int32_t> ReadEpisodeToken(std::string_view t) {
    std::size_t start = 0;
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
    // One or two digits before the x, two or three after it: "1x02" gives season 1 and episode 2.
    // "1920x1080" has its x at index 4 and "2x4" has one digit on the right, so both are refused.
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

bool IsSmallNumber(const Token* token, std::size_t maxDigits) {
    return token && ReleaseTokens::IsDigits(token->Text) && token->Text.size() <= maxDigits;
}

// ---- analysis ----

bool IsYearToken(const Token& token) {
    if (token.Text.size() != 4 || !ReleaseTokens::IsDigits(token.Text)) return false;
    const auto year = *ToNumber(token.Text);
    // "1080" and "2160" fall outside the range, but a title number such as 2049 falls inside it
    // and needs the look-ahead in Analyze.
    return year >= 1900 && year <= 2099;
}

// Tags that end a title wherever they stand.
bool IsStrongTag(Tokens tokens, std::size_t i) {
    const Token& token = tokens[i];
    const std::string_view t = token.Text;
    if (HeightOfToken(t)) return true;
    if (CodecAt(tokens, i)) return t != "mpeg" || ReleaseTokens::IsAllUpper(token.Original);
    if (token.Classes & StrongTag) return true;
    // "web" needs "dl" or "rip" after it, and "hdr" and "dv" below need capitals; otherwise a
    // title with such a word would be cut short.
    if (t == "web" && At(tokens, i + 1) && OneOf(tokens[i + 1].Text, {"dl", "rip"})) return true;
    if (t == "hdr" && ReleaseTokens::IsAllUpper(token.Original)) return true;
    if (t == "dv" && ReleaseTokens::IsAllUpper(token.Original)) return true;
    return false;
}

// Release tags that may close a title without ending it: dropped from its end when written in capitals.
bool IsWeakTag(const Token& token) {
    return (token.Classes & WeakTag) != 0;
}

}  // namespace

namespace ReleaseTokens {

Analysis Analyze(std::string_view name) {
    Analysis a;
    a.Tokens = ReleaseTokens::Tokenize(name);
    Analyze(a);
    return a;
}

// Expects classified tokens and empty Year, Season and Episode, since a value already present
// counts as found and blocks the search for it. The tests run from the explicit forms to the
// looser ones, and a token that matches is mostly not tried further, so their order decides
// between readings.
void Analyze(Analysis& a) {
    const Tokens tokens = a.Tokens.Span();
    auto consumed = [&](std::size_t first, std::size_t count) {
        for (std::size_t k = first; k < first + count && k < a.Tokens.size(); ++k) a.Tokens[k].NamesEpisode = true;
    };
    // The first position that is no longer title. mark keeps the earliest call, so a later tag
    // cannot move it.
    std::optional<std::size_t> marker;
    auto mark = [&](std::size_t i) {
        if (!marker) marker = i;
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i].Text;
        const bool haveEpisodeInfo = a.Season || a.Episode;
        std::optional<std::int32_t> season;
        std::optional<std::int32_t> episode;

        // A season without an episode leaves this test open, so a later "S01E02" can still add the
        // episode, while the season found first is kept.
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
        if (!a.Season && IsSeasonWord(tokens[i])) {
            const Token* next = At(tokens, i + 1);
            const Token* previous = i > 0 ? &tokens[i - 1] : nullptr;
            // A dot in the gap marks an ordinal, as in "2. " before the season word, and is tried
            // before a number after the word. The title then ends at the number, hence mark(i - 1)
            // and not mark(i).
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
        if (!a.Episode && IsEpisodeWord(tokens[i])) {
            const Token* next = At(tokens, i + 1);
            const Token* previous = i > 0 ? &tokens[i - 1] : nullptr;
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
        if (!a.Episode && i > 0) {
            // A lone "e05" needs support: a season already found, or capitals as in "E05". Without
            // that it stays part of the title.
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
            // The number has to close the name or stand before a bracket or a strong tag. "Show -
            // 05 [1080p]" gives episode 5 and the title "Show"; in "Show - 12 Nights" the number
            // stays in the title.
            if (!next || next->Before.find_first_of("[(") != std::string::npos || IsStrongTag(tokens, i + 1)) {
                a.Episode = ToNumber(t);
                consumed(i, 1);
                mark(i);
                continue;
            }
        }
        // The first token is not tried as a year, so "1917 2019" keeps "1917" as the title and
        // takes 2019 as the year.
        if (!a.Year && i > 0 && IsYearToken(tokens[i])) {
            const Token* next = At(tokens, i + 1);
            // A year followed by another year belongs to the title ("Blade Runner 2049 2017").
            if (!(next && IsYearToken(*next))) {
                if (!marker || *marker == i) {
                    a.Year = ToNumber(t);
                    mark(i);
                    continue;
                }
                // After an earlier marker a year counts only close behind it and leaves the title
                // alone: with the marker at 1, tokens 2 to 4 are accepted and a year further on is
                // ignored.
                if (!marker || i < *marker + 4) a.Year = ToNumber(t);
            }
        }
        if (IsStrongTag(tokens, i)) mark(i);
    }

    // Without a marker the whole name is title. A name that opens with a strong tag has its marker
    // at 0 and gets an empty title.
    std::size_t end = marker.value_or(tokens.size());
    // Keep at least one word: "IT.2017" is a title, not a language tag.
    while (end > 1 && IsWeakTag(tokens[end - 1]) && ReleaseTokens::IsAllUpper(tokens[end - 1].Original)) --end;
    a.TitleEnd = end;
}

}  // namespace ReleaseTokens

namespace {

using ReleaseTokens::Analysis;
using ReleaseTokens::Analyze;

std::string TitleText(const Analysis& a) {
    std::string title;
    title.reserve(64);
    for (std::size_t i = 0; i < a.TitleEnd; ++i) {
        const Token& token = a.Tokens[i];
        // A gap of exactly one dash is kept and other gaps become a space, so "Spider-Man" stays
        // joined while "The.Show" becomes "The Show".
        if (!title.empty()) title += token.Before == "-" ? "-" : " ";
        title += token.Original;
    }
    return title;
}

// A name's tokens (with their word classes when HasClasses), analysed on demand.
struct NameReading {
    Analysis A;
    bool Valid = false;
    bool HasClasses = false;
    bool HasAnalysis = false;

    const Analysis& Analysed() {
        if (!HasAnalysis) {
            // The old facts are cleared first, because the object is reused for other names and
            // Analyze skips what is already set.
            A.TitleEnd = 0;
            A.Year.reset();
            A.Season.reset();
            A.Episode.reset();
            Analyze(A);
            HasAnalysis = true;
        }
        return A;
    }
};

// The language of a name's tokens. Where the title ends matters only for a two-letter code in
// capitals, so the name is analysed only when such a code comes up.
std::optional<std::string> LanguageOfReading(NameReading& reading) {
    const Tokens tokens = reading.A.Tokens.Span();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (IsSubtitleTag(token)) continue;
        std::int8_t code = -1;
        if (token.Classes & LanguageWord) {
            code = token.Language;
        } else if ((token.Classes & CapitalCode) && ReleaseTokens::IsAllUpper(token.Original)) {
            // In "IT.2017" the title ends at 1, so the code at 0 belongs to the title and names no
            // language. Analyze changes token flags in place, so the span and the token reference
            // stay valid.
            if (i >= reading.Analysed().TitleEnd) code = token.Language;
        }
        if (code < 0) continue;
        // A language just before a subtitle word describes the subtitles, so the scan goes on to
        // later tokens.
        if (const Token* next = At(tokens, i + 1); next && IsSubtitleWord(*next)) continue;
        return std::string(LanguageCode(code));
    }
    return std::nullopt;
}

bool MatchesKindTokens(std::int32_t kind, Tokens tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i].Text;
        const std::uint32_t classes = tokens[i].Classes;
        switch (kind) {
            case FileNameFacts::CameraKind:
                if (classes & CameraWord) return true;
                if ((classes & CameraCapitals) && ReleaseTokens::IsAllUpper(tokens[i].Original)) return true;
                break;
            case FileNameFacts::StereoKind:
                if (classes & StereoWord) return true;
                break;
            case FileNameFacts::ExtrasKind:
                if (classes & ExtrasWord) return true;
                if (t == "making" && At(tokens, i + 1) && tokens[i + 1].Text == "of") return true;
                break;
            default:
                return false;
        }
    }
    return false;
}

struct LanguageAlias {
    std::string_view Alias;
    std::string_view Code;
};

// Compared with folded text, so aliases must be in lower case without diacritics. ISO 639-2 has
// two codes for some languages, which is why both "ger" and "deu" are listed.
constexpr std::array<LanguageAlias, 22> PreferenceAliases{{
    {"cz", "cs"},  {"cze", "cs"}, {"ces", "cs"}, {"slo", "sk"}, {"slk", "sk"}, {"eng", "en"},
    {"ger", "de"}, {"deu", "de"}, {"fre", "fr"}, {"fra", "fr"}, {"spa", "es"}, {"esp", "es"},
    {"ita", "it"}, {"pol", "pl"}, {"hun", "hu"}, {"rus", "ru"}, {"ukr", "uk"}, {"jpn", "ja"},
    {"jp", "ja"},  {"kor", "ko"}, {"dut", "nl"}, {"nld", "nl"},
}};

// The facts read a name into one reading per thread, reused from name to name: a fact asked of
// the name read last (the screens ask several of one name in a row) reads nothing again. None of
// them reads a second name while it holds the reading.
NameReading& Read(std::string_view name, bool classify) {
    thread_local NameReading reading;
    const std::string_view base = ReleaseTokens::BaseName(name);
    if (!reading.Valid || base != reading.A.Tokens.Base()) {
        // Cleared while the tokens are being replaced: if TokenizeInto throws, the next call reads
        // the name again instead of using half-filled tokens.
        reading.Valid = false;
        ReleaseTokens::TokenizeInto(reading.A.Tokens, name, true, classify);
        reading.Valid = true;
        reading.HasClasses = classify;
        reading.HasAnalysis = false;
    } else if (classify && !reading.HasClasses) {
        // An earlier caller needed no classes; they are added to the same tokens now, so the name
        // is not split again.
        ReleaseTokens::Classify(reading.A.Tokens);
        reading.HasClasses = true;
    }
    return reading;
}

}  // namespace

ParsedTitle FileNameFacts::ParseTitle(std::string_view name) {
    const Analysis& a = Read(name, true).Analysed();
    ParsedTitle parsed;
    parsed.Title = TitleText(a);
    parsed.Year = a.Year;
    parsed.Season = a.Season;
    parsed.Episode = a.Episode;
    return parsed;
}

std::optional<std::string> FileNameFacts::MediaLabelOf(std::string_view name) {
    NameReading& reading = Read(name, true);
    const Tokens tokens = reading.Analysed().Tokens.Span();
    std::string label;
    label.reserve(48);
    // Joins the parts with single spaces and skips missing ones, so the order of the calls below
    // is the order within the label.
    auto add = [&](const std::optional<std::string>& part) {
        if (!part || part->empty()) return;
        if (!label.empty()) label += ' ';
        label += *part;
    };
    add(ResolutionOf(tokens));
    add(CodecOf(tokens));
    add(PictureFormatOf(tokens));
    add(AudioOf(tokens));
    if (auto language = LanguageOfReading(reading)) {
        for (char& c : *language) c = static_cast<char>(c - 'a' + 'A');
        add(language);
    }
    if (label.empty()) return std::nullopt;
    return label;
}

std::optional<std::string> FileNameFacts::LanguageOf(std::string_view name) {
    return LanguageOfReading(Read(name, true));
}

std::string FileNameFacts::NormalizeLanguage(std::string_view value) {
    std::string text = TextFolding::Fold(value);
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    text = text.substr(begin, end - begin + 1);
    // Drops the region or script: "en-US" and "pt_BR" become "en" and "pt". A value that starts
    // with the separator has no text left and is refused below.
    const auto cut = text.find_first_of("-_");
    if (cut != std::string::npos) text = text.substr(0, cut);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return {};
    // Values that name no single language, among them the ISO 639 codes "und", "zxx" and "mul",
    // give the same empty result as unreadable input.
    if (OneOf(text, {"und", "unknown", "none", "off", "zxx", "mul"})) return {};
    for (const auto& alias : PreferenceAliases) {
        if (alias.Alias == text) return std::string(alias.Code);
    }
    // Language names are looked up only above three letters. Shorter text is treated as a code, so
    // one that is not an alias, such as "sv", is returned as it is.
    if (const WordInfo word = Lookup(text); (word.Classes & LanguageWord) && text.size() > 3) {
        return std::string(LanguageCode(word.Language));
    }
    if (text.size() > 8) return {};
    return text;
}

std::string FileNameFacts::NormalizeLanguage(const std::optional<std::string>& value) {
    return value ? NormalizeLanguage(std::string_view(*value)) : std::string();
}

std::optional<std::string> FileNameFacts::ResolutionLabelOf(std::string_view name) {
    // Resolution is read from token text alone, so classification is skipped; CodecLabelOf needs
    // it because CodecAt tests classes.
    return ResolutionOf(Read(name, false).A.Tokens.Span());
}

std::optional<std::string> FileNameFacts::CodecLabelOf(std::string_view name) {
    return CodecOf(Read(name, true).A.Tokens.Span());
}

bool FileNameFacts::IsHdr(std::string_view name) { return PictureFormats::LabelOf(name).has_value(); }

bool FileNameFacts::MatchesKind(std::int32_t kind, std::string_view text) {
    if (kind < CameraKind || kind > ExtrasKind) return false;
    return MatchesKindTokens(kind, Read(text, true).A.Tokens.Span());
}

std::optional<NumberPair> FileNameFacts::ParseNumbers(const IStreamItem& item) {
    const ParsedTitle parsed = ParseTitle(item.Name());
    // The season is required and the episode is not: "Show S02" gives 2 and 0, while a name with
    // an episode alone gives none.
    if (!parsed.Season) return std::nullopt;
    return NumberPair{*parsed.Season, parsed.Episode.value_or(0)};
}

std::optional<NumberPair> FileNameFacts::ParseNumbers(const std::shared_ptr<const IStreamItem>& item) {
    if (!item) return std::nullopt;
    return ParseNumbers(*item);
}

std::optional<std::string> PictureFormats::LabelOf(std::string_view name) {
    return PictureFormatOf(Read(name, false).A.Tokens.Span());
}

}  // namespace Tavro::Core

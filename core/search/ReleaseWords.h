#pragma once

// The words that the file-name facts know, by class: looked up once per token when a name is
// split (ReleaseTokens::Tokenize). Internal to the search helpers.

#include <cstdint>
#include <string_view>

namespace Tavro::Core::ReleaseWords {

enum Class : std::uint32_t {
    StrongTag = 1u << 0,       // ends a title wherever it stands
    WeakTag = 1u << 1,         // dropped from a title's end when written in capitals
    SubtitleWord = 1u << 2,    // after a language tag, makes it a subtitle tag ("CZ titulky")
    SubtitleTag = 1u << 3,     // a subtitle tag by itself ("cztitulky")
    SeasonWord = 1u << 4,      // "season", "série", ...
    EpisodeWord = 1u << 5,     // "episode", "díl", ...
    LanguageWord = 1u << 6,    // names a language wherever it stands (Language holds its code)
    CapitalCode = 1u << 7,     // a two-letter code that counts only in capitals after the title
    CodecHevc = 1u << 8,       // video codec words, one class per codec label
    CodecH264 = 1u << 9,
    CodecAv1 = 1u << 10,
    CodecXvid = 1u << 11,
    CodecMpeg = 1u << 12,
    CameraWord = 1u << 13,      // a camera recording
    CameraCapitals = 1u << 14,  // a camera recording when written in capitals
    StereoWord = 1u << 15,      // a 3-D release
    ExtrasWord = 1u << 16,      // a sample or an extra
};

struct WordInfo {
    std::uint32_t Classes = 0;
    std::int8_t Language = -1;  // index for LanguageCode, -1 for none
};

// The classes of a folded word (lower case, no diacritics); no classes for an unknown word.
WordInfo Lookup(std::string_view folded);

// The two-letter code of a language index of WordInfo.
std::string_view LanguageCode(std::int8_t index);

}  // namespace Tavro::Core::ReleaseWords

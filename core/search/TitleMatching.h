#pragma once

#include <cstdint>
#include <string_view>

#include "core/search/ParsedTitle.h"

namespace Tavro::Core {

// How well a text (a file name) fits a typed query: the test and the scores that the relevance
// orderings combine. Words are compared folded (letter case and diacritics ignored).
class TitleMatching {
public:
    // True when every word of the query occurs among the words of the text (also as two adjacent
    // words written together: "spiderman" matches "Spider-Man"). A query without words never matches.
    static bool IsMatch(std::string_view query, std::string_view text);

    // The relevance of the text for the query: 10 per query word found and 50 more when all are
    // found; 40 when the text's title equals the query's title (15 when it starts with it); 30 when
    // it equals the second text (a catalogue name, may be empty); year, season and episode add 20
    // each when they agree (for a file of that title only) and take off 20 (year) or 30 (season,
    // episode) when they differ; samples
    // and extras lose 40. With `preferQuality` the resolution class (1-8) and the codec rank (1-5)
    // are added, so better files win ties between equal matches.
    static std::int32_t Score(const ParsedTitle& parsedQuery, std::string_view query, std::string_view secondText,
                              std::string_view text, bool preferQuality);

    // Score points for an element's bonus value (for example how often it was played): 5 per unit,
    // at most 50; values of 0 or less give nothing.
    static std::int32_t RankBonus(std::int32_t bonusValue);
};

}  // namespace Tavro::Core

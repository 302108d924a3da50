#pragma once

// The words of a release name (a file name), as the file-name facts read them. Internal to the
// search helpers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Core::ReleaseTokens {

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

}  // namespace Tavro::Core::ReleaseTokens

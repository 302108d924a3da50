#pragma once

// Text comparison forms shared by the search helpers, the near-duplicate keys and the title
// tests: letter case and diacritics folded away, words split at punctuation.

#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Core::TextFolding {

// The text in lower case with diacritics removed: ASCII letters are lowered and the Latin letters
// with marks (U+00C0-U+024F) become their base letters ("Příliš" -> "prilis", "ß" -> "ss").
// Other characters are kept; invalid UTF-8 bytes are dropped.
std::string Fold(std::string_view text);

// The words of the text, folded: runs of ASCII letters and digits, and of characters beyond ASCII
// that folding keeps (other scripts). Everything else separates words.
std::vector<std::string> Words(std::string_view text);

// The folded words run together: Words joined without separators.
std::string JoinedWords(std::string_view text);

// The folded words joined by single spaces.
std::string FoldedWords(std::string_view text);

// The first character of the folded text, as UTF-8 ("" for an empty text).
std::string FirstFoldedCharacter(std::string_view text);

}  // namespace Tavro::Core::TextFolding

#pragma once

// The words of a release name (a file name), as the file-name facts read them. Internal to the
// search helpers.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <cstddef>

namespace Tavro::Core::ReleaseTokens {

struct Token {
    std::string_view Text;      // folded: lower case, no diacritics, apostrophes dropped
    std::string_view Original;  // as written
    std::string_view Before;    // the separator characters before it ("" for the first token)
    bool PlusAfter = false;     // a '+' follows directly ("HDR10+", "DD+")
    bool NamesEpisode = false;  // set by Analyze: the token names the season or episode
    std::uint32_t Classes = 0;  // the word classes of Text (ReleaseWords), 0 for an unknown word
    std::int8_t Language = -1;  // the language code index of Text (ReleaseWords), -1 for none
};

// The tokens of one name. It owns the texts its tokens view (a copy of the name and the folded
// words), so it may outlive the name; it moves but does not copy, as a copy would view the
// texts of the original.
class TokenList {
public:
    TokenList() = default;
    TokenList(TokenList&& other) noexcept
        : m_block(std::move(other.m_block)), m_capacity(other.m_capacity), m_size(other.m_size), m_base(other.m_base) {
        other.m_capacity = 0;
        other.m_size = 0;
        other.m_base = {};
    }
    TokenList& operator=(TokenList&& other) noexcept {
        m_block = std::move(other.m_block);
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        m_base = other.m_base;
        other.m_capacity = 0;
        other.m_size = 0;
        other.m_base = {};
        return *this;
    }
    TokenList(const TokenList&) = delete;
    TokenList& operator=(const TokenList&) = delete;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Token& operator[](std::size_t i) const { return Data()[i]; }
    Token& operator[](std::size_t i) { return Data()[i]; }
    const Token& back() const { return Data()[m_size - 1]; }
    const Token* begin() const { return Data(); }
    const Token* end() const { return Data() + m_size; }
    std::span<const Token> Span() const { return {Data(), m_size}; }
    // The base name the tokens were read from (BaseName of the name).
    std::string_view Base() const { return m_base; }

private:
    friend void TokenizeInto(TokenList& list, std::string_view name, bool skipLeadingTag, bool classify);
    friend void Classify(TokenList& list);

    Token* Data() const { return reinterpret_cast<Token*>(m_block.get()); }

    // One block: room for the tokens, then the texts they view.
    std::unique_ptr<std::byte[]> m_block;
    std::size_t m_capacity = 0;  // bytes in m_block
    std::size_t m_size = 0;
    std::string_view m_base;  // in m_block
};

// The name without its folder and without a known media or subtitle extension.
std::string_view BaseName(std::string_view name);

// The tokens of the base name: runs of letters and digits (an apostrophe between letters stays in
// the word). A leading "[group]" tag is skipped when `skipLeadingTag` is set.
TokenList Tokenize(std::string_view name, bool skipLeadingTag = true);
// The same tokens into `list`, replacing its tokens and reusing its block when it is large enough
// (the facts that read a name once keep one list per thread). Without `classify` the word classes
// stay unset (0 and -1) for readers that use only the texts.
void TokenizeInto(TokenList& list, std::string_view name, bool skipLeadingTag, bool classify);
// Sets the word classes of tokens read without `classify`.
void Classify(TokenList& list);

bool IsDigits(std::string_view text);
// The number of an all-digit text of at most 9 digits.
std::optional<std::int32_t> ToNumber(std::string_view text);
bool IsAllUpper(std::string_view original);

// A release name read once: its tokens (NamesEpisode marks those that named the season and
// episode), where its title ends, and the year, season and episode it names.
struct Analysis {
    TokenList Tokens;
    std::size_t TitleEnd = 0;  // tokens [0, TitleEnd) hold the title
    std::optional<std::int32_t> Year;
    std::optional<std::int32_t> Season;
    std::optional<std::int32_t> Episode;
};

Analysis Analyze(std::string_view name);
// Reads title end, year, season and episode of tokens already in `analysis.Tokens`.
void Analyze(Analysis& analysis);

}  // namespace Tavro::Core::ReleaseTokens

#pragma once

// The localized texts: one accessor per role (see UiTextList.h for the roles and how to add one).
// Each read yields the wording of the current UI culture: Czech when its language is "cs", else
// English. The UI culture comes from a source function that the host installs at start-up
// (SetCultureSource), so this library needs no platform code; without a source the texts are
// English.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/UiTextList.h"

namespace Tavro::Resources {

// A text with the placeholders {0}..{N-1}. It is filled by App::TextFormat::Format, which takes
// exactly N values, so a caller with a wrong number of values does not compile.
template <int N>
class UiFormatText {
public:
    static constexpr int PlaceholderCount = N;
    constexpr explicit UiFormatText(std::string_view text) : m_text(text) {}
    constexpr std::string_view View() const { return m_text; }
    std::string Text() const { return std::string(m_text); }

private:
    std::string_view m_text;
};

namespace UiTextChecks {

// True when the text holds each of the placeholders {0}..{count-1} at least once and no other
// brace: the check every table entry passes at compile time.
constexpr bool HasExactPlaceholders(std::string_view text, int count) {
    if (count < 0 || count > 10) return false;
    bool seen[10] = {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '}') return false;
        if (text[i] != '{') continue;
        if (i + 2 >= text.size() || text[i + 2] != '}') return false;
        const char digit = text[i + 1];
        if (digit < '0' || digit > '9' || digit - '0' >= count) return false;
        seen[digit - '0'] = true;
        i += 2;
    }
    for (int n = 0; n < count; ++n) {
        if (!seen[n]) return false;
    }
    return true;
}

constexpr bool IsValidEntry(std::string_view czech, std::string_view english, int count) {
    return !czech.empty() && !english.empty() && HasExactPlaceholders(czech, count) &&
           HasExactPlaceholders(english, count);
}

}  // namespace UiTextChecks

namespace detail {
template <int N>
struct UiTextType {
    using Type = UiFormatText<N>;
};
template <>
struct UiTextType<0> {
    using Type = std::string;
};
}  // namespace detail

enum class UiLanguage { Czech, English };

class UiTexts {
public:
    // Yields the current UI culture's name ("cs-CZ"); called at every read, from any thread.
    using CultureSource = std::function<std::string()>;

    // Installs the source of the UI culture (none removes it: English).
    static void SetCultureSource(CultureSource source);
    // The language of the texts read now.
    static UiLanguage CurrentLanguage();
    // Czech for a culture whose language is "cs" (any letter case, "cs", "cs-CZ", "cs_CZ"), else English.
    static UiLanguage LanguageOf(std::string_view cultureName);

    // One entry of the table, for tests and diagnostics.
    struct Entry {
        std::string_view Role;
        int PlaceholderCount;
        std::string_view Czech;
        std::string_view English;
    };
    static const std::vector<Entry>& Entries();
    // The text of a role, named as its accessor, in the current language (a format text with its
    // placeholders unfilled); none for a name that is no role.
    static std::optional<std::string> Find(std::string_view role);

#define TAVRO_UI_TEXT_ACCESSOR(role, count, czech, english) static detail::UiTextType<count>::Type role();
    TAVRO_UI_TEXTS(TAVRO_UI_TEXT_ACCESSOR)
#undef TAVRO_UI_TEXT_ACCESSOR

private:
    static std::string_view Pick(std::string_view czech, std::string_view english);
};

}  // namespace Tavro::Resources

#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "resources/UiTexts.h"

namespace Tavro::App {

// Fills the placeholders {0}..{n-1} of a localized format text. Numbers are written in the current
// (formatting) culture: whole numbers as plain digits, others with the culture's decimal separator
// and as few digits as show the value exactly. Texts are put in as they are.
class TextFormat {
public:
    class Argument {
    public:
        template <std::integral I>
            requires(!std::same_as<I, bool> && !std::same_as<I, char>)
        Argument(I value) : m_kind(Kind::Integer), m_integer(static_cast<std::int64_t>(value)) {}
        template <std::floating_point F>
        Argument(F value) : m_kind(Kind::Real), m_real(static_cast<double>(value)) {}
        Argument(std::string value) : m_text(std::move(value)) {}
        Argument(std::string_view value) : m_text(value) {}
        Argument(const char* value) : m_text(value ? value : "") {}

        // The argument as it goes into the text, for the culture.
        std::string ToText(const std::string& culture) const;

    private:
        enum class Kind { Text, Integer, Real };
        Kind m_kind = Kind::Text;
        std::string m_text;
        std::int64_t m_integer = 0;
        double m_real = 0;
    };

    // Exactly as many values as the text has placeholders; anything else does not compile.
    template <int N, class... A>
    static std::string Format(const Resources::UiFormatText<N>& text, const A&... values) {
        static_assert(sizeof...(A) == N, "the number of values must match the text's placeholders");
        return Fill(text.View(), {Argument(values)...});
    }

    // Fills the placeholders of text with the values in the current culture; a placeholder without
    // a value stays as it is.
    static std::string Fill(std::string_view text, const std::vector<Argument>& values);
    static std::string Fill(std::string_view text, const std::vector<Argument>& values, const std::string& culture);
};

}  // namespace Tavro::App

/*
 * Replaces numbered placeholders in one pass over the format text, writing each value in the form
 * its kind and the culture call for. The overload without a culture takes the current one.
 */
#include "app/uikit/TextFormat.h"

#include <charconv>
#include <cmath>

#include "platform/os/Culture.h"

namespace Tavro::App {

std::string TextFormat::Argument::ToText(const std::string& culture) const {
    switch (m_kind) {
        case Kind::Integer:
            return std::to_string(m_integer);
        case Kind::Real: {
            if (!std::isfinite(m_real)) return std::isnan(m_real) ? "NaN" : (m_real < 0 ? "-∞" : "∞");
            char buffer[64];
            // Without a precision, to_chars writes the shortest digits that read back as the same
            // double, which fit well within 64 characters. It uses a point in any locale, so 1.5
            // becomes "1,5" below where the separator is a comma.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_real);
            std::string text(buffer, result.ptr);
            if (const auto point = text.find('.'); point != std::string::npos) {
                text.replace(point, 1, Platform::Culture::DecimalSeparator(culture));
            }
            return text;
        }
        case Kind::Text:
        default:
            return m_text;
    }
}

std::string TextFormat::Fill(std::string_view text, const std::vector<Argument>& values) {
    return Fill(text, values, Platform::Culture::Current());
}

std::string TextFormat::Fill(std::string_view text, const std::vector<Argument>& values, const std::string& culture) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Accepts a single digit only, so "{10}" is copied as plain text.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' && text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '0');
            if (index < values.size()) {
                out += values[index].ToText(culture);
                // Two steps here and one from the loop pass the three characters of "{0}".
                // Inserted text is not scanned again, so a value that contains "{1}" stays as
                // written.
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace Tavro::App

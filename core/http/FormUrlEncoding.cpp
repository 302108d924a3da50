/*
 * Converts between form fields and their url-encoded text, in both directions. The field-level
 * functions only handle the '&' and '=' separators and pass each name and value to the single-text
 * functions. Separators inside a value are escaped when encoding and unescaped only after
 * splitting, so they survive a round trip.
 */
#include "core/http/FormUrlEncoding.h"

namespace Tavro::Core {

namespace {

bool IsUnreserved(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Works byte by byte, so a character outside ASCII becomes several escapes: "é" is the bytes C3 A9
// and gives "%C3%A9".
std::string FormUrlEncoding::Encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string FormUrlEncoding::Encode(const std::vector<FormField>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // A written pair holds at least its '=', so the text is empty only before the first field,
        // even when a name and value are both empty.
        if (!out.empty()) out.push_back('&');
        out += Encode(name);
        out.push_back('=');
        out += Encode(value);
    }
    return out;
}

std::string FormUrlEncoding::Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // A literal plus sign arrives as "%2B", so a bare '+' can only mean a space.
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, the code of '+'.
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<FormField> FormUrlEncoding::DecodeFields(std::string_view body) {
    std::vector<FormField> fields;
    std::size_t start = 0;
    // The start may equal the size, which leaves an empty last piece after a trailing '&'; the
    // next start is past the end and stops the loop.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t equals = piece.find('=');
            if (equals == std::string_view::npos) {
                // A piece without '=' is a name with an empty value: "a=1&&b" gives ("a", "1") and
                // ("b", "").
                fields.emplace_back(Decode(piece), std::string());
            } else {
                // Only the first '=' separates, so "a=b=c" has the value "b=c".
                fields.emplace_back(Decode(piece.substr(0, equals)), Decode(piece.substr(equals + 1)));
            }
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace Tavro::Core

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tavro::Core::OrderingText {

// The text a selector yielded, which may be a text, a text view, a C string or an optional text
// (none for a missing text).
template <class R>
std::optional<std::string> From(R&& value) {
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<V, std::optional<std::string>>) {
        return std::forward<R>(value);
    } else if constexpr (std::is_pointer_v<V>) {
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    } else {
        return std::string(std::string_view(value));
    }
}

inline bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

}  // namespace Tavro::Core::OrderingText
